#!/usr/bin/env bash
# Velour's LV2 in lv2file, Debian's command-line LV2 host, which offers a plugin no
# options and no bound on its runs: Velour makes its own maximum block length and
# processes longer runs in pieces. What lv2file writes equals velour-render's output
# bit for bit, at the defaults, with values on the control ports (-p), with each
# factory preset (port values and state) and with a user preset saved by the 1.0.1
# LV2 (state only), whatever block size lv2file works in.
#
# usage: lv2file_test.sh LV2_BUNDLE VELOUR_RENDER OLD_PRESET_BUNDLE
set -u
bundle=$(realpath "$1")
render=$(realpath "$2")
old_preset=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
uri=https://velour.example/plugins/velour

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/../support/checks.sh"
source "$here/../support/host_renders.sh"

# Only this build's Velour, and the 1.0.1 preset, on the plugin path.
only_these_bundles "$bundle" "$old_preset"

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
# Every parameter away from its default, through the control ports.
check "control ports (-p) equal velour-render --set, bit for bit" lv2file_equals_render ports \
    -p cutoff:300 -p resonance:0.15 -p envelopeAmount:0.4 -p threshold:-50 -p outputLevel:-6 \
    -p bit12:0 -p monoSum:1 -p saturation:0 -p noise:0 -- \
    --set cutoff=300 --set resonance=0.15 --set envelopeAmount=0.4 --set threshold=-50 --set outputLevel=-6 \
    --set bit12=0 --set monoSum=1 --set saturation=0 --set noise=0
check "...out of range and in pieces: clamped as the processor clamps" lv2file_equals_render clamped -b 100000 \
    -p cutoff:90000 -p resonance:-3 -p outputLevel:40 -- --set cutoff=20000 --set resonance=0.01 --set outputLevel=12
check "...not finite: the parameter's default" lv2file_equals_render not-finite -p cutoff:nan -p outputLevel:inf --
check "the host's bypass (enabled off) passes the input through" lv2file_equals_render host-bypass -p enabled:0 -- --set bypass=1
while IFS= read -r preset; do
    check "factory preset '$preset' equals velour-render --preset" lv2file_equals_render "preset-${preset// /-}" \
        -P "$preset" -- --preset "$preset"
done < <("$render" --list-presets | sed 's/  .*//')
check "a user preset saved by the 1.0.1 LV2 (state only) restores its sound" lv2file_equals_render old-preset \
    -P "Saved By Velour 1.0.1" -- --set cutoff=300 --set resonance=0.15 --set threshold=-50 --set outputLevel=-6 \
    --set saturation=0 --set bit12=0

summary
