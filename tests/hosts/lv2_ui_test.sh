#!/usr/bin/env bash
# Velour's LV2 panel in real hosts, on an X server and a JACK dummy server of the
# test's own:
# - jalv.gtk3 (instance access): the panel shows Velour's front panel (compared with
#   the panel's artwork, not a blank window); values the host sets at start show on it
#   and reach the sound; a preset chosen in jalv's menu moves the open panel; a knob
#   dragged on the panel reaches the host's port and the sound (a 1 kHz tone through
#   the plugin, before and after).
# - the tests' own UI host (tests/hosts/Lv2UiHost.cpp), with the ports only and with
#   instance access: host values move the panel, a dragged knob is written to its port,
#   the host's resizes give 50 % and 200 % of the panel, and the panel opens and closes
#   again and again without a fault.
# Screenshots go to the artefact folder. Every process started here is stopped here,
# by process id.
#   lv2_ui_test.sh BUNDLE_DIR URI UI_HOST E2E_HELPER ARTEFACTS
set -u
bundle="$1"
uri="$2"
ui_host="$3"
helper="$4"
artefacts="$5"
mkdir -p "$artefacts"
private_folders=(/dev/shm)
source "$(dirname "$0")/../support/private_folders.sh"
source "$(dirname "$0")/../support/xvfb.sh"

artwork="$(dirname "$0")/../../plugin/assets/base.jpg"
work=$(mktemp -d)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export JACK_DEFAULT_SERVER="velour-lv2-ui-$$" JACK_NO_AUDIO_RESERVATION=1
export LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
xvfb_pid="" host_pid=""
source "$(dirname "$0")/../support/checks.sh"
source "$(dirname "$0")/../support/jack.sh"

stop_host()
{
    [ -n "$host_pid" ] || return 0
    kill "$host_pid" 2>/dev/null
    wait "$host_pid" 2>/dev/null
    host_pid=""
}

cleanup()
{
    # The hosts first: a JACK server stopped while a client is attached waits for it.
    stop_host
    [ -n "$jackd_pid" ] && { kill "$jackd_pid" 2>/dev/null; wait "$jackd_pid" 2>/dev/null; }
    [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT

show_failure_logs() { local log; for log in "$work"/*.log; do echo "--- $log"; tail -20 "$log"; done; }

# The panel's own window: the deepest window of the panel's shape (920:421) on the
# screen, as "X Y WIDTH HEIGHT" in screen pixels.
panel_geometry()
{
    xwininfo -root -tree 2>/dev/null | python3 -c '
import re, sys
found = None
for line in sys.stdin:
    m = re.search(r"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
    if m:
        w, h, x, y = map(int, m.groups())
        if w >= 400 and abs(h - w * 421 / 920) <= 1.5:
            found = (x, y, w, h)
if found:
    print(*found)'
}
has_panel() { [ -n "$(panel_geometry)" ]; }

screenshot() { import -window root "$artefacts/$1" 2>/dev/null || die "no screenshot $1"; }

# Where a design-space point of the panel is on the screen.
at() { echo "$(calc "round($px + $1 * $pw / 920)") $(calc "round($py + $2 * $pw / 920)")"; }
region() { echo "$(calc "round($3 * $pw / 920)")x$(calc "round($4 * $pw / 920)")+$(calc "round($px + $1 * $pw / 920)")+$(calc "round($py + $2 * $pw / 920)")"; }
changed_pixels()   # changed_pixels SHOT_A SHOT_B GEOMETRY
{
    compare -metric AE -fuzz 8% \( "$artefacts/$1" -crop "$3" +repage \) \( "$artefacts/$2" -crop "$3" +repage \) \
        null: 2>&1 | cut -d' ' -f1
}
# How far a shot of the panel is from its artwork (0: the same; a blank or flat window
# is 0.12 and more away, the panel with its knobs and readouts about 0.03).
distance_from_artwork()   # distance_from_artwork SHOT
{
    compare -metric RMSE \( "$artefacts/$1" -crop "${pw}x${ph}+${px}+${py}" +repage \) \
        \( "$artwork" -resize "${pw}x${ph}!" \) null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}

drag_knob_up()   # drag_knob_up DESIGN_X DESIGN_Y: the knob dragged up 80 px, at a hand's pace
{
    local x y step
    read -r x y < <(at "$1" "$2")
    xdotool mousemove "$x" "$y"
    sleep 0.2
    xdotool mousedown 1
    for step in $(seq 1 10); do
        sleep 0.05
        xdotool mousemove "$x" $((y - 8 * step))
    done
    sleep 0.2
    xdotool mouseup 1
}

# Room for the panel at twice its design size.
xvfb_screen=1920x1080 start_xvfb "$work/xvfb.log" || die "no X server"
start_jack_dummy "$work/jackd.log" || die "JACK dummy server did not start"

cutoff_knob=(122 185)
cutoff_readout=(70 287 112 28)
threshold_readout=(678 287 112 28)
bypass_lamp=(403 374 16 16)
meter=(715 25 165 23)
logo=(30 15 150 45)

# --- jalv.gtk3 -------------------------------------------------------------------------
jalv_ports() { [ "$(timeout 10 jack_lsp 2>/dev/null | grep -c '^Velour:audio_')" -ge 4 ]; }

start_jalv()   # start_jalv [ARGS...]: jalv.gtk3 as JACK client "Velour", its panel shown
{
    jalv.gtk3 --jack-name Velour -x "$@" "$uri" >>"$work/jalv.log" 2>&1 &
    host_pid=$!
    wait_until jalv_ports || die "jalv did not register the plugin's ports"
    # The probe plays into Velour:in_1/in_2 and listens to Velour:out_1.
    jack_alias Velour:audio_in_1 Velour:in_1 && jack_alias Velour:audio_in_2 Velour:in_2 \
        && jack_alias Velour:audio_out_1 Velour:out_1 || die "no JACK aliases for the probe"
    wait_until has_panel || die "jalv shows no panel"
    read -r px py pw ph < <(panel_geometry)
}

start_jalv
painted_defaults() { screenshot jalv-defaults.png && above 0.08 "$(distance_from_artwork jalv-defaults.png)"; }
wait_until painted_defaults
echo "jalv: panel at $px,$py, $pw x $ph"
distance=$(distance_from_artwork jalv-defaults.png)
echo "jalv: panel's distance from its artwork $distance"
check "jalv shows the panel at 80 % of its design size" [ "$pw" = 736 ]
check "jalv shows Velour's panel, not a blank window" above 0.06 "$distance"

# The meter follows the running processor: a loud tone lights its lamps.
"$helper" tone 1000 -3 4 >/dev/null &
tone_pid=$!
lit() { screenshot jalv-meter.png && [ "$(changed_pixels jalv-defaults.png jalv-meter.png "$(region "${meter[@]}")")" -gt 50 ]; }
check "the meter lights with a tone through the plugin" wait_until lit
wait "$tone_pid"

# A factory preset chosen from jalv's Presets menu while the panel is open (every
# preset's cutoff differs from the default): the menu by the pointer, its first
# preset by the keys (Save and Delete come first).
visible_windows >"$work/windows-before-menu.txt"
check "jalv's Presets menu opens" click_until 70 12 windows_since "$work/windows-before-menu.txt"
xdotool key Down Down Down Return
# The menu covers the readout while it is open: it has gone once the logo shows again.
preset_shown()
{
    screenshot jalv-preset.png \
        && [ "$(changed_pixels jalv-defaults.png jalv-preset.png "$(region "${logo[@]}")")" = 0 ] \
        && [ "$(changed_pixels jalv-defaults.png jalv-preset.png "$(region "${cutoff_readout[@]}")")" -gt 20 ]
}
check "a preset chosen in jalv moves the open panel" wait_until preset_shown
stop_host

start_jalv -c cutoff=50 -c envelopeAmount=0
painted_values() { screenshot jalv-host-values.png && [ "$(changed_pixels jalv-defaults.png jalv-host-values.png "$(region "${cutoff_readout[@]}")")" -gt 20 ]; }
wait_until painted_values
low=$("$helper" tone 1000 -12 1.5)
echo "jalv: 1 kHz through the plugin at cutoff 50 Hz, no envelope: $low dB"
check "the cutoff the host set shows on the panel" painted_values
check "the threshold the host left alone shows as before" \
    [ "$(changed_pixels jalv-defaults.png jalv-host-values.png "$(region "${threshold_readout[@]}")")" = 0 ]
check "the host's cutoff reaches the sound (1 kHz well down)" above -10 "$low"

drag_knob_up "${cutoff_knob[@]}"
dragged() { screenshot jalv-knob-dragged.png && [ "$(changed_pixels jalv-host-values.png jalv-knob-dragged.png "$(region "${cutoff_readout[@]}")")" -gt 20 ]; }
wait_until dragged
high=$("$helper" tone 1000 -12 1.5)
echo "jalv: 1 kHz after the cutoff knob was dragged up: $high dB"
check "the dragged knob shows a new cutoff" dragged
check "the dragged knob reaches the host's port and the sound (1 kHz 10 dB louder)" above "$high" "$(calc "$low + 10")"
check "jalv still runs" kill -0 "$host_pid"
stop_host

# --- The tests' own UI host: ports only, and with instance access ----------------------
for mode in ports-only instance-access; do
    log="$work/ui-host$mode.log"
    rm -f "$work/commands"
    mkfifo "$work/commands"
    exec 3<>"$work/commands"
    "$ui_host" "$bundle/libVelour.so" "$bundle" "$uri#ui" $([ "$mode" = ports-only ] || echo "--$mode") \
        <"$work/commands" >"$log" 2>"$work/ui-host-errors.log" &
    host_pid=$!
    echo open >&3
    wait_until grep -q '^opened' "$log" || die "$mode: the UI did not open: $(cat "$log")"
    wait_until has_panel || die "$mode: no panel on the screen"
    read -r px py pw ph < <(panel_geometry)
    shot_open="ui-host-$mode-open.png"
    painted_open() { screenshot "$shot_open" && above 0.08 "$(distance_from_artwork "$shot_open")"; }
    wait_until painted_open

    # Host values: a cutoff of 2 kHz and bypass on, as a host's automation sends them.
    echo "port 9 2000" >&3
    echo "port 14 1" >&3
    shot_values="ui-host-$mode-values.png"
    moved() { screenshot "$shot_values" && [ "$(changed_pixels "$shot_open" "$shot_values" "$(region "${bypass_lamp[@]}")")" -gt 20 ]; }
    wait_until moved
    check "$mode: the host's cutoff moves the panel" \
        [ "$(changed_pixels "$shot_open" "$shot_values" "$(region "${cutoff_readout[@]}")")" -gt 20 ]
    check "$mode: the host's bypass lights its lamp" moved
    check "$mode: the threshold stays as it was" \
        [ "$(changed_pixels "$shot_open" "$shot_values" "$(region "${threshold_readout[@]}")")" = 0 ]

    drag_knob_up "${cutoff_knob[@]}"
    written() { grep -q '^write 9 ' "$log"; }
    wait_until written
    last=$(grep '^write 9 ' "$log" | tail -1 | cut -d' ' -f3)
    echo "$mode: the cutoff knob wrote $(grep -c '^write 9 ' "$log") values to its port, the last $last Hz"
    check "$mode: the dragged knob writes its port, up from the host's 2 kHz" above "${last:-0}" 2000
    check "$mode: no other port is written" [ "$(grep '^write' "$log" | grep -vc '^write 9 ')" = 0 ]

    # The host resizes its window to twice and half the design size.
    for size in "1840 842" "460 211"; do
        echo "resize $size" >&3
        read -r want_w want_h <<<"$size"
        resized() { read -r px py pw ph < <(panel_geometry) && [ "$(calc "abs($pw - $want_w)")" -le 1 ]; }
        check "$mode: the panel takes ${want_w} px when the host's window does" wait_until resized
    done

    for _ in $(seq 20); do echo close >&3; echo open >&3; done
    echo quit >&3
    wait "$host_pid"
    status=$?
    host_pid=""
    exec 3>&-
    cycles="status $status, opened $(grep -c '^opened' "$log"), closed $(grep -c '^closed' "$log")"
    check "$mode: opened and closed 21 times, then quit cleanly ($cycles)" \
        [ "$cycles" = "status 0, opened 21, closed 21" ]
    check "$mode: the host saw no failure" [ "$(grep -c '^failed' "$log")" = 0 ]
done

summary
