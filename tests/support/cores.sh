# Sourced by the scripts that run work side by side: `wait_for_a_free_core PID...`
# returns once fewer of those processes run than there are cores. Only the named
# processes count: the caller may have servers of its own running.
wait_for_a_free_core()   # wait_for_a_free_core PID...
{
    local pid running
    while :; do
        running=0
        for pid in "$@"; do kill -0 "$pid" 2>/dev/null && running=$((running + 1)); done
        [ "$running" -lt "$(nproc)" ] && return 0
        sleep 0.1
    done
}
