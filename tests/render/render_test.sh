#!/bin/bash
# velour-render end to end: levels of sox-made tones through the filter, text and unit
# values, and every kind of bad input giving one error line, a non-zero exit and no file.
#
# usage: render_test.sh VELOUR_RENDER WORK_DIR
set -u

render=$(realpath "$1")
work=$2
source "$(dirname "$(realpath "$0")")/../support/checks.sh"
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

# Overall RMS level in dB of a file after its first half second (the filter has settled).
rms_db() { sox "$1" -n trim 0.5 stats 2>&1 | awk '/^RMS lev dB/ { print $4 }'; }

# Whether |a - b| <= tolerance.
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }

sox -n -r 48000 -c 2 -b 32 -e floating-point tone100.wav synth 2 sine 100 gain -6 2>/dev/null
sox -n -r 48000 -c 2 -b 32 -e floating-point tone5k.wav synth 2 sine 5000 gain -6 2>/dev/null
sox -n -r 44100 -c 1 -b 16 mono.aiff synth 1 sine 300 gain -12 2>/dev/null
sox -n -r 48000 -c 2 -b 24 stereo.flac synth 1 sine 300 gain -12 2>/dev/null
sox -n -r 48000 -c 3 -b 16 three.wav synth 0.2 sine 300 2>/dev/null
sox -n -r 48000 -c 2 -b 32 -e floating-point long.wav synth 10 sine 440 sine 660 gain -6 2>/dev/null
echo "not audio" > text.wav

clean=(--set cutoff=500 --set noise=0 --set saturation=0 --set bit12=0 --set envelopeAmount=0)

# --- Levels -------------------------------------------------------------------
# At 48 kHz with resonance at its default (Q 0.48) the model gives, at 100 Hz, the makeup
# +4.12 dB, the 90 Hz shelf +1.59 dB and the two low-pass sections -0.79 dB: +4.93 dB.
# At 5 kHz the sections give -81.45 dB (about 24 dB per octave over the 3.3 octaves above
# 500 Hz, a little more from the bilinear warp): -77.32 dB, 82.25 dB under the 100 Hz tone.
"$render" tone100.wav out100.wav "${clean[@]}" || fail "render of the 100 Hz tone"
"$render" tone5k.wav out5k.wav "${clean[@]}" || fail "render of the 5 kHz tone"

in100=$(rms_db tone100.wav)
in5k=$(rms_db tone5k.wav)
gain100=$(awk -v o="$(rms_db out100.wav)" -v i="$in100" 'BEGIN { printf "%.2f", o - i }')
gain5k=$(awk -v o="$(rms_db out5k.wav)" -v i="$in5k" 'BEGIN { printf "%.2f", o - i }')
relative=$(awk -v a="$gain5k" -v b="$gain100" 'BEGIN { printf "%.2f", a - b }')

if near "$gain100" 4.93 0.25; then pass "100 Hz passes at $gain100 dB (model +4.93, +-0.25)"; else fail "100 Hz gain $gain100 dB, model +4.93"; fi
if awk -v r="$relative" 'BEGIN { exit !(r <= -60) }' && near "$relative" -82.25 3; then
    pass "5 kHz is $relative dB under 100 Hz (model -82.25, +-3; at least 60)"
else
    fail "5 kHz is $relative dB relative to 100 Hz, model -82.25"
fi

[ "$(soxi -c out100.wav 2>/dev/null)" = 2 ] && [ "$(soxi -r out100.wav 2>/dev/null)" = 48000 ] \
    && [ "$(soxi -e out100.wav 2>/dev/null)" = "Floating Point PCM" ] && [ "$(soxi -b out100.wav 2>/dev/null)" = 32 ] \
    && pass "stereo 48 kHz in gives 32-bit float stereo 48 kHz out" || fail "output format of the stereo render"

# --- Formats, text values, block sizes ----------------------------------------
"$render" mono.aiff mono-out.wav --set "cutoff=1.2 KHz" --set envelopeAmount=OFF --set bit12=on --block 1 \
    && [ "$(soxi -c mono-out.wav 2>/dev/null)" = 1 ] && [ "$(soxi -r mono-out.wav 2>/dev/null)" = 44100 ] \
    && [ "$(soxi -s mono-out.wav 2>/dev/null)" = 44100 ] \
    && pass "mono AIFF at 44.1 kHz with host texts and 1-sample blocks" || fail "mono AIFF render"

"$render" stereo.flac flac-out.wav --set threshold=-20 --set "outputLevel=-6.0 dB" --set monoSum=yes --block=333 \
    && [ "$(soxi -c flac-out.wav 2>/dev/null)" = 2 ] && [ "$(soxi -s flac-out.wav 2>/dev/null)" = 48000 ] \
    && pass "stereo FLAC with --block=333" || fail "stereo FLAC render"

# A text value and the same value in units give the same file.
"$render" tone100.wav text.out.wav --set "cutoff=1.2 KHz" --set noise=0 && \
"$render" tone100.wav unit.out.wav --set cutoff=1200 --set noise=false && \
cmp -s text.out.wav unit.out.wav && pass "'cutoff=1.2 KHz' equals cutoff=1200" || fail "text and unit values differ"

# Typed values as a person means them.
"$render" tone100.wav typed.out.wav --set "cutoff=1.2khz" --set "outputLevel=-6" --set noise=0 && \
"$render" tone100.wav units.out.wav --set cutoff=1200 --set outputLevel=-6.0 --set noise=0 && \
cmp -s typed.out.wav units.out.wav && pass "'1.2khz' and '-6' read as 1200 Hz and -6 dB" || fail "typed values misread"

# Block size does not change the result.
"$render" tone100.wav b64.wav "${clean[@]}" --block 64 && cmp -s b64.wav out100.wav \
    && pass "block size leaves the output unchanged" || fail "block size changes the output"

# --- Bad input ----------------------------------------------------------------
# expect_error NAME FRAGMENT OUT ARGS...: non-zero exit, one stderr line holding FRAGMENT,
# no OUT and no temporary file left.
expect_error() {
    local name=$1 fragment=$2 out=$3
    shift 3
    "$render" "$@" 2>err.txt >/dev/null
    local rc=$?
    local lines
    lines=$(wc -l < err.txt)
    if [ $rc -eq 0 ]; then
        fail "$name: exit 0"
    elif [ "$lines" -ne 1 ]; then
        fail "$name: $lines lines on stderr: $(cat err.txt)"
    elif ! grep -q -- "$fragment" err.txt; then
        fail "$name: message without '$fragment': $(cat err.txt)"
    elif [ -e "$out" ]; then
        fail "$name: $out was left behind"
    elif ls -a | grep -q '\.tmp$'; then
        fail "$name: a temporary file was left behind"
    else
        pass "$name: $(cat err.txt) (exit $rc)"
    fi
}

expect_error "missing input" "no such file" o.wav nowhere.wav o.wav
expect_error "input is a directory" "it is a directory" o.wav . o.wav
expect_error "not an audio file" "not a WAV" o.wav text.wav o.wav
expect_error "three channels" "3 channels" o.wav three.wav o.wav
expect_error "unknown parameter" "unknown parameter 'resonnance'" o.wav tone100.wav o.wav --set resonnance=0.1
expect_error "number with junk" "cannot set cutoff" o.wav tone100.wav o.wav --set cutoff=abc
expect_error "empty value" "cannot set threshold" o.wav tone100.wav o.wav --set threshold=
expect_error "number out of range" "outside the range" o.wav tone100.wav o.wav --set cutoff=50000
expect_error "text that is no value" "cannot set envelopeAmount" o.wav tone100.wav o.wav --set envelopeAmount=loud
expect_error "switch word" "a switch takes" o.wav tone100.wav o.wav --set bit12=maybe
expect_error "switch number" "a switch takes" o.wav tone100.wav o.wav --set noise=2
expect_error "setting without =" "ID=VALUE" o.wav tone100.wav o.wav --set cutoff
expect_error "block 0" "--block" o.wav tone100.wav o.wav --block 0
expect_error "negative block" "--block" o.wav tone100.wav o.wav --block -5
expect_error "fractional block" "--block" o.wav tone100.wav o.wav --block 1.5
expect_error "huge block" "--block" o.wav tone100.wav o.wav --block 100000
expect_error "block without value" "--block needs a value" o.wav tone100.wav o.wav --block
expect_error "unknown option" "unknown option" o.wav tone100.wav o.wav --gain 3
expect_error "number in another unit" "cannot set cutoff" o.wav tone100.wav o.wav --set "cutoff=440 dB"
expect_error "negative preroll" "--preroll" o.wav tone100.wav o.wav --preroll -1
expect_error "preroll that is no number" "--preroll" o.wav tone100.wav o.wav --preroll soon
expect_error "--force without --out-dir" "--force" o.wav tone100.wav o.wav --force
expect_error "one file only" "exactly one input" o.wav tone100.wav
expect_error "output directory missing" "cannot write" missing-dir/o.wav tone100.wav missing-dir/o.wav

# The input named as the output, under several spellings; the input stays as it was.
mkdir -p sub
ln -sf ../tone100.wav sub/link.wav
before=$(md5sum < tone100.wav)
for same in tone100.wav ./tone100.wav sub/../tone100.wav "$PWD/tone100.wav" sub/link.wav; do
    "$render" tone100.wav "$same" 2>err.txt
    rc=$?
    if [ $rc -ne 0 ] && grep -q "is the input file" err.txt && [ "$(md5sum < tone100.wav)" = "$before" ] \
        && ! ls -a . sub | grep -q '\.tmp$'; then
        pass "output '$same' is the input: refused"
    else
        fail "output '$same' is the input: exit $rc, $(cat err.txt)"
    fi
done

# Output names up to the file system's 255-byte limit, one of them of characters that
# take several bytes, and a batch writing two such names into one folder.
long_name() { local i text=""; for ((i = 0; i < $1; i++)); do text+="$2"; done; printf %s "$text"; }
for name in "$(long_name 251 a).wav" "$(long_name 83 €)ab.wav" "$(long_name 233 b).wav"; do
    "$render" tone100.wav "$name" "${clean[@]}" 2>err.txt && cmp -s "$name" out100.wav \
        && ! ls -a | grep -q '\.tmp$' \
        && pass "an output name of $(printf %s "$name" | wc -c) bytes is written" \
        || fail "an output name of $(printf %s "$name" | wc -c) bytes: $(cat err.txt)"
done
mkdir -p long-in long-out
cp tone100.wav "long-in/$(long_name 251 c).wav"
cp tone100.wav "long-in/$(long_name 251 d).wav"
"$render" long-in/*.wav --out-dir long-out "${clean[@]}" 2>err.txt \
    && cmp -s "long-out/$(long_name 251 c).wav" out100.wav && cmp -s "long-out/$(long_name 251 d).wav" out100.wav \
    && [ "$(ls -A long-out | wc -l)" -eq 2 ] && pass "a batch writes two such names into one folder" \
    || fail "a batch of long names: $(cat err.txt)"

if [ "$(id -u)" -ne 0 ]; then
    cp tone100.wav locked.wav
    chmod 000 locked.wav
    expect_error "unreadable input" "cannot read" o.wav locked.wav o.wav
    chmod 644 locked.wav
else
    echo "skip: unreadable input (root reads every file)"
fi

# An existing output is replaced only by a complete render.
cp out5k.wav keep.wav
"$render" tone100.wav keep.wav --set cutoff=nonsense 2>/dev/null
cmp -s keep.wav out5k.wav && pass "a failed run leaves an existing output untouched" || fail "a failed run changed an existing output"

# --- Factory presets ------------------------------------------------------------
"$render" --list-presets >presets.txt && grep -q "^Drum Pump " presets.txt && [ "$(wc -l < presets.txt)" -ge 8 ] \
    && pass "--list-presets lists the bank with descriptions" || fail "--list-presets: $(cat presets.txt)"
# "Clean Low-Pass": 2 kHz, resonance 3.2, no envelope, -5 dB, every colour stage off.
"$render" tone100.wav preset.out.wav --preset "clean LOW-pass" && \
"$render" tone100.wav preset-units.out.wav --set cutoff=2000 --set resonance=0.032 --set envelopeAmount=0 \
    --set outputLevel=-5 --set bit12=0 --set saturation=0 --set noise=0 && cmp -s preset.out.wav preset-units.out.wav \
    && pass "--preset in any letter case equals its values" || fail "--preset differs from its values"
"$render" tone100.wav preset-set.out.wav --preset "Clean Low-Pass" --set cutoff=500 --set outputLevel=0 \
    && cmp -s preset-set.out.wav out100.wav \
    && pass "--set changes a preset's value" || fail "--set after --preset"
expect_error "unknown preset" "no factory preset" o.wav tone100.wav o.wav --preset "Nope"

# --- Pre-roll -----------------------------------------------------------------
# A file that is loud from its first sample renders as a host plays it after
# silence: the default pre-roll equals 0.1 s of silence put in front, then cut off.
sox -n -r 48000 -c 2 -b 32 -e floating-point hits.wav synth 0.05 square 110 gain -3 pad 0 0.25 repeat 3 2>/dev/null
sox hits.wav padded.wav pad 0.1 0 2>/dev/null
samples() { sox "$1" -t f32 - 2>/dev/null | md5sum; }
"$render" hits.wav hits-default.wav && "$render" padded.wav padded-out.wav --preroll 0 \
    && sox padded-out.wav padded-trimmed.wav trim 4800s 2>/dev/null \
    && [ "$(samples hits-default.wav)" = "$(samples padded-trimmed.wav)" ] \
    && [ "$(soxi -s hits-default.wav)" = "$(soxi -s hits.wav)" ] \
    && pass "default pre-roll equals 0.1 s of silence in front, trimmed; same length as the input" \
    || fail "pre-roll render differs from the padded render"
"$render" hits.wav hits-cold.wav --preroll 0 && [ "$(samples hits-cold.wav)" != "$(samples hits-default.wav)" ] \
    && pass "without pre-roll the first hit comes out differently" || fail "--preroll 0 changed nothing"
"$render" hits.wav hits-block7.wav --block 7 && [ "$(samples hits-block7.wav)" = "$(samples hits-default.wav)" ] \
    && pass "pre-roll in 7-sample blocks gives the same output" || fail "pre-roll depends on the block size"

# --- Many files -----------------------------------------------------------------
mkdir -p batch-in && cp tone100.wav batch-in/a.wav && cp tone5k.wav batch-in/b.wav && cp text.wav batch-in/c.wav
"$render" batch-in/a.wav batch-in/c.wav batch-in/b.wav --out-dir batch-out "${clean[@]}" 2>err.txt
rc=$?
[ $rc -eq 1 ] && [ "$(wc -l < err.txt)" -eq 1 ] && grep -q "c.wav" err.txt \
    && cmp -s batch-out/a.wav out100.wav && cmp -s batch-out/b.wav out5k.wav && [ ! -e batch-out/c.wav ] \
    && pass "a folder of files: each rendered, the bad one reported, exit 1" \
    || fail "batch render: exit $rc, $(cat err.txt), $(ls batch-out)"
cp out5k.wav batch-out/a.wav
"$render" batch-in/a.wav batch-in/b.wav --out-dir batch-out "${clean[@]}" 2>err.txt
rc=$?
[ $rc -eq 1 ] && grep -q "exists; --force" err.txt && cmp -s batch-out/a.wav out5k.wav \
    && pass "an existing output is kept without --force" || fail "existing output: exit $rc, $(cat err.txt)"
"$render" batch-in/a.wav batch-in/b.wav --out-dir batch-out "${clean[@]}" --force 2>err.txt \
    && cmp -s batch-out/a.wav out100.wav && pass "--force replaces it" || fail "--force: $(cat err.txt)"

# --- Progress -------------------------------------------------------------------
# Shown on a terminal once a render takes over a second; nothing otherwise.
# One-sample blocks make a 2-minute file take a few seconds even on a fast
# machine (40 seconds took under one here).
# The two renders run side by side.
sox -n -r 48000 -c 2 -b 16 hour.wav synth 120 sine 440 gain -6 2>/dev/null
script -qec "'$render' hour.wav hour-out-tty.wav --block 1" /dev/null >tty.txt 2>&1 &
on_terminal=$!
"$render" hour.wav hour-out.wav --block 1 2>err.txt && [ ! -s err.txt ] \
    && pass "no progress when standard error is not a terminal" || fail "output on a non-terminal: $(head -c 200 err.txt)"
wait "$on_terminal"
# A terminal emulator may move the cursor with control sequences instead of writing spaces.
sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' tty.txt | grep -q "hour.wav *[0-9]*%" && pass "progress with the file's name on a terminal" \
    || fail "no progress on a terminal: $(head -c 200 tty.txt)"
rm -f hour.wav hour-out.wav hour-out-tty.wav

# --- Both builds of the chain -------------------------------------------------
# Where the processor has AVX2 the renderer runs the chain's wide build; the baseline
# build, asked for by the environment, must give every stock render byte for byte.
source "$(dirname "$0")/stock_renders.sh"
"$render" --help | grep -q "runs its avx2 build" && wide=yes || wide=no
if grep -qw avx2 /proc/cpuinfo && [ "$(uname -m)" = x86_64 ]; then
    [ $wide = yes ] && pass "the renderer runs the avx2 build on this processor" || fail "no avx2 build in use on a processor with AVX2"
fi
env VELOUR_CHAIN_BUILD=baseline "$render" --help | grep -q "runs its baseline build" \
    && pass "VELOUR_CHAIN_BUILD=baseline puts the baseline build in use" || fail "VELOUR_CHAIN_BUILD=baseline is not heeded"
# Where the baseline is the only build there is nothing to compare. A caller that
# holds this renderer's stock renders to the Linux renderer's (which are checked
# here to be the baseline's) sets RENDER_TEST_BUILDS_COMPARED_ELSEWHERE=1.
if [ $wide = yes ] && [ -z "${RENDER_TEST_BUILDS_COMPARED_ELSEWHERE:-}" ]; then
    mkdir -p builds && cd builds || die "no folder for the builds' renders"
    stock_renders_agree "the baseline and the avx2 build" env VELOUR_CHAIN_BUILD=baseline "$render" -- "$render"
    cd .. || die "lost the render folder"
fi

# --- Speed --------------------------------------------------------------------
start=$(date +%s.%N)
"$render" long.wav long-out.wav --set saturation=1 --set bit12=1 --set noise=1 || fail "10-second render"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "time: 10 s of stereo 48 kHz rendered in %.3f s\n", e - s }'

summary
