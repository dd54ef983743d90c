#!/usr/bin/env bash
# The checks of the arm64 and Windows trees, side by side, each one's report shown whole
# when both are done. The arm64 ones at the lowest priority: they only keep cores busy,
# while the Windows ones drive windows and dialogs on clocks that a busy machine stretches.
# usage: run_cross_checks.sh ARM64_BUILD WIN64_BUILD X86_64_BUILD WIN64_INSTALLER
set -uo pipefail
arm64_build=$1
win64_build=$2
build=$3
installer=$4
root=$(cd "$(dirname "$0")/.." && pwd)

status=0
nice -n 19 "$root/tests/arm64/arm64_test.sh" "$arm64_build" "$build" >"$build/arm64-checks.log" 2>&1 </dev/null &
arm=$!
"$root/tests/win64/win64_test.sh" "$win64_build" "$build" "$installer" >"$build/win64-checks.log" 2>&1 </dev/null &
win=$!
wait $arm || status=1
echo "== arm64 checks"
cat "$build/arm64-checks.log"
wait $win || status=1
echo "== Windows checks"
cat "$build/win64-checks.log"
exit $status
