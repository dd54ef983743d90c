#!/usr/bin/env bash
# The real standalone app where the audio set-up is not what it expects: ALSA's
# default device cannot open, JACK may or may not run, the saved device may be
# gone, the settings file may be damaged. It must find a device that works, say
# so when it cannot or when it fell back, and never lose what was saved.
set -u
app="$1"
helper="$2"
artefacts="$3"
mkdir -p "$artefacts"

source "$(dirname "$0")/e2e_lib.sh"

log_says()   # log_says TEXT: the app wrote the notice to its log
{
    grep -qF "Velour: $1" "$work/app.log"
}

write_unmuted_settings()   # no device set-up at all, input unmuted
{
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<PROPERTIES>' \
        '  <VALUE name="shouldMuteInput" val="0"/>' '</PROPERTIES>' >"$settings"
}

start_display

# --- (a) ALSA's default cannot open and a JACK server runs: the first start plays
# through JACK with no word from the user.
use_alsa broken
start_jack
write_unmuted_settings
start_app
gain=$("$helper" tone 100 -12 1.5)
echo "through JACK after ALSA failed: 100 Hz $gain dB"
check "a tone passes through JACK" within "$gain" -6 8
check "no notice for a first choice that was never saved" window_is 736x361
quit_app; status=$?
check "quits cleanly" [ "$status" -eq 0 ]

# --- (b) No device opens at all: the window says so, and a quit still saves.
kill "$jackd_pid"; wait "$jackd_pid" 2>/dev/null
rm -f "$settings"
start_app_without_jack
check "the log says no device opened" wait_until log_says "No audio device could be opened"
# Menu bar 24, our notice 30, the muted-input notice 30, the editor 337.
check "the window shows the notice above the muted-input notice" wait_until window_is 736x421
screenshot fallback-no-device.png
quit_app; status=$?
check "quits cleanly with no device" [ "$status" -eq 0 ]
check "and saves the effect state" [ "$(saved_param cutoff)" = "500.0" ]

# --- (c) The saved JACK set-up cannot open, ALSA can: the app plays through ALSA,
# says so, and keeps the saved set-up for when JACK is back.
use_alsa null
state=$("$helper" state cutoff=800)
write_jack_settings "$state"
start_app_without_jack
check "the log names what plays instead" wait_until log_says "Using ALSA: the saved audio device is not available"
check "the window shows the notice" wait_until window_is 736x391
screenshot fallback-to-alsa.png
quit_app; status=$?
check "quits cleanly after the fallback" [ "$status" -eq 0 ]
check "the saved JACK set-up is still saved" grep -q 'deviceType="JACK"' "$settings"
check "the effect state is saved" [ "$(saved_param cutoff)" = "800.0" ]

# --- A settings file the framework's reader would spin on: set aside, defaults,
# a word in the window, and a good file written on quit.
use_alsa broken
start_jack
printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
    '<PROPERTIES><?x?>a<VALUE name="windowX" val="10"/></PROPERTIES>' >"$settings"
cp "$settings" "$work/bad.settings"
start_app
check "the log says the settings were reset" wait_until log_says "The settings file could not be read"
check "the damaged file is kept aside" cmp -s "$work/bad.settings" "$settings.unreadable"
check "the window shows the notice" wait_until window_is 736x421
screenshot settings-reset.png
quit_app; status=$?
check "quits cleanly" [ "$status" -eq 0 ]
check "a readable settings file is written" [ "$(saved_param cutoff)" = "500.0" ]
start_app
check "the next start says nothing of it" wait_until window_is 736x391
quit_app

summary
