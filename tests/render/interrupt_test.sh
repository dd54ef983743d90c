#!/usr/bin/env bash
# velour-render interrupted at many moments of a batch render, right at the change
# from one file to the next among them: SIGINT and SIGTERM alike end it with
# 128 + the signal's number, no temporary file is ever left, and every output
# that is there is whole (equal to the one an uninterrupted run writes).
#
# usage: interrupt_test.sh VELOUR_RENDER WORK_DIR
set -u
render=$(realpath "$1")
work=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
rm -rf "$work"
mkdir -p "$work/in"
cd "$work" || exit 1
source "$here/../support/checks.sh"

# Many short files: a file change every few milliseconds.
for i in $(seq -w 1 40); do
    sox -n -r 48000 -c 2 -b 16 "in/$i.wav" synth 0.05 sine $((100 + 10 * 10#$i)) gain -6 2>/dev/null
done
batch=(in/*.wav --block 16 --preroll 0)

# The moments are spread over the batch's length, timed before the attempts and again
# by every attempt that finishes first: other work on the machine can make the renders
# faster or slower as the attempts go on. One round of 60 moments covers the batch;
# further rounds follow until 30 attempts have interrupted a render (180 at most).
total_ms=""
for _ in 1 2 3; do
    rm -rf whole
    start=$(date +%s%N)
    "$render" "${batch[@]}" --out-dir whole || die "the uninterrupted batch"
    run_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    [ -z "$total_ms" ] || [ "$run_ms" -lt "$total_ms" ] && total_ms=$run_ms
done
echo "an uninterrupted batch of 40 files: $total_ms ms (the fastest of three)"

round=60
wanted=30
attempt=0
interrupted=0
finished=0
bad=""
while [ "$attempt" -lt "$round" ] || { [ "$interrupted" -lt "$wanted" ] && [ "$attempt" -lt $((3 * round)) ]; }; do
    signal=$([ $((attempt % 2)) -eq 0 ] && echo INT || echo TERM)
    expected=$([ "$signal" = INT ] && echo 130 || echo 143)
    # From the start to a little past the end, with a random few hundred microseconds
    # on top so that the moments fall between the files' own steps.
    delay_us=$(( total_ms * 1100 * (attempt % round) / round + RANDOM % 500 ))
    attempt=$((attempt + 1))
    rm -rf out
    start=$(date +%s%N)
    "$render" "${batch[@]}" --out-dir out 2>/dev/null &
    pid=$!
    sleep "$(printf '%d.%06d' $((delay_us / 1000000)) $((delay_us % 1000000)))"
    kill -s "$signal" "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    if [ "$status" -eq 0 ]; then
        finished=$((finished + 1))
        run_ms=$(( ($(date +%s%N) - start) / 1000000 ))
        [ "$run_ms" -lt "$total_ms" ] && total_ms=$run_ms
    elif [ "$status" -eq "$expected" ]; then
        interrupted=$((interrupted + 1))
    else
        bad="$bad
  SIG$signal after ${delay_us} us: exit $status, not $expected"
    fi
    leftover=$(ls -A out 2>/dev/null | grep '\.tmp$')
    [ -z "$leftover" ] || bad="$bad
  SIG$signal after ${delay_us} us: left $leftover"
    for output in out/*.wav; do
        [ -e "$output" ] || continue
        cmp -s "$output" "whole/$(basename "$output")" || bad="$bad
  SIG$signal after ${delay_us} us: $output is not whole"
    done
done
echo "$attempt attempts: $interrupted interrupted, $finished finished first (the batch at last $total_ms ms)"
[ -z "$bad" ] || echo "problems:$bad"
check "every interrupt leaves no temporary file and only whole outputs, with 128 + the signal" test -z "$bad"
check "$wanted attempts interrupted a render (the moments cover the batch)" test "$interrupted" -ge "$wanted"
summary
