#!/usr/bin/env bash
# `make test`: every stage in turn, then a table of each one's wall time (also on failure).
# usage: run_test_stages.sh BUILD_DIR   (MAKE names the make to run the stages with)
set -uo pipefail
build=$1
make_=${MAKE:-make}

# The stages in the order they run. "Built early" is the tree a stage needs, built at the
# lowest priority while the stage before it runs (its checks wait on servers, windows and
# clocks much of the time): the stage then finds it built, and its own build only confirms
# that. Not the address-sanitizer tree beside the main tests: their apps and servers start
# on clocks that a busy machine stretches. The two cross trees are built one after the
# other and then checked side by side (cross-checks): the Windows checks wait on windows
# and on Wine much of the time, the arm64 ones keep the cores busy.
#
#   stage               built early
stages=(
    "deps               -"
    "build-and-installs -"
    "test-format        -"
    "test-main          -"
    "test-asan          -"
    "test-tsan          tsan-tree"
    "test-package       -"
    "arm64              arm64"
    "win64-for-test     -"
    "cross-checks       -"
)

times=$build/stage-times.txt
mkdir -p "$build"
: >"$times"

stage_of() { echo "${1%% *}"; }
early_of() { local rest=${1#* }; rest=${rest// /}; [ "$rest" = - ] || echo "$rest"; }

status=0
background=""
for i in "${!stages[@]}"; do
    stage=$(stage_of "${stages[i]}")
    start=$(date +%s)
    if [ -n "$background" ]; then
        wait "$background" || tail -n 40 "$build/prepared-$stage.log"
        background=""
    fi
    if [ $((i + 1)) -lt ${#stages[@]} ]; then
        next=$(stage_of "${stages[i + 1]}")
        early=$(early_of "${stages[i + 1]}")
        if [ -n "$early" ]; then
            nice -n 19 $make_ --no-print-directory "$early" >"$build/prepared-$next.log" 2>&1 </dev/null &
            background=$!
        fi
    fi
    $make_ --no-print-directory "$stage" || status=$?
    echo "$stage $(($(date +%s) - start))" >>"$times"
    [ $status -eq 0 ] || break
done
[ -z "$background" ] || wait "$background"

early_stages=""
for row in "${stages[@]}"; do
    [ -z "$(early_of "$row")" ] || early_stages+=" $(stage_of "$row")"
done
echo
echo "stage                 wall time"
awk -v early_stages="$early_stages" '
    BEGIN { n = split(early_stages, names, " "); for (i = 1; i <= n; i++) early[names[i]] = 1 }
    { total += $2; printf "%-20s %6d:%02d%s\n", $1, $2 / 60, $2 % 60, ($1 in early) ? "  (tree built during the stage before)" : "" }
    END { printf "%-20s %6d:%02d\n", "total", total / 60, total % 60 }' "$times"
if [ $status -eq 0 ]; then echo "make test: every stage passed"; else echo "make test: FAILED"; fi
exit $status
