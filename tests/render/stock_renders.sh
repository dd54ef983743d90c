# The stock render set that the cross builds are held against the x86-64 Linux
# renderer with: three inputs (mono and stereo, three rates) and the switch
# settings and block sizes that matter. Sourced; the caller runs the renders.

# stock_inputs: writes the inputs into the current folder and prints their names.
stock_inputs()
{
    sox -n -r 48000 -c 2 -b 24 stereo48.wav synth 1.5 sine 110 sine 2500 tremolo 4 90 gain -3 2>/dev/null
    sox -n -r 44100 -c 1 -b 16 mono44.wav synth 1.5 square 80 gain -6 2>/dev/null
    sox -n -r 96000 -c 2 -b 32 -e floating-point stereo96.wav synth 1 whitenoise gain -12 2>/dev/null
    # A hit, then seconds of silence: the filters ring down through the smallest
    # numbers the machine has, where flushing to zero decides what comes out.
    sox -n -r 48000 -c 2 -b 32 -e floating-point decay48.wav synth 0.05 square 120 gain -1 pad 0 8 2>/dev/null
    echo stereo48.wav mono44.wav stereo96.wav decay48.wav
}

# Each case: a preset (or none) | further options.
stock_cases=(
    "Drum Pump|"
    "Clean Low-Pass|"
    "Lo-Fi Sampler|--block 1"
    "Resonant Sweep|--block 333"
    "Mono Bass|--block 4096"
    "|--set saturation=1 --set bit12=1 --set noise=1 --set cutoff=900 --set resonance=0.2"
    "|--set bypass=1"
    "|--set noise=0 --set bit12=0 --set resonance=0.2 --set cutoff=150"
    "|--set noise=0 --set bit12=0 --set resonance=0.01 --set cutoff=60 --set saturation=0"
    "|--set noise=0 --set bit12=0 --set resonance=0.12 --set cutoff=5000 --set envelopeAmount=0"
    "|--set noise=0 --set resonance=0.2 --set cutoff=20 --set outputLevel=12"
)

# stock_case_arguments CASE: the renderer's options for one case, one per line.
stock_case_arguments()
{
    local preset="${1%%|*}" args
    read -r -a args <<<"${1#*|}"
    [ -n "$preset" ] && args=(--preset "$preset" "${args[@]}")
    [ "${#args[@]}" -gt 0 ] && printf '%s\n' "${args[@]}"
}

# render_stock_pairs REPORT REFERENCE... -- OTHER...: renders every stock input and
# case with both renderers (each a command with its leading words, run in the current
# folder) and calls REPORT DESCRIPTION REFERENCE_OUTPUT OTHER_OUTPUT for each pair, in
# the set's order. The cases render side by side, as many at once as there are cores;
# the reports run here, after every render is done.
source "$(dirname "${BASH_SOURCE[0]}")/../support/cores.sh"

render_stock_pairs()
{
    local report="$1" reference=() other=() input case args descriptions=() n=0 i renders=()
    shift
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do reference+=("$1"); shift; done
    shift
    other=("$@")
    for input in $(stock_inputs); do
        for case in "${stock_cases[@]}"; do
            mapfile -t args < <(stock_case_arguments "$case")
            n=$((n + 1))
            descriptions[n]="$input ${args[*]}"
            rm -f "reference-$n.wav" "other-$n.wav"
            {
                "${reference[@]}" "$input" "reference-$n.wav" "${args[@]}"
                "${other[@]}" "$input" "other-$n.wav" "${args[@]}"
            } </dev/null >/dev/null 2>&1 &
            renders+=($!)
            wait_for_a_free_core "${renders[@]}"
        done
    done
    wait "${renders[@]}"
    for i in $(seq "$n"); do
        "$report" "${descriptions[i]}" "reference-$i.wav" "other-$i.wav"
        rm -f "reference-$i.wav" "other-$i.wav"
    done
}

# stock_renders_agree WHAT REFERENCE... -- OTHER...: a check (checks.sh) that both
# renderers give every stock case byte for byte, run in the current folder: passed as
# "WHAT: the N stock cases byte-equal", failed with the first cases that differ.
same_render() { cmp -s "$2" "$3" && [ -s "$2" ] && echo "same: $1" || echo "differs: $1"; }
stock_renders_agree()
{
    local what="$1" listing same
    shift
    listing=$(render_stock_pairs same_render "$@")
    same=$(grep -c '^same' <<<"$listing")
    if [ "$same" -gt 0 ] && ! grep -q '^differs' <<<"$listing"; then
        pass "$what: the $same stock cases byte-equal"
    else
        fail "$what: $(grep -m3 '^differs' <<<"$listing")"
    fi
}
