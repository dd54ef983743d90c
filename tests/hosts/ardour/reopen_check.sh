#!/bin/bash
# Velour in a saved and reopened Ardour 7.3 session, both formats: a session is made with
# Velour away from its defaults and exported, then reopened in a new process, where its
# values must read back as saved and its export must equal the first bit for bit. The
# signal is a tone locked to the playhead (playhead_tone.lua), so both exports hear the same
# samples at the same place whatever Ardour runs before an export starts.
#
#   tests/hosts/ardour/reopen_check.sh [BUILD_DIR]    (default: build)
#
# By hand, not in `make test`: Ardour 7.3's headless export sometimes dies by itself at the
# end. Needs ardour (apt-get install) and the built plugins (cmake --build build --target
# Velour_VST3 Velour_LV2).
set -u
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")" && pwd)
vst3_bundle="$build/Velour_artefacts/Release/VST3/Velour.vst3"
lv2_bundle="$build/Velour_artefacts/Release/LV2/Velour.lv2"
command -v ardour7-lua >/dev/null || { echo "reopen_check: ardour7-lua is missing (apt-get install ardour)"; exit 2; }
for bundle in "$vst3_bundle" "$lv2_bundle"; do
    [ -d "$bundle" ] || { echo "reopen_check: $bundle is missing (build Velour_VST3 and Velour_LV2 first)"; exit 2; }
done

work=$(mktemp -d /tmp/velour-ardour-reopen.XXXXXX)
trap '[ -n "${VB_KEEP:-}" ] || rm -rf "$work"' EXIT
source "$here/../../support/checks.sh"

# A world of its own: Ardour's settings, caches and scripts, the plugin folders.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7/scripts" "$work/lv2"
cp "$here/playhead_tone.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
ln -s "$vst3_bundle" "$HOME/.vst3/Velour.vst3"
ln -s "$lv2_bundle" "$work/lv2/Velour.lv2"
export LV2_PATH="$work/lv2:/usr/lib/lv2"
# Ardour finds a VST3 through its scanner's cache.
LD_LIBRARY_PATH=/usr/lib/ardour7 xvfb-run -a /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/Velour.vst3" \
    >"$work/scan.log" 2>&1 || die "the VST3 scan failed: $(tail -3 "$work/scan.log")"

# half KIND PLUGIN SETTINGS MODE: one process of Ardour; an export that dies by a signal is
# run again.
half()
{
    local _ status
    for _ in 1 2 3 4 5; do
        VB_SESSION="$work/$1/session" VB_OUT="$work/$1" VB_KIND="$1" VB_PLUGIN="$2" VB_SETTINGS="$3" VB_MODE="$4" \
            ardour7-lua "$here/reopen_check.lua" >"$work/$1/$4.out" 2>"$work/$1/$4.err"
        status=$?
        [ "$status" -lt 128 ] && break
        [ "$4" = make ] && rm -rf "$work/$1/session"
        echo "  ($1 $4: Ardour died by signal $((status - 128)); run again)"
    done
    grep -q "^done $4" "$work/$1/$4.out" || { grep '^error' "$work/$1/$4.out"; tail -3 "$work/$1/$4.err"; return 1; }
}

# kind | plugin | settings. Ardour gives a VST3's parameters as the normalised values the
# format speaks, an LV2's in the ports' units.
formats=(
    "LV2|https://velour.example/plugins/velour|Cutoff=300;Resonance=0.2;Threshold=-20;Output Level=-6;Noise=0;Mono Sum=1"
    "VST3|Velour|Cutoff=0.3;Resonance=0.6;Threshold=0.7;Output Level=0.4;Noise=0;Mono Sum=1"
)
for format in "${formats[@]}"; do
    IFS='|' read -r kind plugin settings <<<"$format"
    mkdir -p "$work/$kind"
    half "$kind" "$plugin" "$settings" make || { fail "$kind: a session with Velour is made and exported"; continue; }
    half "$kind" "$plugin" "$settings" reopen || { fail "$kind: the saved session reopens and exports"; continue; }
    pass "$kind: a session with Velour is made, exported, saved, reopened and exported again"
    grep '^param' "$work/$kind/reopen.out" | sed 's/^/  /'
    # A VST3 snaps a value to its parameter's steps (the cutoff's whole hertz), so a value
    # reads back within a ten-thousandth of what was set.
    IFS=';' read -ra wanted <<<"$settings"
    for setting in "${wanted[@]}"; do
        label=${setting%%=*} value=${setting#*=}
        read_back=$(sed -n "s/^param $label = //p" "$work/$kind/reopen.out" | head -1)
        check "$kind: $label reads as saved, $value (read: ${read_back:-nothing})" \
            python3 -c "import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); sys.exit(abs(a - b) > 1e-4 * max(1, abs(b)))" \
            "${read_back:-nan}" "$value"
    done
    check "$kind: the export after reopening equals the first bit for bit" cmp "$work/$kind/make.wav" "$work/$kind/reopen.wav"
    check "$kind: and carries the tone" [ "$(sox "$work/$kind/make.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print ($3 > 0.01) }')" = 1 ]
done
summary
