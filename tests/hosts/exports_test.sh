#!/usr/bin/env bash
# A plugin shares the host's process: each plugin binary must export its format's
# entry points and nothing else, and no shipped binary may carry the framework's
# plugin hosting or the LV2 libraries it brings (lilv, serd, sord, sratom, zix).
#
# usage: exports_test.sh VST3_SO LV2_SO STANDALONE CLAP
set -u
source "$(dirname "$0")/../support/checks.sh"

exports_are() {
    local binary="$1"; shift
    local expected actual
    expected=$(printf '%s\n' "$@" | sort)
    actual=$(nm -D --defined-only "$binary" | awk '{ print $NF }' | sort)
    [ "$actual" = "$expected" ] || { echo "  $binary exports:"; echo "$actual" | sed 's/^/    /' | head -40; return 1; }
}

carries_no_hosting() {
    local binary="$1" found
    found=$(nm -C "$binary" 2>/dev/null | grep -E ' (lilv_|serd_|sord_|sratom_|zix_)|juce::(VST3|LV2)PluginFormat' | head -5)
    [ -z "$found" ] || { echo "  $binary holds:"; echo "$found" | sed 's/^/    /'; return 1; }
}

vst3="$1" lv2="$2" app="$3" clap="$4"
check "the VST3 exports only its entry points" exports_are "$vst3" GetPluginFactory ModuleEntry ModuleExit
check "the LV2 exports only its descriptors" exports_are "$lv2" lv2_descriptor lv2ui_descriptor
check "the CLAP exports only its entry" exports_are "$clap" clap_entry
for binary in "$vst3" "$lv2" "$app" "$clap"; do
    check "no plugin hosting in $(basename "$binary")" carries_no_hosting "$binary"
done

summary
