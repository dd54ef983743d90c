#!/usr/bin/env bash
# Hosts the built Velour.lv2 in jalv on a private JACK dummy server: the plugin
# must instantiate and register its audio ports, and load every factory preset.
# Everything started here is stopped here, by process id.
set -u
bundle="$1"
uri="$2"
presets_table="$3"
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

cleanup()
{
    # jalv first: a JACK server stopped while a client is still attached waits for
    # it and then leaves without deregistering.
    [ -n "$jalv_pid" ] && { kill "$jalv_pid" 2>/dev/null; wait "$jalv_pid" 2>/dev/null; }
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "FAIL: $*"
    echo "--- jalv output"; cat "$work/jalv.log" 2>/dev/null
    exit 1
}

# What hosts read from the bundle: the URI, two audio inputs and outputs, the ten parameters.
info=$(lv2info "$uri" 2>&1) || fail "lv2info does not know $uri: $info"
audio_ports=$(grep -c 'lv2core#AudioPort' <<<"$info")
[ "$audio_ports" -eq 4 ] || fail "expected four audio ports, lv2info shows $audio_ports"
labels=$(grep -o 'rdfs:label "[^"]*" ;' "$bundle/dsp.ttl" | grep -v '"On"\|"Off"' | sed 's/rdfs:label "\(.*\)" ;/\1/' | paste -sd '|')
expected="Cutoff|Resonance|Attack|Threshold|Output Level|Bypass|12bit|Mono Sum|Saturation|Noise"
[ "$labels" = "$expected" ] || fail "parameters declared as '$labels', expected '$expected'"
grep -q 'Class: *Lowpass Filter Plugin' <<<"$info" || fail "not declared a low-pass filter: $(grep Class: <<<"$info" | head -1)"

# Every factory preset, listed by name.
names=$(python3 -c 'import json,sys; [print(p["name"]) for p in json.load(open(sys.argv[1]))["presets"]]' "$presets_table")
listed=$(sed -n '/^\tPresets:/,/^\t[A-Z]/p' <<<"$info" | sed 's/^[[:space:]]*//' | sed 's/^Presets: *//')
while read -r name; do
    grep -qxF "$name" <<<"$listed" || fail "lv2info does not list the preset '$name'"
done <<<"$names"
echo "lv2info lists $(grep -c . <<<"$names") factory presets"

jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do timeout 10 jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
timeout 10 jack_lsp >/dev/null 2>&1 || { cat "$work/jackd.log"; fail "JACK dummy server did not start"; }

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
[ "$(grep -c . <<<"$ports")" -ge 4 ] || fail "jalv did not register the plugin's four audio ports"
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv exited"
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
listed || fail "jalv did not list the bank after loading it"
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv exited while loading the presets"
grep -qi "error\|fail\|unknown" "$work/jalv.log" && fail "jalv reported a problem loading the presets"
echo "jalv loaded every factory preset"
