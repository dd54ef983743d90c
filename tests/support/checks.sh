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
