# The test scripts' way of counting: `check WHAT COMMAND...` runs a check and counts
# a failure instead of stopping; `quiet COMMAND...` shows a command's output only
# when it fails. Sourced after `work` (a scratch folder) is set.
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
