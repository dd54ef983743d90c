#!/usr/bin/env bash
# Hosts the built Velour.lv2 in jalv on a private JACK dummy server: the plugin
# must instantiate and register its audio ports, and load every factory preset.
# Then the sound, a steady tone played through it by jack-play and recorded by
# jack-record, against velour-render's (JACK's timing decides where a recording
# starts, so the steady level is compared, to a fifth of a dB): values given with
# -c, a value changed on jalv's console, and a session saved by the 1.0.1 LV2 (state
# only). jalv 1.6.6's console command `preset URI` hands the plugin an empty state for
# every Velour preset URI (the retrieve finds no property), so the loop above shows
# only that each loads without a fault; lv2file's test restores the presets' sound. Everything started here is stopped here,
# by process id.
#
# usage: lv2_jalv_test.sh LV2_BUNDLE URI FACTORY_JSON VELOUR_RENDER OLD_STATE_FOLDER
set -u
bundle="$1"
uri="$2"
presets_table="$3"
render=$(realpath "$4")
old_states=$(realpath "$5")
private_folders=(/dev/shm)
source "$(dirname "$0")/../support/private_folders.sh"

work=$(mktemp -d)
server="velour-lv2-$$"
export JACK_DEFAULT_SERVER="$server"
export JACK_NO_AUDIO_RESERVATION=1
# The bundle, and the LV2 core bundles under /usr/lib/lv2 that define the plugin classes.
export LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
jackd_pid=""
jalv_pid=""
player_pid=""

cleanup()
{
    # jalv first: a JACK server stopped while a client is still attached waits for
    # it and then leaves without deregistering.
    [ -n "$player_pid" ] && { kill "$player_pid" 2>/dev/null; wait "$player_pid" 2>/dev/null; }
    [ -n "$jalv_pid" ] && { kill "$jalv_pid" 2>/dev/null; wait "$jalv_pid" 2>/dev/null; }
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../support/checks.sh"
source "$(dirname "$0")/../support/jack.sh"
show_failure_logs() { echo "--- jalv output"; cat "$work/jalv.log" 2>/dev/null; }

# What hosts read from the bundle: the URI, two audio inputs and outputs, the ten parameters.
info=$(lv2info "$uri" 2>&1) || die "lv2info does not know $uri: $info"
audio_ports=$(grep -c 'lv2core#AudioPort' <<<"$info")
[ "$audio_ports" -eq 4 ] || die "expected four audio ports, lv2info shows $audio_ports"
# The ten parameters are the control ports after the nine of every earlier Velour LV2.
labels=$(sed -n 's/^[[:space:]]*Name:[[:space:]]*//p' <<<"$(sed -n '/^\tPort 9:/,$p' <<<"$info")" | paste -sd '|')
expected="Cutoff|Resonance|Attack|Threshold|Output Level|Bypass|12bit|Mono Sum|Saturation|Noise"
[ "$labels" = "$expected" ] || die "parameters declared as '$labels', expected '$expected'"
grep -q 'Class: *Lowpass Filter Plugin' <<<"$info" || die "not declared a low-pass filter: $(grep Class: <<<"$info" | head -1)"

# Every factory preset, listed by name.
names=$(python3 -c 'import json,sys; [print(p["name"]) for p in json.load(open(sys.argv[1]))["presets"]]' "$presets_table")
listed=$(sed -n '/^\tPresets:/,/^\t[A-Z]/p' <<<"$info" | sed 's/^[[:space:]]*//' | sed 's/^Presets: *//')
while read -r name; do
    grep -qxF "$name" <<<"$listed" || die "lv2info does not list the preset '$name'"
done <<<"$names"
echo "lv2info lists $(grep -c . <<<"$names") factory presets"

start_jack_dummy "$work/jackd.log" || die "JACK dummy server did not start"

# jalv leaves as soon as its standard input closes: feed it from a pipe that
# this script holds open for as long as it runs.
mkfifo "$work/stdin"
exec 3<>"$work/stdin"
stdbuf -oL jalv -n velour_lv2 "$uri" <"$work/stdin" >"$work/jalv.log" 2>&1 &
jalv_pid=$!

ports=""
for _ in $(seq 100); do
    ports=$(timeout 10 jack_lsp 2>/dev/null | grep '^velour_lv2:' || true)
    [ "$(wc -l <<<"$ports")" -ge 4 ] && break
    sleep 0.1
done
echo "$ports"
[ "$(grep -c . <<<"$ports")" -ge 4 ] || die "jalv did not register the plugin's four audio ports"
kill -0 "$jalv_pid" 2>/dev/null || die "jalv exited"
echo "jalv hosts $uri with its ports"

# jalv loads each preset through the plugin's state interface.
while read -r name; do
    slug=$(tr 'A-Z' 'a-z' <<<"$name" | sed 's/[^a-z0-9]\{1,\}/-/g; s/^-//; s/-$//')
    echo "preset $uri:preset:$slug" >&3
done <<<"$names"
echo "presets" >&3
# jalv answers "presets" with the bank, one "URI (Label)" line each, once every
# preset before it is loaded; only a fault takes 30 s.
listed() { [ "$(grep -c ':preset:.* (.*)$' "$work/jalv.log")" -ge "$(grep -c . <<<"$names")" ]; }
for _ in $(seq 300); do listed && break; kill -0 "$jalv_pid" 2>/dev/null || break; sleep 0.1; done
listed || die "jalv did not list the bank after loading it"
kill -0 "$jalv_pid" 2>/dev/null || die "jalv exited while loading the presets"
grep -qi "error\|fail\|unknown" "$work/jalv.log" && die "jalv reported a problem loading the presets"
echo "jalv loaded every factory preset"

# The sound. One jalv at a time, started with the given options, the tone played into
# it; each recording's steady level against velour-render's with the same settings.
stop_jalv()
{
    [ -n "$player_pid" ] && { kill "$player_pid" 2>/dev/null; wait "$player_pid" 2>/dev/null; player_pid=""; }
    kill "$jalv_pid" 2>/dev/null; wait "$jalv_pid" 2>/dev/null; jalv_pid=""
}
stop_jalv
exec 3>&-
# Long enough for two recordings of one jalv and the waits around them.
sox -n -r 48000 -c 2 -b 32 -e floating-point "$work/tone.wav" synth 20 sine 400 gain -6 2>/dev/null

start_jalv()   # start_jalv NAME JALV_OPTIONS...
{
    local name="$1"; shift
    rm -f "$work/stdin"; mkfifo "$work/stdin"
    exec 3<>"$work/stdin"
    stdbuf -oL jalv -n "$name" "$@" "$uri" <"$work/stdin" >"$work/jalv-$name.log" 2>&1 &
    jalv_pid=$!
    local _
    for _ in $(seq 100); do
        [ "$(timeout 10 jack_lsp 2>/dev/null | grep -c "^$name:audio_")" -ge 4 ] && break
        kill -0 "$jalv_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ "$(timeout 10 jack_lsp 2>/dev/null | grep -c "^$name:audio_")" -ge 4 ] \
        || { cat "$work/jalv-$name.log"; die "jalv $* did not start"; }
    JACK_PLAY_CONNECT_TO="$name:audio_in_%d" jack-play "$work/tone.wav" >"$work/play-$name.log" 2>&1 &
    player_pid=$!
}

# The level from the third second on: the tone reaches a recording a moment after it
# starts (later on a busy machine), and the envelope it fires then has long ended.
steady_level() { sox "$1" -n trim 2 2 stats 2>&1 | awk '/RMS lev dB/ { print $4 }'; }

recorded_level()   # recorded_level NAME: the jalv's output, four seconds of it
{
    timeout 30 jack-record -p "$1:audio_out_%d" -t 4 "$work/recorded-$1.wav" >"$work/record-$1.log" 2>&1 \
        || { cat "$work/record-$1.log"; die "jack-record could not record $1"; }
    steady_level "$work/recorded-$1.wav"
}

rendered_level()   # rendered_level VELOUR_RENDER_OPTIONS...
{
    "$render" "$work/tone.wav" "$work/rendered.wav" "$@" >/dev/null || die "velour-render $*"
    steady_level "$work/rendered.wav"
}

# Within a fifth of a dB: a busy machine makes the dummy server miss a period now and
# then, and the click it leaves lifts a recording's level by a few hundredths; the
# settings compared are a decibel and more apart (checked below).
expect_level()   # expect_level WHAT HEARD EXPECTED
{
    awk -v a="$2" -v b="$3" 'BEGIN { d = a - b; exit !(d < 0.2 && d > -0.2) }' \
        || die "$1: $2 dB in jalv, velour-render gives $3 dB"
    echo "$1: $2 dB, as velour-render"
}

defaults=$(rendered_level)
open_top=$(rendered_level --set cutoff=20000 --set envelopeAmount=0)
closed=$(rendered_level --set cutoff=300 --set envelopeAmount=0)
saved=$(rendered_level --set cutoff=300 --set resonance=0.15 --set threshold=-50 --set outputLevel=-6 \
    --set saturation=0 --set bit12=0)
# The settings must be heard apart, or the checks below show nothing.
awk -v a="$open_top" -v b="$closed" -v c="$saved" -v d="$defaults" \
    'BEGIN { exit !((a - b > 3 || b - a > 3) && (c - d > 1 || d - c > 1)) }' \
    || die "the tone does not tell the settings apart ($open_top, $closed, $saved, $defaults dB)"

start_jalv velour_c -c cutoff=20000 -c envelopeAmount=0
expect_level "jalv -c cutoff=20000 -c envelopeAmount=0" "$(recorded_level velour_c)" "$open_top"
echo "cutoff = 300" >&3
wait_for_echo() { grep -q "cutoff = 300" "$work/jalv-velour_c.log"; }
wait_until wait_for_echo || fail "jalv took 'cutoff = 300' from its console"
expect_level "then 'cutoff = 300' on jalv's console" "$(recorded_level velour_c)" "$closed"
stop_jalv

start_jalv velour_session -l "$old_states/session-1.0.1"
expect_level "a session saved by 1.0.1 (jalv -l)" "$(recorded_level velour_session)" "$saved"
stop_jalv
summary
