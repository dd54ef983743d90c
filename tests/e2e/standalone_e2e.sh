#!/usr/bin/env bash
# The real standalone app, end to end: Xvfb for its window, a JACK dummy server for
# its audio, a fresh HOME for its settings. Plays tones through it, quits it the
# way the system does (SIGTERM), and checks what it saved and restores.
# Every process started here is stopped here, by process id.
set -u
app="$1"
helper="$2"
artefacts="$3"
mkdir -p "$artefacts"

work=$(mktemp -d)
export HOME="$work/home"
mkdir -p "$HOME/.config/Velour"
settings="$HOME/.config/Velour/Velour.settings"
export JACK_DEFAULT_SERVER="velour-e2e-$$"
export JACK_NO_AUDIO_RESERVATION=1
display=":$(( 40 + $$ % 50 ))"
export DISPLAY="$display"
unset JACK_PROMISCUOUS_SERVER

pids=()
app_pid=""
failures=0

cleanup()
{
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

check()
{
    local what="$1"; shift
    if "$@"; then echo "ok:   $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

die()
{
    echo "FAIL: $*"
    [ -f "$work/app.log" ] && { echo "--- app output"; tail -20 "$work/app.log"; }
    exit 1
}

value_of()   # value_of KEY: a plain value from the settings file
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

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || die "JACK dummy server did not start"

start_app()
{
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 150); do
        [ "$(jack_lsp 2>/dev/null | grep -c '^Velour:')" -ge 4 ] && return 0
        kill -0 "$app_pid" 2>/dev/null || die "the app exited during start-up"
        sleep 0.1
    done
    die "the app did not register its JACK ports: $(jack_lsp 2>/dev/null | tr '\n' ' ')"
}

quit_app()   # quit_app: SIGTERM, as a log-out or service manager sends it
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

tone_gain()   # tone_gain FREQ: the app's gain in dB for a -12 dBFS sine
{
    "$helper" tone "$1" -12 1.5
}

within()   # within VALUE LOW HIGH
{
    python3 -c "import sys; v,l,h=map(float,sys.argv[1:]); sys.exit(0 if l<=v<=h else 1)" "$1" "$2" "$3"
}

window_size()   # window_size: WIDTHxHEIGHT of the app's main window
{
    local window
    window=$(xdotool search --sync --onlyvisible --name '^Velour$' | head -1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "${WIDTH}x${HEIGHT}"
}

screenshot()
{
    import -window root "$artefacts/$1" 2>/dev/null
}

# --- First start: no settings file at all.
start_app
sleep 1
screenshot standalone-first-start.png
# The editor at 80 %, under the "Audio" menu bar (24) and the muted-input notice (30).
check "first start shows the muted-input notice above the editor" [ "$(window_size)" = "736x391" ]
quit_app; status=$?
check "first start quits cleanly on SIGTERM" [ "$status" -eq 0 ]
check "first start keeps the input muted" [ "$(value_of shouldMuteInput)" = "1" ]
check "first start saves the default cutoff" [ "$(saved_param cutoff)" = "500.0" ]

# --- A prepared HOME: JACK device, input unmuted, a saved state with a low cutoff.
state=$("$helper" state cutoff=300 envelopeAmount=0 noise=0 saturation=0 bit12=0)
cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="$state"/>
</PROPERTIES>
XML

start_app
pass=$(tone_gain 100)
mid=$(tone_gain 1200)
stop=$(tone_gain 5000)
echo "gain for a -12 dBFS tone: 100 Hz $pass dB, 1200 Hz $mid dB, 5000 Hz $stop dB"
# 300 Hz cutoff, Q 0.48: at 100 Hz the shelf and makeup add about 6 dB and the two
# sections take about 2 dB (+3.8 dB); two octaves above the cutoff the four poles
# take about 49 dB (-45 dB; the default 500 Hz would give about -29.5); four
# octaves above, far more.
check "100 Hz passes with the shelf's lift" within "$pass" 2.5 5
check "1200 Hz is cut by the four poles" within "$mid" -50 -40
check "5000 Hz is gone" within "$stop" -400 -70
screenshot standalone-playing.png
check "with the input unmuted the notice is gone" [ "$(window_size)" = "736x361" ]
quit_app; status=$?
check "quits cleanly on SIGTERM" [ "$status" -eq 0 ]
check "saves the state with its cutoff" [ "$(saved_param cutoff)" = "300.0" ]
check "saves the audio set-up" grep -q 'deviceType="JACK"' "$settings"
check "saves the input muting" [ "$(value_of shouldMuteInput)" = "0" ]
check "saves the window position" value_of windowX
check "saves the window position (y)" value_of windowY

# --- Restart: the state comes back (the cut at 1200 Hz is still the 300 Hz filter's).
start_app
again=$(tone_gain 1200)
echo "after restart, 1200 Hz: $again dB"
check "the saved cutoff is restored" within "$again" -50 -40

# --- Quit while the audio settings dialog is open: the dialog closes, the state is saved.
window=$(xdotool search --sync --onlyvisible --name '^Velour$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 20)) $((Y + 10)) click 1
sleep 0.5
screenshot standalone-audio-menu.png
xdotool mousemove $((X + 60)) $((Y + 34)) click 1
sleep 1
dialog=$(xdotool search --onlyvisible --name 'Audio/MIDI Settings' | head -1)
screenshot standalone-settings-dialog.png
check "the Audio menu opens the settings dialog" [ -n "$dialog" ]
quit_app; status=$?
check "quits with the dialog open" [ "$status" -eq 0 ]
check "the state is saved on that quit" [ "$(saved_param cutoff)" = "300.0" ]

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
