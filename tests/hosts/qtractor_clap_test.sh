#!/usr/bin/env bash
# The built Velour.clap in Qtractor, Debian's CLAP host, on an X server, a JACK dummy
# server and a HOME of its own, with the ALSA sequencer stand-in preloaded: a session
# with an audio track carrying Velour loads it; its export (Track > Export Tracks >
# Audio, driven by the pointer and keys) equals velour-render's output bit for bit away
# from the first and last period, which Qtractor fades; Qtractor's generic form and
# Velour's panel open; a switch flipped on the panel is saved with the session, and the
# session opened again exports with it. Screenshots of each step, the exports and the
# saved session are kept in ARTEFACTS.
#
# usage: qtractor_clap_test.sh VELOUR_CLAP VELOUR_RENDER ALSA_SEQ_STUB ARTEFACTS
set -u
clap=$(realpath "$1")
render=$(realpath "$2")
stub=$(realpath "$3")
artefacts=$(realpath -m "$4")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/qtractor.sh"
source "$here/../support/host_renders.sh"
mkdir -p "$artefacts"
period=256

qtractor_world "$stub" || die "no JACK server or X server"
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
# Qtractor makes an instance of Velour to read its description before the one that
# plays; each instance draws its noise floor's seed from a count the process keeps, so
# the one that plays is not seeded as velour-render's only instance is: the noise floor
# is off here.
settings=(cutoff=1200 resonance=0.12 monoSum=1 noise=0 outputLevel=-3)
python3 "$here/qtractor/make_session.py" "$session_dir/velour.qtr" velour "$session_dir/input.wav" "$frames" \
    "$clap" "${settings[@]}" || die "no session written"

loaded_velour() { grep -q "$(basename "$clap")" "/proc/$qtractor_pid/maps"; }
shot() { import -window root "$artefacts/$1.png" 2>/dev/null; }

start_qtractor "$session_dir/velour.qtr" || die "Qtractor's engine did not start"
check "Qtractor loads Velour.clap for the session's track" wait_until loaded_velour
sleep 1 # the window's first paint: only for the screenshot
shot qtractor-session

# Track > Export Tracks > Audio: the menu by the pointer (no window manager gives
# focus), the rest by its keys; the Master bus chosen, then OK. The places are those of
# Qtractor's main window and its dialogs on this screen.
export_window() { xdotool search --name "Export" >/dev/null; }
# Clicks at a place of the main window's (its dialogs open centred on it); Qtractor puts
# the window back where its last run left it.
click_at()   # click_at X Y [BUTTON]
{
    local origin
    origin=$(xwininfo -root -tree | awk '/"[^"]*velour\.qtr[^"]*— Qtractor"/ { print $NF; exit }')
    local x=${origin#+} y
    y=${x#*+}
    x=${x%%+*}
    xdotool mousemove $(($1 + ${x:-0})) $(($2 + ${y:-0})) click "${3:-1}"
}
export_number=0
# Track > Export Tracks > Audio; the keys of a try whose menu opened too late are undone.
open_export() { [ "$1" -gt 1 ] && xdotool key Escape Escape; click_at 97 8; sleep 0.5; xdotool key x; sleep 0.3; xdotool key a; }
# OK takes the Master bus chosen; a dialog laid out later than the click is clicked again.
press_ok() { sleep 0.5; click_at 547 303; sleep 0.3; shot "qtractor-export-$export_number"; xdotool key Return; }
no_export_window() { ! export_window; }
export_session()   # export_session: the next velour-export-N.wav in the session folder
{
    export_number=$((export_number + 1))
    try_until open_export export_window || return 1
    try_until press_ok no_export_window
    wait_until exported "$session_dir/velour-export-$export_number.wav"
}
exported() { [ "$(soxi -s "$1" 2>/dev/null)" = "$frames" ] && ! export_window; }

# Qtractor runs a track's plugins only while it plays or exports: the export starts from
# Velour's fresh state, as the render does with no silence before the input.
rendered()   # rendered OUT ID=VALUE...
{
    local out="$1" s set_args=()
    shift
    for s in "$@"; do set_args+=(--set "$s"); done
    "$render" "$session_dir/input.wav" "$out" --preroll 0 "${set_args[@]}" >/dev/null 2>&1
}

# The same samples away from the first and last period.
trimmed() { sox "$1" -t f32 - trim "${period}s" "$((frames - 2 * period))s" 2>/dev/null | md5sum; }
same_inside()
{
    [ "$(trimmed "$1")" = "$(trimmed "$2")" ] \
        || { sox -m -v 1 "$1" -v -1 "$2" -n stats 2>&1 | grep -E "Max level|RMS lev" | sed 's/^/  /'; return 1; }
}

check "Qtractor exports the track" export_session
rendered "$work/expected.wav" "${settings[@]}" || die "velour-render failed"
check "Qtractor's export equals velour-render bit for bit" same_inside "$session_dir/velour-export-1.wav" "$work/expected.wav"

# The track's plugin list: Properties (Qtractor's generic form), then its Edit button
# (Velour's panel, in a window of Qtractor's).
# A menu still open from a try whose key came too early is closed before the next.
open_properties() { [ "$1" -gt 1 ] && xdotool key Escape; click_at 178 180 3; sleep 0.5; xdotool key p; }
plugin_windows() { [ "$(xdotool search --name "^Velour - Input" 2>/dev/null | wc -l)" -ge "$1" ]; }
check "Qtractor's generic form for Velour opens" try_until open_properties plugin_windows 1
sleep 0.5
shot qtractor-generic-form
click_at 647 239
# The panel is a window of its own inside the editor window Qtractor made for it, as large.
panel_inside_editor()
{
    xwininfo -root -tree | awk '/"Velour - Input/ { split($(NF - 1), g, "+"); editor = g[1]; next }
        / child(ren)?:$/ { next }
        editor != "" && /has no name/ { split($(NF - 1), g, "+"); if (g[1] == editor) found = 1 }
        { editor = "" }
        END { exit !found }'
}
check "Velour's panel opens inside Qtractor's editor window" wait_until panel_inside_editor
sleep 1
shot velour-panel-in-qtractor

# Mono Sum switched off on the panel reaches Qtractor, which saves it with the session
# (File > Save) and gives it back when the session is opened again.
click_at 652 518
sleep 0.5
# File > Save; a File menu left open by a lost key is closed.
save_session() { click_at 20 8; sleep 0.5; xdotool key s; sleep 0.5; xdotool key Escape; }
saved_state_value()   # saved_state_value ID: the value Velour's state in the session holds
{
    python3 - "$session_dir/velour.qtr" "$1" <<'PY'
import base64, re, sys, zlib
text = open(sys.argv[1]).read()
state = base64.b64decode(re.search(r'<config key="state">([^<]*)<', text).group(1))
blob = zlib.decompress(state[4:])
print(re.search(r'<PARAM id="%s" value="([^"]*)"' % sys.argv[2], blob[8:].decode()).group(1))
PY
}
saved_mono_sum_off() { [ "$(saved_state_value monoSum 2>/dev/null)" = "0.0" ]; }
check "the session saved holds the panel's change in Velour's state" try_until save_session saved_mono_sum_off
stop_qtractor

start_qtractor "$session_dir/velour.qtr" || die "Qtractor's engine did not start again"
check "Qtractor loads Velour.clap again" wait_until loaded_velour
sleep 1
shot qtractor-session-reopened
check "Qtractor exports the session opened again" export_session
reopened=("${settings[@]/monoSum=1/monoSum=0}")
rendered "$work/expected-reopened.wav" "${reopened[@]}" || die "velour-render failed"
check "the export after reopening equals velour-render with the saved settings" \
    same_inside "$session_dir/velour-export-2.wav" "$work/expected-reopened.wav"
cp "$session_dir"/velour-export-*.wav "$session_dir/velour.qtr" "$artefacts/"

stop_qtractor
summary
