# What a host wrote held against velour-render's output, for the host tests. Sourced.
#   host_test_input FILE               the stereo 32-bit float input both render
#   same_float_samples OUTPUT EXPECTED true when OUTPUT is float and its samples are
#                                      EXPECTED's bit for bit; else says how far apart
#   only_these_bundles BUNDLE...       a HOME in $work/home and an LV2 path in $work/lv2
#                                      holding these bundles alone (each linked under its
#                                      own name); then into $work

host_test_input()
{
    sox -n -r 48000 -c 2 -b 32 -e floating-point "$1" synth 3 sine 110 sine 2500 tremolo 4 90 gain -3 2>/dev/null
}

float_samples_digest() { sox "$1" -t f32 - 2>/dev/null | md5sum; }

same_float_samples()
{
    [ "$(soxi -e "$1" 2>/dev/null)" = "Floating Point PCM" ] || { echo "  $1 is not 32-bit float"; return 1; }
    [ "$(float_samples_digest "$1")" = "$(float_samples_digest "$2")" ] \
        || { sox -m -v 1 "$1" -v -1 "$2" -n stats 2>&1 | grep -E "Max level|RMS lev" | sed 's/^/  /'; return 1; }
}

only_these_bundles()
{
    export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache"
    export LV2_PATH="$work/lv2"
    mkdir -p "$HOME" "$LV2_PATH"
    local bundle
    for bundle; do ln -s "$bundle" "$LV2_PATH/$(basename "$bundle")"; done
    cd "$work" || exit 1
}
