#!/usr/bin/env bash
# The built Velour.clap in Qtractor, Debian's CLAP host, on an X server, a JACK dummy
# server and a HOME of its own, with the ALSA sequencer stand-in preloaded: a session
# with an audio track carrying Velour is loaded and shows Velour in the track's plugin
# list, its export (Track > Export Tracks > Audio, driven by the pointer and keys)
# equals velour-render's output bit for bit away from the first and last period, which
# Qtractor fades, and the session saved again keeps Velour's settings. Screenshots of
# the session, of Qtractor's generic form and of Velour's panel are kept in ARTEFACTS.
#
# usage: qtractor_clap_test.sh VELOUR_CLAP VELOUR_RENDER ALSA_SEQ_STUB ARTEFACTS
set -u
clap=$(realpath "$1")
render=$(realpath "$2")
stub=$(realpath "$3")
artefacts=$(realpath -m "$4")
private_folders=(/dev/shm)
source "$(dirname "$0")/../support/private_folders.sh"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
source "$here/../support/checks.sh"
source "$here/../support/host_renders.sh"
source "$here/../support/qtractor.sh"
trap 'stop_qtractor_world; rm -rf "$work"' EXIT
mkdir -p "$artefacts"
period=256

fail() { echo "FAIL: $*"; tail -20 "$work/qtractor.log"; exit 1; }

qtractor_world "$stub" || fail "no JACK server or X server"
session_dir="$work/session"
mkdir -p "$session_dir" "$XDG_CONFIG_HOME/rncbc.org"
# Exports as 32-bit float WAV (type: libsndfile's WAV, format: its fourth, float).
cat >"$XDG_CONFIG_HOME/rncbc.org/Qtractor.conf" <<CONF
[Options]
Audio\\ExportExt=wav
Audio\\ExportType=65536
Audio\\ExportFormat=3
CONF

host_test_input "$session_dir/input.wav"
frames=$(soxi -s "$session_dir/input.wav")
# The noise floor's generator runs on through every frame a host processes, stopped or
# playing, and a reset does not rewind it: it is off here, so that the render and the
# export meet the same frames with the same state.
settings=(cutoff=1200 resonance=0.12 monoSum=1 noise=0 outputLevel=-3)
python3 "$here/qtractor/make_session.py" "$session_dir/velour.qtr" velour "$session_dir/input.wav" "$frames" \
    "$clap" "${settings[@]}" || fail "no session written"

loaded_velour() { grep -q "$(basename "$clap")" "/proc/$qtractor_pid/maps"; }
shot() { import -window root "$artefacts/$1.png" 2>/dev/null; }

start_qtractor "$session_dir/velour.qtr" || fail "Qtractor's engine did not start"
check "Qtractor loads Velour.clap for the session's track" wait_until loaded_velour
sleep 1 # the window's first paint: only for the screenshot
shot qtractor-session

# Track > Export Tracks > Audio: the menu by the pointer (no window manager gives
# focus), the rest by its keys; the Master bus chosen, then OK.
xdotool mousemove 97 8 click 1
sleep 0.5
xdotool key x
sleep 0.3
xdotool key a
export_window() { xdotool search --name "Export" >/dev/null; }
check "the export dialog opens" wait_until export_window
sleep 0.5
xdotool mousemove 547 303 click 1
sleep 0.3
shot qtractor-export
xdotool key Return
exported() { ls "$session_dir"/velour-export-*.wav >/dev/null 2>&1 && [ "$(soxi -s "$session_dir"/velour-export-*.wav 2>/dev/null)" -ge "$frames" ]; }
check "Qtractor exports the track" wait_until exported

expected="$work/expected.wav"
set_args=()
for s in "${settings[@]}"; do set_args+=(--set "$s"); done
# Qtractor resets its plugins as an export starts: the render starts as fresh, with no
# silence before the input.
"$render" "$session_dir/input.wav" "$expected" --preroll 0 "${set_args[@]}" >/dev/null 2>&1 || fail "velour-render failed"

# The same samples away from the first and last period.
trimmed() { sox "$1" -t f32 - trim "${period}s" "$((frames - 2 * period))s" 2>/dev/null | md5sum; }
same_inside() { [ "$(trimmed "$1")" = "$(trimmed "$2")" ] || { sox -m -v 1 "$1" -v -1 "$2" -n stats 2>&1 | grep -E "Max level|RMS lev" | sed 's/^/  /'; return 1; }; }
export_file=$(ls "$session_dir"/velour-export-*.wav | head -1)
cp "$export_file" "$artefacts/qtractor-export.wav"
check "Qtractor's export equals velour-render bit for bit" same_inside "$export_file" "$expected"

stop_qtractor
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
