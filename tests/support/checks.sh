# The test scripts' one way of counting: `check WHAT COMMAND...` runs a check and counts
# a failure instead of stopping; `pass WHAT` and `fail WHAT` report a check the script
# decided itself, counted the same way; `die WHAT` stops the script at a failure after
# which nothing more can be checked; `summary`, the script's last command, prints the
# count and fails the script if any check failed. `quiet COMMAND...` shows a command's
# output only when it fails; `wait_until COMMAND...` waits for what a check needs.
# For numbers: `calc EXPRESSION` prints a Python expression's value (math's names in
# reach), `above VALUE LIMIT` and `within VALUE LOW HIGH` compare ("-inf" is a number).
# Sourced after `work` (a scratch folder) is set.
failures=0

pass() { echo "ok:   $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

check()
{
    local what="$1"; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# die WHAT: says what failed, then what the script's show_failure_logs prints (where it
# defines one: the logs of the servers and programs it started), and exits with 1.
die()
{
    echo "FAIL: $*"
    if declare -F show_failure_logs >/dev/null; then show_failure_logs; fi
    exit 1
}

summary()
{
    echo "$failures failure(s)"
    [ "$failures" -eq 0 ]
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
            fail "${started_checks[i]}"
        fi
    done
    started_checks=()
    started_pids=()
}

calc() { python3 -c "from math import *; print($1)"; }
above() { python3 -c "import sys; v, l = map(float, sys.argv[1:]); sys.exit(0 if v > l else 1)" "$1" "$2"; }
within() { python3 -c "import sys; v, l, h = map(float, sys.argv[1:]); sys.exit(0 if l <= v <= h else 1)" "$1" "$2" "$3"; }
