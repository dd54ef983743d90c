#!/usr/bin/env bash
# The arm64 build under emulation: the JUCE-free tests (bit-identity of the
# chain included), the processor tests, the VST3 host test on the arm64 bundle, the
# CLAP host test on the arm64 Velour.clap, and the arm64 renderer against the x86-64
# one on the same inputs and settings, bit for bit. arm64 programs start through qemu-user ("-L /": Debian's arm64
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
source "$root/tests/support/checks.sh"
export VELOUR_ARTEFACTS="$arm/test-artefacts"   # the editor tests' snapshots

# Side by side: emulation keeps a core busy per program. The chain tests, the longest
# by far (the maths against MPFR), in as many parts as cores, by the framework's own
# sharding; each part is a check of its own.
shards=$(nproc)
for shard in $(seq 0 $((shards - 1))); do
    started "velour_dsp_tests on arm64, part $((shard + 1)) of $shards" \
        env GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" "${emulate[@]}" "$arm/tests/core/velour_dsp_tests" --gtest_brief=1
done
started "vtk_update_tests on arm64" "${emulate[@]}" "$arm/tests/core/vtk_update_tests" --gtest_brief=1
started "velour_plugin_tests on arm64" "${emulate[@]}" "$arm/tests/velour_plugin_tests" --gtest_brief=1
started "processBlock allocates nothing on arm64" "${emulate[@]}" "$arm/tests/velour_realtime_test" --gtest_brief=1
# The update-stall case needs a test build's site setting; this tree is a release build.
started "the VST3 host test on the arm64 bundle" "${emulate[@]}" "$arm/tests/velour_vst3_host_test" \
    "$arm/Velour_artefacts/Release/VST3/Velour.vst3" "$root/tests/fixtures/state" \
    "$arm/Velour_artefacts/presets/VST3" --gtest_filter='-*UpdateServerStalls*' --gtest_brief=1
# The panel part puts the panel into an X11 window of its own server.
started "the CLAP host test on the arm64 binary" "$root/tests/support/with_xvfb.sh" "${emulate[@]}" \
    "$arm/tests/velour_clap_host_test" "$arm/Velour_artefacts/Release/CLAP/Velour.clap" "$root/tests/fixtures/state" \
    --gtest_brief=1
finished

# The renderer: the same bits on both machines, over the switch settings that
# matter, mono and stereo, several rates and block sizes.
cd "$work" || exit 1
source "$root/tests/render/stock_renders.sh"
same_bits() { check "arm64 render equals x86-64: $1" cmp -s "$2" "$3"; }
render_stock_pairs same_bits "$x86/tools/velour-render" -- "${emulate[@]}" "$arm/tools/velour-render"

summary
