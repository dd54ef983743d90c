#!/usr/bin/env bash
# CPU cost of the standalone app with its front panel open and a steady signal
# going through it: Xvfb for the window, a JACK dummy server at 48 kHz / 256 frames
# for the audio, a 1 kHz tone at -12 dBFS into both inputs. Measures the process's
# CPU time (user + system, all threads) over 10 s and prints it as a percentage of
# one core, against the target of under 2 %. Then the same per thread.
#
#   bench/idle_panel_cpu.sh [APP] [HELPER]
#
# Defaults: the Release standalone and the end-to-end helper of build/.
# Every process started here is stopped here, by process id.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
app="${1:-$root/build/Velour_artefacts/Release/Standalone/Velour}"
helper="${2:-$root/build/tests/velour_e2e_helper}"
seconds=10
target=2.0
[ -x "$app" ] || { echo "no app at $app (build Velour_Standalone)"; exit 2; }
[ -x "$helper" ] || { echo "no helper at $helper (build velour_e2e_helper)"; exit 2; }

source "$root/tests/e2e/e2e_lib.sh"
artefacts="$work"

write_jack_settings
start_services
start_app
main_window >/dev/null || die "no visible window"

# A steady tone for longer than the measurement; let start-up work and the first
# paints settle before measuring.
"$helper" tone 1000 -12 $((seconds + 4)) >"$work/tone.log" 2>&1 &
tone_pid=$!
pids+=("$tone_pid")
sleep 3
jack_lsp -c 2>/dev/null | grep -q 'velour_probe' || die "the tone source is not connected"

ticks=$(getconf CLK_TCK)
process_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
thread_ticks()   # one line per thread: TID TICKS NAME
{
    python3 -c '
import glob, sys
for path in glob.glob(f"/proc/{sys.argv[1]}/task/*/stat"):
    try:
        text = open(path).read()
    except OSError:
        continue
    # The name sits in parentheses and may hold spaces; utime and stime are the
    # 14th and 15th fields of the whole line, the 12th and 13th after the name.
    head, _, tail = text.rpartition(")")
    tid, _, name = head.partition(" (")
    fields = tail.split()
    print(tid, int(fields[11]) + int(fields[12]), name.replace(" ", "_") or "-")
' "$app_pid"
}

thread_ticks >"$work/threads-before"
before=$(process_ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(process_ticks)
end=$(date +%s.%N)
thread_ticks >"$work/threads-after"

kill -0 "$tone_pid" 2>/dev/null || echo "warning: the tone ended before the measurement did"

python3 - "$before" "$after" "$start" "$end" "$ticks" "$target" "$work/threads-before" "$work/threads-after" "$app_pid" <<'PY'
import sys
before, after, start, end, ticks, target = map(float, sys.argv[1:7])
wall = end - start
percent = 100.0 * (after - before) / ticks / wall
print(f"app CPU over {wall:.1f} s: {percent:.2f} % of one core (target: under {target:g} %)")

def read(path):
    rows = {}
    for line in open(path):
        tid, t, *name = line.split()
        rows[tid] = (float(t), " ".join(name))
    return rows
b, a = read(sys.argv[7]), read(sys.argv[8])
for tid, (t, name) in sorted(a.items(), key=lambda kv: -(kv[1][0] - b.get(kv[0], (0.0, ""))[0])):
    share = 100.0 * (t - b.get(tid, (0.0, ""))[0]) / ticks / wall
    if share > 0.0:
        role = " (message thread)" if tid == sys.argv[9] else ""
        print(f"  thread {tid:>7} {name + role:<30} {share:6.2f} %")
print("within target" if percent < target else "ABOVE TARGET")
sys.exit(0 if percent < target else 1)
PY
