#!/usr/bin/env bash
# Takes the README's pictures from the real application: a private HOME, a display
# of its own, ALSA's null device for audio, the input unmuted so that no notice
# covers the panel. The panel alone, and the window with its "Presets" menu open.
#
#     tools/make_screenshot.sh [APP] [OUT] [MENU_OUT]
#
# APP defaults to the built standalone program, OUT to docs/velour-panel.png,
# MENU_OUT to docs/velour-presets-menu.png.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
app=$(realpath "${1:-$root/build/Velour_artefacts/Release/Standalone/Velour}")
out=$(realpath -m "${2:-$root/docs/velour-panel.png}")
menu_out=$(realpath -m "${3:-$root/docs/velour-presets-menu.png}")

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.config/Velour"
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<PROPERTIES>' \
    '  <VALUE name="shouldMuteInput" val="0"/>' '</PROPERTIES>' >"$HOME/.config/Velour/Velour.settings"
export ALSA_CONFIG_PATH="$work/alsa.conf"
echo 'pcm.!default { type null hint { show on description "Discards all samples" } }' >"$ALSA_CONFIG_PATH"
export JACK_DEFAULT_SERVER="velour-screenshot-$$"

source "$root/tests/support/xvfb.sh"
start_xvfb || { echo "Xvfb did not start" >&2; exit 1; }
pids+=("$xvfb_pid")

"$app" >"$work/app.log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Velour$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { cat "$work/app.log"; echo "the app showed no window" >&2; exit 1; }
sleep 1.5 # the meter and readouts settle
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "wrote $out"

# The menu is a window of its own: the picture is the screen around both.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 70)) $((Y + 10)) click 1
for _ in $(seq 50); do
    [ -n "$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null)" ] && break
    sleep 0.1
done
sleep 0.3
import -window root -crop "${WIDTH}x$((HEIGHT + 260))+$X+$Y" +repage "$menu_out"
echo "wrote $menu_out"
