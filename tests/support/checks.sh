# The test scripts' way of counting: `check WHAT COMMAND...` runs a check and counts
# a failure instead of stopping; `quiet COMMAND...` shows a command's output only
# when it fails; `wait_until COMMAND...` waits for what a check needs. Sourced after
# `work` (a scratch folder) is set.
failures=0

check()
{
    local what="$1"; shift
    if "$@"; then echo "ok:   $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

quiet()
{
    "$@" >"$work/out.txt" 2>&1 || { tail -40 "$work/out.txt"; return 1; }
}

# wait_until COMMAND...: runs COMMAND until it succeeds, true if it did. A test waits
# on the thing it needs, never for a fixed time; the limit (30 s) is reached only on
# a fault: the slowest start, paint or layout seen under load takes a few seconds.
wait_until()
{
    local _
    for _ in $(seq 300); do "$@" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}

# started WHAT COMMAND...: a check run in the background, as many at once as there
# are cores, its output kept and shown only if it fails; finished: waits for every
# started check and reports each, in the order they were started. For checks that
# share nothing with each other or with what the script does meanwhile.
started_checks=()
started_pids=()

source "$(dirname "${BASH_SOURCE[0]}")/cores.sh"

started()
{
    local what="$1"
    shift
    wait_for_a_free_core "${started_pids[@]}"
    "$@" >"$work/started-${#started_pids[@]}.txt" 2>&1 </dev/null &
    started_pids+=($!)
    started_checks+=("$what")
}

finished()
{
    local i
    for i in "${!started_pids[@]}"; do
        if wait "${started_pids[i]}"; then
            echo "ok:   ${started_checks[i]}"
        else
            tail -40 "$work/started-$i.txt"
            echo "FAIL: ${started_checks[i]}"
            failures=$((failures + 1))
        fi
    done
    started_checks=()
    started_pids=()
}
