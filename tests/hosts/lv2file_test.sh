#!/usr/bin/env bash
# Velour's LV2 in lv2file, Debian's command-line LV2 host, which offers a plugin no
# options and no bound on its runs: Velour makes its own maximum block length and is
# given longer runs in pieces. What lv2file writes equals velour-render's output bit
# for bit, at the defaults and with a factory preset (lv2file restores it through
# Velour's saved state), whatever block size lv2file works in.
#
# usage: lv2file_test.sh LV2_BUNDLE VELOUR_RENDER
set -u
bundle=$(realpath "$1")
render=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
uri=https://velour.example/plugins/velour

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/../support/checks.sh"
source "$here/../support/host_renders.sh"

# Only this build's Velour on the plugin path.
export HOME="$work/home"
export LV2_PATH="$work/lv2"
mkdir -p "$HOME" "$LV2_PATH"
ln -s "$bundle" "$LV2_PATH/Velour.lv2"
cd "$work" || exit 1

host_test_input input.wav

lv2file_equals_render()   # lv2file_equals_render NAME LV2FILE_OPTIONS... -- RENDER_OPTIONS...
{
    local name="$1"; shift
    local options=()
    while [ "$1" != "--" ]; do options+=("$1"); shift; done
    shift
    timeout 60 lv2file "${options[@]}" --ignore-clipping -i input.wav -o "lv2file-$name.wav" "$uri" \
        >"lv2file-$name.log" 2>&1 || { tail -5 "lv2file-$name.log"; return 1; }
    "$render" input.wav "render-$name.wav" --preroll 0 "$@" || return 1
    same_float_samples "lv2file-$name.wav" "render-$name.wav"
}

listed() { lv2file -l 2>&1 | grep -q "$uri"; }
check "lv2file lists Velour" listed
check "Velour at its defaults in lv2file equals velour-render, bit for bit" lv2file_equals_render defaults --
check "...in blocks of 100000 frames (each run cut into pieces)" lv2file_equals_render long-blocks -b 100000 --
check "...in blocks of 1 frame" lv2file_equals_render short-blocks -b 1 --
check "Drum Pump, restored from Velour's state, equals velour-render --preset" \
    lv2file_equals_render drum-pump -P "Drum Pump" -- --preset "Drum Pump"
check "Lo-Fi Sampler likewise" lv2file_equals_render lo-fi-sampler -P "Lo-Fi Sampler" -- --preset "Lo-Fi Sampler"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
