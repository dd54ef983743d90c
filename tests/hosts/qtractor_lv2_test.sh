#!/usr/bin/env bash
# The built Velour.lv2 in Qtractor, on an X server, a JACK dummy server and a HOME of
# its own, with the ALSA sequencer stand-in preloaded. A session with Velour on an
# audio track (a 1 kHz tone, the cutoff at 1.2 kHz, the envelope off):
# - the session saved straight after loading holds the real value of every control
#   port (the session's cutoff, the others their defaults), which is what Qtractor's
#   generic form shows;
# - a cutoff typed into the generic form reaches the sound (Qtractor's master output
#   recorded while it plays, before and after);
# - a double click on the plugin opens Velour's own panel.
# Screenshots of the form and of the panel are kept in ARTEFACTS.
#
# usage: qtractor_lv2_test.sh BUNDLE_DIR ALSA_SEQ_STUB ARTEFACTS
set -u
bundle=$(realpath "$1")
stub=$(realpath "$2")
artefacts=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/qtractor.sh"
mkdir -p "$artefacts"
export LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
uri="https://velour.example/plugins/velour"
artwork="$here/../../plugin/assets/base.jpg"

shot() { import -window root "$artefacts/$1.png" 2>/dev/null; }

qtractor_world "$stub" || die "no JACK server or X server"
session_dir="$work/session"
mkdir -p "$session_dir"
sox -n -r 48000 -c 2 -b 32 -e float "$session_dir/tone.wav" synth 60 sine 1000 vol 0.25 || die "no tone"

# The session: the tone on an audio track through Velour, with two port values.
python3 - "$session_dir/velour.qtr" "$session_dir/tone.wav" "$uri" <<'PY' || die "no session written"
import sys
session, clip, uri = sys.argv[1:4]
open(session, "w").write(f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="velour">
 <properties><sample-rate>48000</sample-rate><tempo>120</tempo><ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar><beat-divisor>2</beat-divisor></properties>
 <tracks>
  <track name="Input" type="audio">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>0</mute><solo>0</solo><record>0</record><monitor>0</monitor><gain>1</gain><panning>0</panning></state>
   <clips>
    <clip name="clip">
     <properties><name>clip</name><start>0</start><offset>0</offset><length>2880000</length><gain>1</gain>
      <panning>0</panning><fade-in type="Linear">0</fade-in><fade-out type="Linear">0</fade-out></properties>
     <audio-clip><filename>{clip}</filename><time-stretch>1</time-stretch><pitch-shift>1</pitch-shift></audio-clip>
    </clip>
   </clips>
   <plugins>
    <plugin type="LV2">
     <filename>{uri}</filename><index>0</index><label>Velour</label><activated>1</activated>
     <params><param name="Cutoff" index="9">1200</param><param name="Attack" index="11">0</param><param name="Noise" index="18">0</param></params>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
""")
PY

start_qtractor "$session_dir/velour.qtr" || die "Qtractor's engine did not start"
loaded_velour() { grep -q "$bundle/libVelour.so" "/proc/$qtractor_pid/maps"; }
check "Qtractor loads Velour.lv2 for the session's track" wait_until loaded_velour
sleep 1 # the window's first paint: only for the pointer's first target

# --- The values Qtractor holds from the start (its form shows these): saved at once.
# An unchanged session is not saved: the track's mute is switched on and off first.
# Without a window manager, keys go to the window under the pointer.
save_changed() { xdotool mousemove 75 206 click 1; sleep 0.3; xdotool click 1; sleep 0.3; xdotool mousemove 500 400 key ctrl+s; }
saved() { grep -q '<param[^>]*index="10"' "$session_dir/velour.qtr"; }
check "Qtractor saves the session" try_until save_changed saved
holds() { [ -n "$1" ] && above 0.0005 "$(calc "abs($1 - $2)")"; }
saved_value() { sed -n "s/.*<param[^>]*index=\"$1\"[^>]*>\([^<]*\)<.*/\1/p" "$session_dir/velour.qtr" | head -1; }
# port  value    (the session's three, the rest the ports' defaults)
while read -r port expected; do
    value=$(saved_value "$port")
    check "port $port holds $expected from the start (saved: ${value:-none})" holds "$value" "$expected"
done <<'CASES'
9  1200
10 0.032
11 0
12 -35
13 0
14 0
15 1
16 0
17 1
18 0
CASES

# --- The generic form: right-click the plugin in the track's list, Properties.
plugin_x=178 plugin_y=180
# A menu still open from a try whose key came too early is closed before the next.
open_properties() { [ "$1" -gt 1 ] && xdotool key Escape; xdotool mousemove "$plugin_x" "$plugin_y" click 3; sleep 0.5; xdotool key p; }
form_window() { xdotool search --name "^Velour - Input" 2>/dev/null | head -1; }
has_form() { [ -n "$(form_window)" ]; }
check "Qtractor's generic form opens" try_until open_properties has_form
form=$(form_window)
eval "$(xdotool getwindowgeometry --shell "$form")"
form_x=$X form_y=$Y form_height=$HEIGHT
sleep 1 # the form's first paint: only for the screenshot
shot qtractor-lv2-form

level() { # level: RMS of Qtractor's master output over a second, in dBFS
    rm -f "$work/master.wav"
    timeout 20 jack_rec -f "$work/master.wav" -d 1 Qtractor:Master/out_1 >/dev/null 2>&1
    sox "$work/master.wav" -n stats 2>&1 | sed -n 's/^RMS lev dB *\([-0-9.inf]*\).*/\1/p' | head -1
}
# Play: the transport's play button.
xdotool mousemove 239 77 click 1
playing() { above "$(level | sed 's/-inf/-999/')" -40; }
check "Qtractor plays the tone through Velour" wait_until playing
before=$(level)
echo "master at cutoff 1.2 kHz: $before dBFS"

# The cutoff's box in the form, reached by the keys (the form's size and layout vary
# from one start to the next; its focus order does not): the eleventh stop after the
# preset box (Edit, Active, Direct Access, the page's tab, the two switches before it
# with their automation buttons, the cutoff's slider). Its text is selected there.
# A click on the form's bare bottom edge gives it the keys back from the main window,
# its focus where it was.
xdotool mousemove $((form_x + 20)) $((form_y + form_height - 8)) click 1
sleep 0.3
for _ in $(seq 11); do xdotool key Tab; done
xdotool type --delay 50 "50"
xdotool key Return
# The tone goes on (the noise floor is off: silence would be -inf), 20 dB down.
dropped() { local now; now=$(level); [ -n "$now" ] && [ "$now" != -inf ] && above "$(calc "$before - 20")" "$now"; }
check "a cutoff of 50 Hz typed into the form reaches the sound (the 1 kHz tone 20 dB down)" wait_until dropped
echo "master after typing 50 Hz: $(level) dBFS"
shot qtractor-lv2-form-typed

# --- Velour's own panel: a double click on the plugin.
xdotool mousemove "$plugin_x" "$plugin_y" click --repeat 2 --delay 80 1
panel_window() { xwininfo -root -tree 2>/dev/null | grep '"Velour - Input' | grep -q ' 736x337+'; }
check "a double click opens Velour's panel" wait_until panel_window
read -r px py < <(xwininfo -root -tree | grep '"Velour - Input' | grep ' 736x337+' | sed 's/.* 736x337+\(-\?[0-9]*\)+\(-\?[0-9]*\) .*/\1 \2/' | head -1)
painted() { shot qtractor-lv2-panel && above 0.06 "$(compare -metric RMSE \( "$artefacts/qtractor-lv2-panel.png" \
    -crop "736x337+$px+$py" +repage \) \( "$artwork" -resize '736x337!' \) null: 2>&1 | sed 's/.*(\(.*\))/\1/')"; }
check "the panel shows Velour's front panel" wait_until painted

# Saved again, so that Qtractor quits at once rather than asking about changes.
xdotool mousemove 500 700 key ctrl+s
sleep 0.5
stop_qtractor
summary
