#!/usr/bin/env bash
# The front panel of the real standalone app, driven by the mouse: Xvfb for its
# window, a JACK dummy server for its audio, a fresh HOME with JACK selected and the
# input unmuted. Drags the cutoff knob up, flips the bypass switch, and checks what
# the panel shows (cutoff readout, bypass and active lamps), what the app does to a
# tone with bypass on, and what it saves on SIGTERM.
# Every process started here is stopped here, by process id.
set -u
app="$1"
helper="$2"
artefacts="$3"
mkdir -p "$artefacts"

work=$(mktemp -d)
export HOME="$work/home"
mkdir -p "$HOME/.config/Velour"
settings="$HOME/.config/Velour/Velour.settings"
export JACK_DEFAULT_SERVER="velour-panel-$$"
export JACK_NO_AUDIO_RESERVATION=1
unset JACK_PROMISCUOUS_SERVER

# A display number nobody holds.
display_number=$(( 90 + $$ % 50 ))
while [ -e "/tmp/.X${display_number}-lock" ] || [ -e "/tmp/.X11-unix/X${display_number}" ]; do
    display_number=$(( display_number + 1 ))
done
export DISPLAY=":$display_number"

pids=()
app_pid=""
failures=0

cleanup()
{
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

check()
{
    local what="$1"; shift
    if "$@"; then echo "ok:   $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

die()
{
    echo "FAIL: $*"
    [ -f "$work/app.log" ] && { echo "--- app output"; tail -20 "$work/app.log"; }
    exit 1
}

value_of()   # value_of KEY: a plain value from the settings file
{
    python3 - "$settings" "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for v in root.findall("VALUE"):
    if v.get("name") == sys.argv[2]:
        print(v.get("val") or "")
        sys.exit(0)
sys.exit(1)
PY
}

saved_param()   # saved_param ID: a parameter's value in the saved processor state
{
    local state
    state=$(value_of filterState) || return 1
    "$helper" read-state "$state" "$1"
}

calc()   # calc EXPRESSION: a Python expression, printed
{
    python3 -c "import sys; print($1)"
}

within()   # within VALUE LOW HIGH
{
    python3 -c "import sys; v,l,h=map(float,sys.argv[1:]); sys.exit(0 if l<=v<=h else 1)" "$1" "$2" "$3"
}

above()   # above VALUE LIMIT
{
    python3 -c "import sys; v,l=map(float,sys.argv[1:]); sys.exit(0 if v>l else 1)" "$1" "$2"
}

screenshot()
{
    import -window root "$artefacts/$1" 2>/dev/null || die "no screenshot $1"
}

# --- The app, with JACK and the input unmuted (so no notice bar above the panel).
cat >"$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML

Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || die "JACK dummy server did not start"
xdpyinfo >/dev/null 2>&1 || die "Xvfb did not start"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 150); do
    [ "$(jack_lsp 2>/dev/null | grep -c '^Velour:')" -ge 4 ] && break
    kill -0 "$app_pid" 2>/dev/null || die "the app exited during start-up"
    sleep 0.1
done
[ "$(jack_lsp 2>/dev/null | grep -c '^Velour:')" -ge 4 ] || die "the app did not register its JACK ports"

# --- Where the panel is on the screen. Without a window manager the window is
# undecorated: its own menu bar (MENU_BAR px) on top, the editor below it, filling
# the window. The editor keeps the panel's 920:421 shape, so its scale follows
# from the window's width; the height confirms the menu bar's size.
MENU_BAR=24
window=$(xdotool search --sync --onlyvisible --name '^Velour$' | head -1)
[ -n "$window" ] || die "no visible Velour window"
sleep 1   # the first paint
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window at $X,$Y, $WIDTH x $HEIGHT"
scale=$(calc "$WIDTH / 920")
editor_x=$X
editor_y=$((Y + MENU_BAR))
within "$(calc "abs(($HEIGHT - $MENU_BAR) - 421 * $scale)")" 0 1.5 \
    || die "the window ($WIDTH x $HEIGHT) is not a $MENU_BAR px menu bar over a 920:421 panel"
echo "editor at $editor_x,$editor_y, scale $scale"

at()   # at DESIGN_X DESIGN_Y: the screen point of a design-space point, "X Y"
{
    echo "$(calc "round($editor_x + $1 * $scale)") $(calc "round($editor_y + $2 * $scale)")"
}

region()   # region X Y W H (design space): an ImageMagick crop geometry on the screen
{
    local x y w h
    x=$(calc "round($editor_x + $1 * $scale)"); y=$(calc "round($editor_y + $2 * $scale)")
    w=$(calc "round($3 * $scale)"); h=$(calc "round($4 * $scale)")
    echo "${w}x${h}+${x}+${y}"
}

changed_pixels()   # changed_pixels GEOMETRY: pixels of that region that differ between the shots
{
    compare -metric AE -fuzz 8% \
        \( "$artefacts/panel-before.png" -crop "$1" +repage \) \
        \( "$artefacts/panel-after.png" -crop "$1" +repage \) null: 2>&1 | cut -d' ' -f1
}

redness()   # redness SHOT GEOMETRY: mean red of a region, 0 to 1
{
    convert "$artefacts/$1" -crop "$2" +repage -format '%[fx:mean.r]' info:
}

cutoff_readout=$(region 70 287 112 28)
resonance_readout=$(region 235 287 112 28)
bypass_lamp=$(region 403 374 16 16)
active_lamp=$(region 485 374 16 16)
lamp_area=$(calc "round(16 * $scale) ** 2")

screenshot panel-before.png

# --- Drag the cutoff knob (design 87,150,70,70) up by 100 px, button held.
read -r knob_x knob_y < <(at 122 185)
xdotool mousemove "$knob_x" "$knob_y"
sleep 0.2
xdotool mousedown 1
for step in $(seq 1 10); do
    sleep 0.05
    xdotool mousemove "$knob_x" $((knob_y - 10 * step))
done
sleep 0.2
xdotool mouseup 1
sleep 0.3

# With the filter in, a 1 kHz tone is lifted by the shelf: the bypass check below
# can tell the two apart.
filtered=$("$helper" tone 1000 -12 1.5)
echo "1 kHz gain, filter in: $filtered dB"

# --- Flip the bypass switch (design 429,360,43,43).
read -r switch_x switch_y < <(at 450.5 381.5)
xdotool mousemove "$switch_x" "$switch_y" click 1
sleep 0.5
screenshot panel-after.png

bypassed=$("$helper" tone 1000 -12 1.5)
echo "1 kHz gain, bypassed: $bypassed dB"

readout_change=$(changed_pixels "$cutoff_readout")
untouched_change=$(changed_pixels "$resonance_readout")
bypass_change=$(changed_pixels "$bypass_lamp")
active_change=$(changed_pixels "$active_lamp")
echo "changed pixels: cutoff readout $readout_change, resonance readout $untouched_change," \
     "bypass lamp $bypass_change, active lamp $active_change (of $lamp_area)"
bypass_red_before=$(redness panel-before.png "$bypass_lamp")
bypass_red_after=$(redness panel-after.png "$bypass_lamp")
active_red_before=$(redness panel-before.png "$active_lamp")
active_red_after=$(redness panel-after.png "$active_lamp")
echo "mean red: bypass lamp $bypass_red_before -> $bypass_red_after, active lamp $active_red_before -> $active_red_after"

check "the cutoff readout changes with the drag" above "$readout_change" 20
check "the resonance readout stays as it was" [ "$untouched_change" = "0" ]
check "the bypass lamp changes" above "$bypass_change" "$(calc "$lamp_area * 0.25")"
check "the active lamp changes" above "$active_change" "$(calc "$lamp_area * 0.25")"
check "the bypass lamp lights" above "$bypass_red_after" "$(calc "$bypass_red_before + 0.1")"
check "the active lamp goes dark" above "$active_red_before" "$(calc "$active_red_after + 0.1")"
check "with the filter in, 1 kHz is not passed unchanged" above "$(calc "abs($filtered)")" 0.5
check "with bypass on, 1 kHz comes out unchanged" within "$bypassed" -0.1 0.1

# --- SIGTERM: the state is saved with the new cutoff and bypass on.
kill -TERM "$app_pid"
status=""
for _ in $(seq 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; status=$?; break; fi
    sleep 0.1
done
[ -z "$status" ] && die "the app did not quit on SIGTERM"
app_pid=""
check "quits cleanly on SIGTERM" [ "$status" -eq 0 ]

cutoff=$(saved_param cutoff)
bypass=$(saved_param bypass)
echo "saved: cutoff $cutoff Hz, bypass $bypass"
check "the saved cutoff is well above the default 500 Hz" above "${cutoff:-0}" 1000
check "the saved bypass is on" [ "$bypass" = "1.0" ]

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
