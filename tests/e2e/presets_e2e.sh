#!/usr/bin/env bash
# The app's "Presets" menu and its panel sizes, end to end: the real app on Xvfb
# with a JACK dummy server and a fresh HOME, driven by mouse and keyboard. Picks a
# factory preset (the readouts and the sound follow), saves it, opens the saved
# file in a VST3 host and has the host save it again, resets, loads the host's
# file back (the state is the preset's), refuses a file that is no preset, and
# grows the panel to twice its size (the photograph's own pixels, kept on restart).
# Every process started here is stopped here, by process id.
set -u
app="$1"
helper="$2"
artefacts="$3"
host_test="$4"
vst3_bundle="$5"
factory_json="$6"
mkdir -p "$artefacts"

xvfb_screen=2000x1200
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/dialogs_lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
user_presets="$HOME/.vst3/presets/Velour/Velour"
MENU_BAR=24

# The factory preset's ten values against the app's saved state.
state_is_preset()   # state_is_preset NAME
{
    local id expected actual
    for id in cutoff resonance envelopeAmount threshold outputLevel bypass bit12 monoSum saturation noise; do
        expected=$(python3 -c "
import json, sys
preset = next(p for p in json.load(open(sys.argv[1]))['presets'] if p['name'] == sys.argv[2])
v = preset['values'][sys.argv[3]]
print(float(v))" "$factory_json" "$1" "$id")
        actual=$(saved_param "$id") || return 1
        within "$actual" "$(calc "$expected - 1e-3 * max(1, abs($expected))")" "$(calc "$expected + 1e-3 * max(1, abs($expected))")" \
            || { echo "  $id: saved $actual, preset $expected"; return 1; }
    done
}

open_presets_menu()
{
    eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
    click_until $((X + 70)) $((Y + 10)) window_shown menu
}

readout_pixels_changed()   # readout_pixels_changed BEFORE AFTER: changed pixels of the cutoff readout
{
    local scale geometry
    scale=$(calc "$WIDTH / 920")
    geometry="$(calc "round(112 * $scale)")x$(calc "round(28 * $scale)")+$(calc "round($X + 70 * $scale)")+$(calc "round($Y + $MENU_BAR + 287 * $scale)")"
    compare -metric AE -fuzz 8% \( "$artefacts/$1" -crop "$geometry" +repage \) \
        \( "$artefacts/$2" -crop "$geometry" +repage \) null: 2>&1 | cut -d' ' -f1
}

write_jack_settings
start_services

# --- A factory preset from the menu: the tick, the readouts and the sound follow.
start_app
wait_until painted
default_gain=$("$helper" tone 1200 -12 1.5)
screenshot presets-defaults.png
eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
first_x=$X first_y=$Y
check "the Presets menu opens from the menu bar" open_presets_menu
screenshot standalone-presets-menu.png
xdotool key Down Down Return   # the second: "Clean Low-Pass"
# The readout is drawn anew once the choice is handled: its pixels are waited for.
eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
readout_redrawn() { screenshot presets-chosen.png && above "$(readout_pixels_changed presets-defaults.png presets-chosen.png)" 20; }
wait_until readout_redrawn
changed=$(readout_pixels_changed presets-defaults.png presets-chosen.png)
chosen_gain=$("$helper" tone 1200 -12 1.5)
echo "1200 Hz: $default_gain dB at the defaults, $chosen_gain dB with Clean Low-Pass; cutoff readout: $changed pixels changed"
check "the cutoff readout shows the preset's cutoff" above "$changed" 20
# 2 kHz cutoff, 5 dB down: 1200 Hz passes, where the defaults' 500 Hz cuts it.
check "the sound follows: 1200 Hz passes the 2 kHz low-pass" within "$chosen_gain" -12 0
check "and differs from the defaults" above "$(calc "abs($chosen_gain - $default_gain)")" 6

# --- Save it (Ctrl+S): the dialog opens in the per-user VST3 folder.
check "Ctrl+S opens the save dialog" open_dialog ctrl+s "Save Preset"
check "it saves into the per-user VST3 preset folder" answer_file_dialog "Save Preset" "Round Trip"
check "the preset file is there" wait_until test -f "$user_presets/Round Trip.vstpreset"
quit_app
check "the state is the preset's" state_is_preset "Clean Low-Pass"

# --- A VST3 host opens the app's preset and saves it again, as hosts write them.
check "a VST3 host loads the app's preset and saves its own" \
    quiet "$host_test" "$vst3_bundle" "$root/tests/fixtures/state" "$work" --resave-preset \
    "$user_presets/Round Trip.vstpreset" "$work/From Host.vstpreset"
cp "$work/From Host.vstpreset" "$artefacts/presets-from-host.vstpreset" 2>/dev/null

# --- Reset, then load the host's file (Ctrl+O): the state is the preset's again.
start_app
wait_until painted
open_presets_menu && xdotool key Up Return   # the last item: "Reset to Defaults"
eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
readout_is_the_defaults() { screenshot presets-reset.png && [ "$(readout_pixels_changed presets-defaults.png presets-reset.png)" = "0" ]; }
check "Reset to Defaults brings the default readouts back" wait_until readout_is_the_defaults
check "Ctrl+O opens the load dialog" open_dialog ctrl+o "Load Preset"
check "it loads the host's preset" answer_file_dialog "Load Preset" "$work/From Host.vstpreset"

# --- A file that is no preset: refused in the notice strip, nothing changes.
# In a folder of its own: the framework's dialog may pick the file it showed last.
mkdir -p "$work/notes"
printf 'notes about the mix\n' >"$work/notes/notes.vstpreset"
open_dialog ctrl+o "Load Preset" && answer_file_dialog "Load Preset" "$work/notes/notes.vstpreset"
check "a file that is no preset is refused in the window" \
    wait_until grep -q 'Could not load "notes.vstpreset": it is not a VST3 preset' "$work/app.log"
check "the notice strip shows it" wait_until window_is 736x391
screenshot presets-refused.png
quit_app
check "the state is the preset's after the host's round trip" state_is_preset "Clean Low-Pass"

# --- The panel at twice its size: the photograph's own pixels, kept on restart.
start_app
wait_until painted
window=$(main_window)
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 1840 $((842 + MENU_BAR))
check "the window grows to twice the panel's design size" wait_until window_is 1840x866
convert "$artefacts/presets-defaults.png" -crop "736x337+$first_x+$((first_y + MENU_BAR))" +repage -resize '1840x842!' "$work/panel-100-enlarged.png"
rmse() { compare -metric RMSE "$1" "$root/plugin/assets/base.jpg" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }
enlarged=$(rmse "$work/panel-100-enlarged.png")
# The panel is painted at its new size a moment after the window has it: waited for.
sharp_at_200() {
    screenshot presets-200.png && convert "$artefacts/presets-200.png" -crop "1840x842+0+$MENU_BAR" +repage "$work/panel-200.png" \
        && sharp=$(rmse "$work/panel-200.png") && above "$(calc "$enlarged * 0.75")" "$sharp"
}
sharp=""
wait_until sharp_at_200
[ -n "$sharp" ] || sharp=$(rmse "$work/panel-200.png")
echo "against the 2x artwork (RMSE): the 200 % panel $sharp, the 100 % panel enlarged $enlarged"
check "at 200 % the panel is the artwork's own detail" above "$(calc "$enlarged * 0.75")" "$sharp"
quit_app
check "the panel's size is saved" [ -n "$(value_of filterState)" ]
start_app
check "and the app opens at that size again" wait_until window_is 1840x866

summary
