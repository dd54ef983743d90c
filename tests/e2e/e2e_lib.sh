# Shared by the end-to-end scripts and the panel benchmark: a private HOME, Xvfb,
# a JACK dummy server and the standalone app. Everything started here is stopped
# on exit, by process id. The caller sets `app` and `helper` before sourcing.

private_folders=(/dev/shm)
source "$(dirname "${BASH_SOURCE[0]}")/../support/private_folders.sh"

work=$(mktemp -d)
export HOME="$work/home"
mkdir -p "$HOME/.config/Velour"
settings="$HOME/.config/Velour/Velour.settings"
export JACK_DEFAULT_SERVER="velour-$(basename "$0" .sh)-$$"
export JACK_NO_AUDIO_RESERVATION=1
unset JACK_PROMISCUOUS_SERVER

source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

# ALSA sees only what the test gives it, never the machine's own set-up.
# use_alsa broken: a default device that is listed but cannot open, as when
#   ALSA's default points to a sound server that is not running;
# use_alsa null: a default device that opens and discards what it is given.
use_alsa()
{
    case "$1" in
        broken) cat >"$work/alsa.conf" <<'ALSA'
pcm.!default { type hw card 31 hint { show on description "Default device that cannot open" } }
ALSA
        ;;
        null) cat >"$work/alsa.conf" <<'ALSA'
pcm.!default { type null hint { show on description "Discards all samples" } }
ALSA
        ;;
    esac
    export ALSA_CONFIG_PATH="$work/alsa.conf"
}
use_alsa broken

pids=()
app_pid=""

cleanup()
{
    # The app first: a JACK server stopped while a client is still attached waits
    # for it and then leaves without deregistering.
    [ -n "$app_pid" ] && { kill -9 "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; }
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/jack.sh"

show_failure_logs()
{
    [ -f "$work/app.log" ] && { echo "--- app output"; tail -20 "$work/app.log"; }
}

value_of()   # value_of KEY: a value from the settings file (an element value as XML text)
{
    python3 - "$settings" "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for v in root.findall("VALUE"):
    if v.get("name") == sys.argv[2]:
        print(v.get("val") if v.get("val") is not None else ET.tostring(v[0], encoding="unicode") if len(v) else "")
        sys.exit(0)
sys.exit(1)
PY
}

saved_param()   # saved_param ID: a parameter's value in the saved processor state
{
    local state
    state=$(value_of filterState) || return 1
    "$helper" read-state "$state" "$1"
}

write_jack_settings()   # write_jack_settings [FILTER_STATE]: JACK device, input unmuted
{
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo '<PROPERTIES>'
        echo '  <VALUE name="audioSetup">'
        echo '    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"'
        echo '                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>'
        echo '  </VALUE>'
        echo '  <VALUE name="shouldMuteInput" val="0"/>'
        [ -n "${1:-}" ] && echo "  <VALUE name=\"filterState\" val=\"$1\"/>"
        echo '</PROPERTIES>'
    } >"$settings"
}

start_services()   # Xvfb and a JACK dummy server at 48 kHz / 256 frames
{
    start_display
    start_jack
}

start_app_without_jack()   # starts the app and waits for its window
{
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 150); do
        [ -n "$(xdotool search --onlyvisible --name '^Velour$' 2>/dev/null)" ] && return 0
        kill -0 "$app_pid" 2>/dev/null || die "the app exited during start-up"
        sleep 0.1
    done
    die "the app did not show its window"
}

start_display()
{
    start_xvfb "$work/xvfb.log" || die "Xvfb did not start"
    pids+=("$xvfb_pid")
}

# The server's ports. A jack_lsp that connects while a client is registering can
# wait for ever (seen once in many runs): each call is bounded, the loops try again.
jack_ports()
{
    timeout 10 jack_lsp 2>/dev/null
}

start_jack()
{
    start_jack_dummy "$work/jackd.log" || die "JACK dummy server did not start"
    pids+=("$jackd_pid")
}

start_app()   # starts the app and waits for its four JACK ports
{
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 300); do
        [ "$(jack_ports | grep -c '^Velour:')" -ge 4 ] && return 0
        kill -0 "$app_pid" 2>/dev/null || die "the app exited during start-up"
        sleep 0.1
    done
    die "the app did not register its JACK ports: $(jack_ports | tr '\n' ' ')"
}

quit_app()   # quit_app: SIGTERM, as a log-out or service manager sends it; returns its exit status
{
    kill -TERM "$app_pid"
    local status=""
    for _ in $(seq 100); do
        if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; status=$?; break; fi
        sleep 0.1
    done
    [ -z "$status" ] && { kill -9 "$app_pid"; app_pid=""; die "the app did not quit on SIGTERM"; }
    app_pid=""
    return "$status"
}

visible_velour_window() { xdotool search --onlyvisible --name '^Velour$' 2>/dev/null | head -1; }
has_velour_window() { [ -n "$(visible_velour_window)" ]; }

main_window()   # the app's visible main window id, once it has one (an X error mid-search is tried again)
{
    wait_until has_velour_window
    visible_velour_window
}

window_size()   # window_size: WIDTHxHEIGHT of the app's main window
{
    eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
    echo "${WIDTH}x${HEIGHT}"
}

window_is()   # window_is WIDTHxHEIGHT
{
    [ "$(window_size)" = "$1" ]
}

window_shown()   # window_shown TITLE: a visible window of that title (a popup menu is "menu")
{
    [ -n "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]
}

painted()   # painted: the main window shows the panel, not an empty surface
{
    import -window "$(main_window)" "$work/painted.png" 2>/dev/null \
        && above "$(convert "$work/painted.png" -format '%[fx:standard_deviation]' info:)" 0.05
}

screenshot()   # screenshot NAME: the whole screen into the artefact folder
{
    import -window root "$artefacts/$1" 2>/dev/null || die "no screenshot $1"
}
