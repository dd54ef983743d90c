# Sourced by the scripts that show windows: `start_xvfb` starts an X server on a
# display nobody holds, exports DISPLAY and waits until it answers; the server's
# process id is in `xvfb_pid` for the caller's cleanup. Returns non-zero when it
# never answers (the log is in $1, when given). The screen is 1280 x 1024 unless
# `xvfb_screen` says otherwise (WIDTHxHEIGHT). For the pointer and keys on it:
# `try_until` and `click_until`, and `visible_windows` with `windows_since` to see a
# menu or dialog appear.
#
# Tests run side by side, so a display that looks free may be taken a moment later:
# the server itself says when it listens (-displayfd), and a server that finds its
# display taken exits, and the next number is tried. Numbers start high: the
# framework opens display :0 when DISPLAY is unset, and a test without windows
# must never reach another test's server.
start_xvfb()   # start_xvfb [LOG]
{
    local log="${1:-/dev/null}" number=$(( 90 + $$ % 150 )) listening _
    listening=$(mktemp)
    for _ in $(seq 20); do
        while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
            number=$(( number + 1 ))
        done
        : >"$listening"
        Xvfb ":$number" -displayfd 3 -screen 0 "${xvfb_screen:-1280x1024}x24" -nolisten tcp \
            3>"$listening" >>"$log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 100); do
            [ -s "$listening" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -s "$listening" ]; then
            rm -f "$listening"
            export DISPLAY=":$number"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
        number=$(( number + 1 ))
    done
    rm -f "$listening"
    return 1
}

# try_until ACTION COMMAND...: runs ACTION (a function, given the try's number) until
# COMMAND holds, three tries at most, five seconds each. A menu bar takes no click until
# its window has input, a popup menu ignores a click in its first quarter second, and a
# key that comes before its menu has opened is lost: what came too early is done again.
try_until()
{
    local action="$1" try _; shift
    for try in 1 2 3; do
        "$action" "$try"
        for _ in $(seq 50); do "$@" 2>/dev/null && return 0; sleep 0.1; done
    done
    return 1
}

# click_until X Y COMMAND...: clicks at X,Y until COMMAND holds, as try_until does.
click_until()
{
    local x="$1" y="$2"; shift 2
    click_point() { xdotool mousemove "$x" "$y" click 1; }
    try_until click_point "$@"
}

# visible_windows: the ids of the visible windows, one a line, sorted (a menu is one).
visible_windows() { xdotool search --onlyvisible --name '.*' 2>/dev/null | sort; }
# new_window_since FILE: the first visible window that FILE, a listing visible_windows
# made, does not hold; windows_since FILE: true once there is one.
new_window_since() { comm -13 "$1" <(visible_windows) | head -1; }
windows_since() { [ -n "$(new_window_since "$1")" ]; }
