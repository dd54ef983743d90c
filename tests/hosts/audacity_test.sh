#!/usr/bin/env bash
# Velour's LV2 in Audacity as Debian ships it, as a person meets it: a private HOME,
# /tmp and X display; Audacity scripted through its mod-script-pipe module.
#   - the first start registers Velour as a valid, enabled effect;
#   - a stereo file imported, Velour applied with its default settings and
#     exported as 32-bit float equals velour-render's output bit for bit;
#   - likewise through user presets (Audacity's way to give an effect values: see
#     PLATFORM.md), one with each of the ten parameters away from its default and
#     one with the bypass on: Audacity knows the ten control ports by name, and
#     their values make the sound;
#   - likewise with each factory preset, which Audacity applies through the port
#     values the presets carry;
#   - Velour's effect dialog opens from the Effect menu (screenshots in the
#     artefact folder). Audacity 3.2.4 shows its own generic dialog there, not
#     Velour's panel.
#
# usage: audacity_test.sh LV2_BUNDLE VELOUR_RENDER ARTEFACTS
set -u
bundle=$(realpath "$1")
render=$(realpath "$2")
artefacts=$(realpath -m "$3")
here=$(dirname "$(realpath "$0")")

# The script pipes have fixed names in /tmp, one pair per user, so one Audacity test
# runs at a time on the machine: ctest's lock within a tree, and a lock file beside
# the pipes across trees (two checkouts tested at once). Stale pipes are removed
# before each start. /tmp itself stays the machine's: the checkout may live there.
exec 9>"/tmp/velour-audacity-pipes.$(id -u).lock"
flock -w 200 9 || { echo "FAIL: another Audacity test held the script pipes for 200 s"; exit 1; }

work=$(mktemp -d)
audacity_pid=""
xvfb_pid=""
cleanup()
{
    [ -n "$audacity_pid" ] && { kill -9 "$audacity_pid" 2>/dev/null; wait "$audacity_pid" 2>/dev/null; }
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    cp "$work/audacity.log" "$artefacts/audacity.log" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
source "$here/../support/checks.sh"
source "$here/../support/xvfb.sh"
source "$here/../support/host_renders.sh"
mkdir -p "$artefacts"

# --- A first start as on a fresh desktop, but with the script module on, no
# welcome dialog, and WAV exported as 32-bit float.
export HOME="$work/home"
config="$HOME/.config/audacity"
mkdir -p "$config" "$work/audacity-temp"
module=/usr/lib/audacity/modules/mod-script-pipe.so
cat >"$config/audacity.cfg" <<CFG
PrefsVersion=1.1.1r1
[Version]
Major=3
Minor=2
Micro=4
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
[GUI]
ShowSplashScreen=0
[Directories]
TempDir=$work/audacity-temp
[FileFormats]
ExportFormat_SF1=65542
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
CFG
rm -f /tmp/audacity_script_pipe.*."$(id -u)"

start_xvfb "$work/xvfb.log" || die "Xvfb did not start"
start_audacity()
{
    LV2_PATH="$(dirname "$bundle")" audacity >>"$work/audacity.log" 2>&1 &
    audacity_pid=$!
}
stop_audacity()   # ended at once; its unsaved project is forgotten, so no recovery dialog follows
{
    kill -9 "$audacity_pid" 2>/dev/null
    wait "$audacity_pid" 2>/dev/null
    audacity_pid=""
    rm -rf "$work/audacity-temp"/*
    sed -i '/^\[ActiveProjects\]/,/^\[/{/^\[ActiveProjects\]/d;/^[0-9]*=/d}' "$config/audacity.cfg"
}

# The first start looks at every plugin, each in a process of its own that loads
# the modules too (and makes the script pipes anew): the pipes are used from the
# second start on, as a person scripting Audacity would.
velour_entry() { grep -A12 -F "Path=https://velour.example/plugins/velour" "$config/pluginregistry.cfg" 2>/dev/null; }
registered_valid() { local entry; entry=$(velour_entry); grep -qx "Valid=1" <<<"$entry" && grep -qx "Enabled=1" <<<"$entry"; }
registered() { [ -n "$(velour_entry)" ] && [ -n "$(xdotool search --onlyvisible --name '^Audacity$' 2>/dev/null)" ]; }
start_audacity
for _ in $(seq 1200); do registered && break; sleep 0.1; done   # a fault, not a slow machine, takes 2 min
check "the first start lists Velour as a valid, enabled effect" registered_valid
velour_entry | grep -E "^(Valid|Enabled|EffectFamily)=" | sed 's/^/  /'
stop_audacity

# User presets, written while Audacity is stopped where it keeps them: each input
# control port's value under its name, spaces as '_' (Audacity refuses a preset that
# lacks one, the host's own free-wheeling and enabled ports among them).
# Audacity's settings of an effect are kept under its type, family, vendor and symbol
# (not its URI), in base64, with the file's escapes for ':' and '='.
registered_as() { velour_entry | sed -n "s/^$1=//p" | head -1; }
velour_id="base64\\:$(printf 'Effect_%s_%s_%s' "$(registered_as EffectFamily)" "$(registered_as Vendor)" \
    "$(registered_as Symbol)" | base64 -w0 | sed 's/=/\\=/g')"
cat >>"$config/pluginsettings.cfg" <<CFG
[pluginsettings/$velour_id/private/UserPresets/Every Control]
Parameters=Free_Wheeling="0" Enabled="1" Cutoff="300" Resonance="0.15" Attack="0.4" Threshold="-50" Output_Level="-6" Bypass="0" 12bit="0" Mono_Sum="1" Saturation="0" Noise="0"
[pluginsettings/$velour_id/private/UserPresets/Bypassed]
Parameters=Free_Wheeling="0" Enabled="1" Cutoff="500" Resonance="0.032" Attack="1" Threshold="-35" Output_Level="0" Bypass="1" 12bit="1" Mono_Sum="0" Saturation="1" Noise="1"
CFG

rm -f /tmp/audacity_script_pipe.*."$(id -u)"
start_audacity
# A command that arrives before the project window is up is dropped unanswered.
for _ in $(seq 1200); do [ -n "$(xdotool search --onlyvisible --name '^Audacity$' 2>/dev/null)" ] && break; sleep 0.1; done
project_window=$(xdotool search --onlyvisible --name '^Audacity$' | head -1)   # titled by its project later

pipe() { python3 "$here/audacity_pipe.py" "$@" >"$work/pipe.txt" 2>&1 || { tail -20 "$work/pipe.txt"; return 1; }; }
check "Audacity answers on its script pipe" pipe "GetInfo: Type=Commands Format=Brief"

# --- Processing: the same bits as velour-render (which plays no pre-roll here, as
# Audacity plays none).
cd "$work" || exit 1
host_test_input input.wav
applied_equals_render()   # applied_equals_render NAME EFFECT_COMMAND RENDER_OPTIONS...
{
    local name="$1" command="$2"
    shift 2
    pipe "SelectAll:" "RemoveTracks:" "Import2: Filename=\"$work/input.wav\"" "SelectAll:" "$command" \
        "Export2: Filename=\"$work/audacity-$name.wav\" NumChannels=2" || return 1
    "$render" input.wav "render-$name.wav" --preroll 0 "$@" || return 1
    same_float_samples "audacity-$name.wav" "render-$name.wav"
}
check "Velour at its defaults in Audacity equals velour-render, bit for bit" applied_equals_render defaults "Velour:"
check "a user preset with each of the ten parameters set equals velour-render --set, bit for bit" \
    applied_equals_render every-control 'Velour: Use_Preset="User Preset:Every Control"' \
    --set cutoff=300 --set resonance=0.15 --set envelopeAmount=0.4 --set threshold=-50 --set outputLevel=-6 \
    --set bit12=0 --set monoSum=1 --set saturation=0 --set noise=0
check "a user preset with the bypass on equals velour-render --set bypass=1" \
    applied_equals_render bypassed 'Velour: Use_Preset="User Preset:Bypassed"' --set bypass=1
while IFS= read -r preset; do
    check "factory preset '$preset' in Audacity equals velour-render --preset" applied_equals_render \
        "preset-${preset// /-}" "Velour: Use_Preset=\"Factory Preset:$preset\"" --preset "$preset"
done < <("$render" --list-presets | sed 's/  .*//')

# --- Velour's effect dialog: the Effect menu (its place in the window is Audacity's
# own layout), its last entry "Velour...".
velour_dialog() { [ -n "$(xdotool search --onlyvisible --name '^Velour$' 2>/dev/null)" ]; }
open_velour_dialog()
{
    local window X Y WIDTH HEIGHT SCREEN menu
    eval "$(xdotool getwindowgeometry --shell "$project_window")"
    visible_windows >"$work/windows-before.txt"
    click_until $((X + 418)) $((Y + 11)) windows_since "$work/windows-before.txt" \
        || { echo "  the Effect menu did not open"; return 1; }
    menu=$(new_window_since "$work/windows-before.txt")
    import -window root "$artefacts/audacity-effect-menu.png"
    eval "$(xdotool getwindowgeometry --shell "$menu")"
    xdotool mousemove $((X + 60)) $((Y + HEIGHT - 14)) click 1   # the menu's last entry
    wait_until velour_dialog || { echo "  no Velour dialog"; return 1; }
    window=$(xdotool search --onlyvisible --name '^Velour$' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "  the dialog: ${WIDTH}x${HEIGHT}"
    # The panel paints once its editor is up; the limit is only reached on a fault.
    panel_painted() { import -window "$window" "$artefacts/audacity-velour-dialog.png" \
        && [ "$(convert "$artefacts/audacity-velour-dialog.png" -format '%[fx:standard_deviation > 0.1]' info:)" = 1 ]; }
    wait_until panel_painted
}
check "Velour's effect dialog opens from Audacity's Effect menu" open_velour_dialog

summary
