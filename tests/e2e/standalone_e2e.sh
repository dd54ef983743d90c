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

source "$(dirname "$0")/e2e_lib.sh"

tone_gain()   # tone_gain FREQ: the app's gain in dB for a -12 dBFS sine
{
    "$helper" tone "$1" -12 1.5
}

start_services

# --- First start: no settings file at all.
start_app
# The editor at 80 %, under the "Audio" menu bar (24) and the muted-input notice (30).
check "first start shows the muted-input notice above the editor" wait_until window_is 736x391
wait_until painted
screenshot standalone-first-start.png
quit_app; status=$?
check "first start quits cleanly on SIGTERM" [ "$status" -eq 0 ]
check "first start keeps the input muted" [ "$(value_of shouldMuteInput)" = "1" ]
check "first start saves the default cutoff" [ "$(saved_param cutoff)" = "500.0" ]

# --- A prepared HOME: JACK device, input unmuted, a saved state with a low cutoff.
state=$("$helper" state cutoff=300 envelopeAmount=0 noise=0 saturation=0 bit12=0)
write_jack_settings "$state"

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
check "with the input unmuted the notice is gone" wait_until window_is 736x361
screenshot standalone-playing.png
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
eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
check "the Audio menu opens" click_until $((X + 20)) $((Y + 10)) window_shown menu
screenshot standalone-audio-menu.png
check "the Audio menu opens the settings dialog" click_until $((X + 60)) $((Y + 34)) window_shown 'Audio/MIDI Settings'
screenshot standalone-settings-dialog.png
quit_app; status=$?
check "quits with the dialog open" [ "$status" -eq 0 ]
check "the state is saved on that quit" [ "$(saved_param cutoff)" = "300.0" ]

# --- Quit while the update check waits on a site that has gone quiet: the app
# must not wait for the server, and it still saves.
feed_log="$work/feed-requests.log"
: >"$feed_log"
coproc FEED { exec python3 "$(dirname "$0")/stalling_feed_server.py" "$feed_log"; }
pids+=($FEED_PID)
read -r feed_port <&"${FEED[0]}"
state=$("$helper" state cutoff=700)
write_jack_settings "$state"
export VELOUR_TEST_SITE_BASE="http://127.0.0.1:$feed_port"
start_app
unset VELOUR_TEST_SITE_BASE
check "the app asks the quiet site for the feed" wait_until grep -q '^/feeds/velour/versions.json$' "$feed_log"
sleep 0.5   # a moment into the stall, which never ends by itself
started=$(date +%s.%N)
quit_app; status=$?
took=$(calc "$(date +%s.%N) - $started")
echo "quit during the stalled transfer took $took s"
check "quits cleanly during a stalled update transfer" [ "$status" -eq 0 ]
# Without the cancel, the app would wait 12 s for the worker; a cancelled transfer
# ends in milliseconds, so 6 s is far from both on a loaded machine.
check "and at once" within "$took" 0 6
check "the state is saved on that quit" [ "$(saved_param cutoff)" = "700.0" ]

summary
