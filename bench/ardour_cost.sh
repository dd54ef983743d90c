#!/bin/bash
# What Velour costs in a real host, beside the low-pass filters Debian packages: headless
# Ardour 7.3 (ardour7-lua, the Dummy backend at 48 kHz, 512 frames) exports a stereo track
# of noise once per configuration, in interleaved rounds, each export a process of its own.
# A configuration's cost is the export's processor time over the bare track's in the same
# round, per stereo frame; beside it, Ardour's own timing of the plugin call.
#
#   bench/ardour_cost.sh [ROUNDS [SECONDS [BUILD_DIR]]]    (defaults: 3 rounds, 300 s, build)
#
# Needs ardour, lsp-plugins-lv2 and x42-plugins (apt-get install) and the built plugins
# (cmake --build build --target Velour_VST3 Velour_LV2). Ardour 7.3's headless export
# sometimes dies by itself at the end; an export that dies by a signal is run again (up to
# five times) and counted in the last column.
set -u

rounds=${1:-3}
seconds=${2:-300}
build=$(realpath "${3:-build}")
vst3_bundle="$build/Velour_artefacts/Release/VST3/Velour.vst3"
lv2_bundle="$build/Velour_artefacts/Release/LV2/Velour.lv2"
here=$(cd "$(dirname "$0")" && pwd)

for need in ardour7-lua; do
    command -v "$need" >/dev/null || { echo "ardour_cost: $need is missing (apt-get install ardour)"; exit 2; }
done
for bundle in /usr/lib/lv2/lsp-plugins.lv2 /usr/lib/lv2/fil4.lv2; do
    [ -d "$bundle" ] || { echo "ardour_cost: $bundle is missing (apt-get install lsp-plugins-lv2 x42-plugins)"; exit 2; }
done
for bundle in "$vst3_bundle" "$lv2_bundle"; do
    [ -d "$bundle" ] || { echo "ardour_cost: $bundle is missing (build Velour_VST3 and Velour_LV2 first)"; exit 2; }
done

# A world of its own: Ardour's settings and caches, the plugin folders.
world=$(mktemp -d /tmp/velour-ardour-cost.XXXXXX)
trap 'rm -rf "$world"' EXIT
export HOME="$world/home" XDG_CONFIG_HOME="$world/home/.config" XDG_CACHE_HOME="$world/home/.cache"
mkdir -p "$HOME/.vst3" "$world/lv2" "$world/out"
ln -s "$vst3_bundle" "$HOME/.vst3/Velour.vst3"
ln -s "$lv2_bundle" "$world/lv2/Velour.lv2"
export LV2_PATH="$world/lv2:/usr/lib/lv2"

# Ardour finds a VST3 through its scanner's cache.
LD_LIBRARY_PATH=/usr/lib/ardour7 xvfb-run -a /usr/lib/ardour7/ardour-vst3-scanner -f -q "$HOME/.vst3/Velour.vst3" \
    >"$world/scan.log" 2>&1 || { echo "ardour_cost: the VST3 scan failed"; cat "$world/scan.log"; exit 1; }

# name | kind | plugin | settings (parameter label=value, or preset=LABEL)
configurations=(
    "bare|none||"
    "Velour VST3|VST3|Velour|"
    "Velour VST3, colour off|VST3|Velour|12bit=0;Saturation=0;Noise=0"
    "Velour LV2|LV2|https://velour.example/plugins/velour|"
    "Velour LV2, colour off|LV2|https://velour.example/plugins/velour|12bit=0;Saturation=0;Noise=0"
    "LSP Para EQ x16, 24 dB/oct low-pass|LV2|http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo|Filter type 0=4;Filter slope 0=1;Frequency 0=500"
    "x42 fil4, low-pass|LV2|http://gareus.org/oss/lv2/fil4#stereo|Lowpass=1;Lowpass Frequency=500;Lowshelf=0;Highshelf=0"
    "ACE High/Low Pass, 24 dB/oct low-pass|Lua|ACE High/Low Pass Filter|High Pass Steepness=0;Low Pass Steepness=2;Low Pass Cut off frequency=500"
)

# run_export NAME KIND PLUGIN SETTINGS: prints "cpu SECONDS" and "call MICROSECONDS".
run_export()
{
    local session="$world/session-$RANDOM"
    rm -rf "$session"
    VB_SESSION="$session" VB_OUT="$world/out" VB_SECONDS="$seconds" VB_KIND="$2" VB_PLUGIN="$3" VB_SETTINGS="$4" \
        ardour7-lua "$here/ardour_cost.lua" 2>"$world/last.err" | grep -E '^(cpu|call|error) '
    local status=${PIPESTATUS[0]}
    rm -rf "$session" "$world/out"/*
    return "$status"
}

results="$world/results.txt"
: >"$results"
count=${#configurations[@]}
for ((round = 1; round <= rounds; ++round)); do
    for ((k = 0; k < count; ++k)); do
        # A different configuration first in each round.
        IFS='|' read -r name kind plugin settings <<<"${configurations[(k + round) % count]}"
        deaths=0
        while :; do
            output=$(run_export "$name" "$kind" "$plugin" "$settings")
            status=$?
            [ $status -ge 128 ] && [ $deaths -lt 5 ] && { deaths=$((deaths + 1)); continue; }
            break
        done
        if ! grep -q '^cpu ' <<<"$output"; then
            echo "ardour_cost: $name gave no result (exit $status): $output $(tail -3 "$world/last.err")"
            exit 1
        fi
        cpu=$(awk '/^cpu/ { print $2 }' <<<"$output")
        call=$(awk '/^call/ { print $2 }' <<<"$output")
        printf '%s|%s|%s|%s|%s\n' "$round" "$name" "$cpu" "${call:--}" "$deaths" >>"$results"
        printf 'round %d: %-40s %8.2f s%s\n' "$round" "$name" "$cpu" "$([ $deaths -gt 0 ] && echo ", rerun after $deaths death(s)")"
    done
done

# Per configuration: the median over rounds of (export time - the bare export's time in the
# same round) per stereo frame, and the median of Ardour's mean time per plugin call.
echo
awk -F'|' -v frames=$((seconds * 48000)) -v rounds="$rounds" '
    { cpu[$2, $1] = $3; call[$2, $1] = $4; deaths[$2] += $5; if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
    function median(values, count,    i, j, t) {
        for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
        return count % 2 ? values[(count + 1) / 2] : (values[count / 2] + values[count / 2 + 1]) / 2
    }
    END {
        printf "%-40s %16s %20s %8s\n", "per stereo frame at 48 kHz", "over bare (ns)", "Ardour: the call (ns)", "deaths"
        for (i = 1; i <= n; ++i) {
            name = order[i]; m = 0; c = 0
            delete over; delete calls
            for (r = 1; r <= rounds; ++r) {
                over[++m] = 1e9 * (cpu[name, r] - cpu["bare", r]) / frames
                if (call[name, r] != "-") calls[++c] = 1e3 * call[name, r] / 512
            }
            if (name == "bare") {
                for (r = 1; r <= rounds; ++r) seconds[r] = cpu[name, r]
                printf "%-40s %16s %20s %8d\n", name, sprintf("(export %.2f s)", median(seconds, rounds)), "-", deaths[name]
            } else
                printf "%-40s %16.1f %20s %8d\n", name, median(over, m), c ? sprintf("%.1f", median(calls, c)) : "-", deaths[name]
        }
    }' "$results"
