#!/usr/bin/env bash
# crash_capture.sh [RUNS]: for bugpost-crashme thread with 2, 20 and 200 threads, the time from the
# crash to the crashed process's end (by which BASE.dmp and BASE.txt are in place: the handler
# waits for the dump helper), beside the time `gdb -batch -p PID -ex 'thread apply all bt'` takes
# on the same process just before it crashes. Prints the median of RUNS (default 5) and the ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
build=${BUGPOST_BENCH_BUILD:-$root/build-plain}
command -v gdb >/dev/null || { echo "crash_capture.sh: needs gdb (scripts/setup.sh installs it)" >&2; exit 1; }

bash "$root/scripts/build.sh" "$build" "" bugpost-crashme >/dev/null
bash "$root/scripts/build.sh" "$build" "" bugpost-dump >/dev/null
crashme="$build/handler/bugpost-crashme"
export BUGPOST_DUMP="$build/handler/bugpost-dump"

work=$(mktemp -d "${TMPDIR:-/tmp}/bugpost-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
ulimit -c 0  # a core file would be written after the report and count against it

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-8s %16s %16s %8s\n' threads "capture (ms)" "gdb bt (ms)" ratio
for threads in 2 20 200; do
  : > "$work/capture" ; : > "$work/gdb"
  for run in $(seq "$runs"); do
    reports="$work/r-$threads-$run"
    coproc CRASH { exec "$crashme" --wait --threads "$threads" --reports-dir "$reports" --sender /bin/true thread 2>/dev/null; }
    crash_pid=$CRASH_PID
    read -r word pid <&"${CRASH[0]}"
    [ "$word" = ready ] || { echo "crash_capture.sh: crashme did not start" >&2; exit 1; }
    # Every thread is alive and parked: the debugger sees the process the handler will see.
    t0=$(now_ns)
    gdb -batch -p "$pid" -ex 'thread apply all bt' > "$work/gdb.out" 2>&1
    t1=$(now_ns)
    seen=$(grep -c '^Thread ' "$work/gdb.out" || true)
    [ "$seen" -eq $(( threads + 1 )) ] || { echo "crash_capture.sh: gdb listed $seen threads, expected $(( threads + 1 ))" >&2; exit 1; }
    echo go >&"${CRASH[1]}"
    read -r word crash_ns <&"${CRASH[0]}"
    { wait "$crash_pid"; } 2>/dev/null || true
    t2=$(now_ns)
    ls "$reports"/*.dmp "$reports"/*.txt >/dev/null 2>&1 || { echo "crash_capture.sh: no report for $threads threads" >&2; exit 1; }
    echo $(( (t2 - crash_ns) / 1000 )) >> "$work/capture"
    echo $(( (t1 - t0) / 1000 )) >> "$work/gdb"
  done
  capture=$(median < "$work/capture"); gdb_us=$(median < "$work/gdb")
  awk -v n="$threads" -v c="$capture" -v g="$gdb_us" 'BEGIN { printf "%-8d %16.1f %16.1f %8.2f\n", n, c / 1000, g / 1000, c / g }'
done
echo "capture: crash to the process's end, both files in place; gdb: attach, backtrace every thread, detach"
echo "ratio: capture / gdb; median of $runs runs each"
