#!/usr/bin/env bash
# The arm64 build under emulation: the JUCE-free tests (bit-identity of the
# chain included), the processor tests, the VST3 host test on the arm64 bundle,
# and the arm64 renderer against the x86-64 one on the same inputs and settings,
# bit for bit. arm64 programs start through qemu-user ("-L /": Debian's arm64
# libraries); there is no binfmt registration to start them directly.
#
# usage: arm64_test.sh ARM64_BUILD X86_64_BUILD
set -u
arm=$(realpath "$1")
x86=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
emulate=(qemu-aarch64 -L /)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { local what="$1"; shift; if "$@"; then echo "ok:   $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi; }
quiet() { "$@" >"$work/out.txt" 2>&1 || { tail -30 "$work/out.txt"; return 1; }; }

check "velour_dsp_tests on arm64" quiet "${emulate[@]}" "$arm/tests/core/velour_dsp_tests" --gtest_brief=1
check "vtk_update_tests on arm64" quiet "${emulate[@]}" "$arm/tests/core/vtk_update_tests" --gtest_brief=1
check "velour_plugin_tests on arm64" quiet "${emulate[@]}" "$arm/tests/velour_plugin_tests" --gtest_brief=1
check "processBlock allocates nothing on arm64" quiet "${emulate[@]}" "$arm/tests/velour_realtime_test" --gtest_brief=1
# The update-stall case needs a test build's site setting; this tree is a release build.
check "the VST3 host test on the arm64 bundle" quiet "${emulate[@]}" "$arm/tests/velour_vst3_host_test" \
    "$arm/Velour_artefacts/Release/VST3/Velour.vst3" "$root/tests/fixtures/state" \
    "$arm/Velour_artefacts/presets/VST3" --gtest_filter='-*UpdateServerStalls*' --gtest_brief=1

# The renderer: the same bits on both machines, over the switch settings that
# matter, mono and stereo, several rates and block sizes.
cd "$work" || exit 1
sox -n -r 48000 -c 2 -b 24 stereo48.wav synth 1.5 sine 110 sine 2500 tremolo 4 90 gain -3 2>/dev/null
sox -n -r 44100 -c 1 -b 16 mono44.wav synth 1.5 square 80 gain -6 2>/dev/null
sox -n -r 96000 -c 2 -b 32 -e floating-point stereo96.wav synth 1 whitenoise gain -12 2>/dev/null
# Each case: a preset (or none) | further options.
cases=(
    "Drum Pump|"
    "Clean Low-Pass|"
    "Lo-Fi Sampler|--block 1"
    "Resonant Sweep|--block 333"
    "Mono Bass|--block 4096"
    "|--set saturation=1 --set bit12=1 --set noise=1 --set cutoff=900 --set resonance=0.2"
    "|--set bypass=1"
)
for input in stereo48.wav mono44.wav stereo96.wav; do
    for case in "${cases[@]}"; do
        preset="${case%%|*}"
        read -r -a args <<<"${case#*|}"
        [ -n "$preset" ] && args=(--preset "$preset" "${args[@]}")
        rm -f x86.wav arm.wav
        "$x86/tools/velour-render" "$input" x86.wav "${args[@]}" 2>/dev/null
        "${emulate[@]}" "$arm/tools/velour-render" "$input" arm.wav "${args[@]}" 2>/dev/null
        check "arm64 render equals x86-64: $input ${preset:+$preset }${case#*|}" cmp -s x86.wav arm.wav
    done
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
