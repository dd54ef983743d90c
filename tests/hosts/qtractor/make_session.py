#!/usr/bin/env python3
"""Writes a Qtractor session: one audio track playing one clip through Velour as a CLAP
plugin, whose state (the blob Velour saves, with the given settings) Qtractor keeps as
Qt's qCompress of it in base64.

usage: make_session.py SESSION.qtr NAME CLIP.wav FRAMES Velour.clap ID=VALUE...
"""
import base64
import struct
import sys
import zlib

session, name, clip, frames, plugin = sys.argv[1:6]
settings = [arg.split("=", 1) for arg in sys.argv[6:]]

# The blob Velour writes: a magic number and the text's length (little-endian), the
# text, a zero byte. Parameters not named keep their defaults.
xml = "<Velour>" + "".join(f'<PARAM id="{i}" value="{v}"/>' for i, v in settings) + "</Velour>"
text = xml.encode() + b"\0"
blob = struct.pack("<II", 0x21324356, len(text)) + text
# qCompress: the uncompressed size big-endian, then zlib.
state = base64.b64encode(struct.pack(">I", len(blob)) + zlib.compress(blob)).decode()

with open(session, "w") as out:
    out.write(f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="{name}">
 <properties>
  <description/>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <tracks>
  <track name="Input" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>0</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <clips>
    <clip name="clip">
     <properties>
      <name>clip</name>
      <start>0</start>
      <offset>0</offset>
      <length>{frames}</length>
      <gain>1</gain>
      <panning>0</panning>
      <fade-in type="Linear">0</fade-in>
      <fade-out type="Linear">0</fade-out>
     </properties>
     <audio-clip>
      <filename>{clip}</filename>
      <time-stretch>1</time-stretch>
      <pitch-shift>1</pitch-shift>
     </audio-clip>
    </clip>
   </clips>
   <plugins>
    <plugin type="CLAP">
     <filename>{plugin}</filename>
     <index>0</index>
     <label>Velour</label>
     <activated>1</activated>
     <configs>
      <config key="state">{state}</config>
     </configs>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
""")
