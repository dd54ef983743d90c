#!/usr/bin/env bash
# `make fuzz`: each libFuzzer target for SECONDS on a scratch corpus in the fuzz tree (new
# inputs go there; the seeds in fuzz/corpus and the findings in fuzz/findings stay as
# committed). A crash, timeout or leak fails the run, and the input that did it is copied
# into fuzz/findings/NAME/ to be committed: `make test` replays every kept input.
# usage: run_fuzz.sh FUZZ_BUILD SECONDS TARGET...
set -uo pipefail
build=$1
seconds=$2
shift 2

mkdir -p "$build/fuzz-logs" "$build/fuzz-artifacts"
for t; do
    name=${t#fuzz_}
    seeds=fuzz/corpus/$name
    findings=fuzz/findings/$name
    scratch=$build/corpus/$name
    log=$build/fuzz-logs/$t.log
    mkdir -p "$scratch" "$findings"
    echo "== $t: $seconds s on $seeds"
    if UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
        "$build/fuzz/$t" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" \
        "$scratch" "$seeds" "$findings" >"$log" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|INFO: seed corpus)' "$log" | sed 's/^/   /'
    else
        tail -n 60 "$log"
        for found in "$build/fuzz-artifacts/$t"-*; do
            [ -f "$found" ] && cp "$found" "$findings/$(basename "$found" | sed "s/^$t-//")"
        done
        echo "== $t FAILED (log: $log; the input is kept in $findings: commit it)"
        exit 1
    fi
done
echo "== fuzz: no crash, timeout or leak in $*"
