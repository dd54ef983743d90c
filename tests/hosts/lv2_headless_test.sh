#!/usr/bin/env bash
# Velour's LV2 in the headless hosts Debian has: ffmpeg's lv2 filter, ecasound, lilv's
# lv2apply and GStreamer's lv2 element. Each runs the plugin with settings away from
# the defaults and writes what velour-render writes with them, bit for bit: each
# gives the plugin runs of its own lengths (ffmpeg its frames, ecasound its buffer,
# lv2apply one frame at a time, GStreamer the parser's buffers), and Velour's sound
# does not depend on them. lv2apply offers no URID map: the plugin runs without one.
# Then the bundle's description against the LV2 vocabulary bundles lv2-dev installs: no error.
#
# usage: lv2_headless_test.sh LV2_BUNDLE VELOUR_RENDER
set -u
bundle=$(realpath "$1")
render=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
uri=https://velour.example/plugins/velour

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/../support/checks.sh"
source "$here/../support/host_renders.sh"

only_these_bundles "$bundle"

host_test_input input.wav
"$render" input.wav expected.wav --preroll 0 --set cutoff=300 --set resonance=0.15 --set envelopeAmount=0.4 \
    --set threshold=-50 --set outputLevel=-6 --set bit12=0 --set noise=0 || die "velour-render gave no render to compare with"

ran() { local log="$1"; shift; timeout 60 "$@" >"$log" 2>&1 || { tail -5 "$log"; return 1; }; }

ffmpeg_run()
{
    ran ffmpeg.log ffmpeg -nostdin -loglevel error -y -i input.wav \
        -af "lv2=p=${uri//:/\\\\:}:c=cutoff=300|resonance=0.15|envelopeAmount=0.4|threshold=-50|outputLevel=-6|bit12=0|noise=0" \
        -c:a pcm_f32le ffmpeg.wav && same_float_samples ffmpeg.wav expected.wav
}

# ecasound sets every control port, in port order (the latency output among them),
# and starts them at 0, not at their defaults.
ecasound_run()
{
    ran ecasound.log ecasound -q -f:f32_le,2,48000 -i input.wav -o ecasound.wav \
        "-elv2:$uri,0,0,1,300,0.15,0.4,-50,-6,0,0,0,1,0" && same_float_samples ecasound.wav expected.wav
}

lv2apply_run()
{
    ran lv2apply.log lv2apply -i input.wav -o lv2apply.wav -c cutoff 300 -c resonance 0.15 -c envelopeAmount 0.4 \
        -c threshold -50 -c outputLevel -6 -c bit12 0 -c noise 0 "$uri" && same_float_samples lv2apply.wav expected.wav
}

# GStreamer starts a switch at off, whatever the port's default: each is given.
gstreamer_run()
{
    ran gstreamer.log gst-launch-1.0 -q filesrc location=input.wav ! wavparse ! audioconvert \
        ! velour-example-plugins-velour cutoff=300 resonance=0.15 envelopeAmount=0.4 threshold=-50 outputLevel=-6 \
        bit12=false noise=false saturation=true monoSum=false bypass=false enabled=true \
        ! audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location=gstreamer.wav \
        && same_float_samples gstreamer.wav expected.wav
}

valid_description()
{
    # The LV2 vocabulary bundles only (lv2-dev's), not other plugins installed there.
    sord_validate $(dpkg -L lv2-dev | grep '^/usr/lib/lv2/.*\.ttl$') "$bundle"/*.ttl >sord.log 2>&1
    grep -q "Found 0 errors" sord.log || { grep -i error sord.log | head -20; return 1; }
}

check "ffmpeg's lv2 filter equals velour-render, bit for bit" ffmpeg_run
check "ecasound likewise" ecasound_run
check "lv2apply likewise" lv2apply_run
check "GStreamer's lv2 element likewise" gstreamer_run
check "every .ttl of the bundle passes sord_validate with the LV2 vocabulary bundles" valid_description

summary
