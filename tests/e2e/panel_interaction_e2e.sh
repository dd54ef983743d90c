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

source "$(dirname "$0")/e2e_lib.sh"

# --- The app, with JACK and the input unmuted (so no notice bar above the panel).
write_jack_settings
start_services
start_app

# --- Where the panel is on the screen. Without a window manager the window is
# undecorated: its own menu bar (MENU_BAR px) on top, the editor below it, filling
# the window. The editor keeps the panel's 920:421 shape, so its scale follows
# from the window's width; the height confirms the menu bar's size.
MENU_BAR=24
window=$(main_window)
[ -n "$window" ] || die "no visible Velour window"
wait_until painted || die "the window never showed its panel"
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

# --- Drag the cutoff knob (design 87,150,70,70) up by 100 px, button held, at the
# pace of a hand (the pauses pace the drag; they wait for nothing).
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

# With the filter in, a 1 kHz tone is lifted by the shelf: the bypass check below
# can tell the two apart.
filtered=$("$helper" tone 1000 -12 1.5)
echo "1 kHz gain, filter in: $filtered dB"

# --- Flip the bypass switch (design 429,360,43,43).
read -r switch_x switch_y < <(at 450.5 381.5)
xdotool mousemove "$switch_x" "$switch_y" click 1
# The switch's lamp is drawn once the click is handled; the drag's events came first.
lamp_drawn() { screenshot panel-after.png && above "$(changed_pixels "$bypass_lamp")" "$(calc "$lamp_area * 0.25")"; }
wait_until lamp_drawn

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
quit_app; status=$?
check "quits cleanly on SIGTERM" [ "$status" -eq 0 ]

cutoff=$(saved_param cutoff)
bypass=$(saved_param bypass)
echo "saved: cutoff $cutoff Hz, bypass $bypass"
check "the saved cutoff is well above the default 500 Hz" above "${cutoff:-0}" 1000
check "the saved bypass is on" [ "$bypass" = "1.0" ]

summary
