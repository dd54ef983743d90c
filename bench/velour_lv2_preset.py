#!/usr/bin/env python3
"""Writes an LV2 preset bundle for Velour with its default state but the three colour
switches off ("Bench Colour Off"), for hosts that cannot set its parameters otherwise.

    velour_lv2_preset.py PRESETS_TTL OUT_BUNDLE

The state is the framework's: a "VC2!" header, the length and the XML of the parameters,
in its own base-64 (the length, a dot, six bits a character from the lowest bit up). The
plugin URI and the state key are read from the bundle's presets.ttl."""
import os
import re
import struct
import sys

TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
DEFAULTS = {"cutoff": 500.0, "resonance": 0.032, "envelopeAmount": 1.0, "threshold": -35.0, "outputLevel": 0.0,
            "bypass": 0.0, "bit12": 0.0, "monoSum": 0.0, "saturation": 0.0, "noise": 0.0}


def encode(data):
    value = int.from_bytes(data, "little")
    return str(len(data)) + "." + "".join(TABLE[(value >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6))


def main():
    ttl = open(sys.argv[1], encoding="utf-8").read()
    plugin = re.search(r"lv2:appliesTo <([^>]+)>", ttl).group(1)
    key = re.search(r"<([^>]+:StateString)>", ttl).group(1)
    params = "".join(f'<PARAM id="{k}" value="{v!r}"/>' for k, v in DEFAULTS.items())
    xml = f'<?xml version="1.0" encoding="UTF-8"?>\n\n<Velour>{params}</Velour>\n'.encode() + b"\0"
    state = encode(b"VC2!" + struct.pack("<I", len(xml)) + xml)

    bundle = sys.argv[2]
    os.makedirs(bundle, exist_ok=True)
    uri = plugin + ":preset:bench-colour-off"
    prefixes = ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n")
    with open(os.path.join(bundle, "manifest.ttl"), "w", encoding="utf-8") as f:
        f.write(prefixes + f"<{uri}>\n\ta pset:Preset ;\n\tlv2:appliesTo <{plugin}> ;\n\trdfs:seeAlso <preset.ttl> .\n")
    with open(os.path.join(bundle, "preset.ttl"), "w", encoding="utf-8") as f:
        f.write(prefixes + f'<{uri}>\n\ta pset:Preset ;\n\tlv2:appliesTo <{plugin}> ;\n\trdfs:label "Bench Colour Off" ;\n'
                f'\tstate:state [\n\t\t<{key}> "{state}"\n\t] .\n')


if __name__ == "__main__":
    main()
