#!/bin/bash
# The programs on an x86-64 processor with no AVX2 (the x86-64 baseline, here qemu's
# Westmere model): the wide build's test program says so and lists and runs nothing,
# before any of its wide instructions, so that test discovery and `make test` pass on
# such a machine; the renderer puts its baseline build in use there and renders every
# stock case byte for byte as the AVX2 processor's build does.
#
# usage: baseline_processor_test.sh WIDE_DSP_TESTS VELOUR_RENDER WORK_DIR
set -u
here=$(dirname "$(realpath "$0")")
wide_tests=$(realpath "$1")
render=$(realpath "$2")
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
source "$here/../support/checks.sh"

baseline=(qemu-x86_64 -cpu Westmere)
skip_message="This processor has no AVX2: the wide build's tests are not run."

# The model really lacks AVX2: the wide build's own code would stop on its first instruction.
"${baseline[@]}" /bin/true || die "qemu-x86_64 does not run here"

for arguments in "--gtest_list_tests" ""; do
    "${baseline[@]}" "$wide_tests" $arguments >out.txt 2>err.txt
    rc=$?
    [ $rc -eq 0 ] && [ ! -s out.txt ] && grep -qxF "$skip_message" err.txt \
        && pass "the wide build's tests ${arguments:-run} on the baseline: told, nothing listed or run, exit 0" \
        || fail "the wide build's tests ${arguments:-run} on the baseline: exit $rc, $(head -c 300 out.txt err.txt)"
done

"${baseline[@]}" "$render" --help | grep -q "runs its baseline build" \
    && pass "the renderer runs its baseline build there" || fail "the renderer does not choose its baseline build there"

# The stock renders, on this processor and on the baseline model, byte for byte.
source "$here/../render/stock_renders.sh"
stock_renders_agree "the baseline renders as this processor does" "$render" -- "${baseline[@]}" "$render"

summary
