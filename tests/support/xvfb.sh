# Sourced by the scripts that show windows: `start_xvfb` starts an X server on a
# display nobody holds, exports DISPLAY and waits until it answers; the server's
# process id is in `xvfb_pid` for the caller's cleanup. Returns non-zero when it
# never answers (the log is in $1, when given). The screen is 1280 x 1024 unless
# `xvfb_screen` says otherwise (WIDTHxHEIGHT).
start_xvfb()   # start_xvfb [LOG]
{
    local log="${1:-/dev/null}" number=$(( 90 + $$ % 150 ))
    while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
        number=$(( number + 1 ))
    done
    export DISPLAY=":$number"
    Xvfb "$DISPLAY" -screen 0 "${xvfb_screen:-1280x1024}x24" -nolisten tcp >"$log" 2>&1 &
    xvfb_pid=$!
    local _
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}
