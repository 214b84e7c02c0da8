#!/usr/bin/env bash
# startup.sh [RUNS]: time from exec to a mapped window, median of RUNS (default 10), for bugpost
# on a sample report and for xmessage, in the same run on a private Xvfb screen.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-10}
build=${BUGPOST_BENCH_BUILD:-$root/build-plain}
bash "$root/scripts/build.sh" "$build" "" bugpost >/dev/null
command -v xmessage >/dev/null || { echo "startup.sh: needs xmessage (x11-utils)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/bugpost-startup.XXXXXX")
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cc -O2 -o "$work/mapwait" "$root/bench/startup/mapwait.c" -lX11

exec 3> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/displayfd" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/displayfd")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

printf 'dump' > "$work/report.dmp"; printf 'text' > "$work/report.txt"
export XDG_RUNTIME_DIR="$work" VORPIN_LOG_FILE="$work/log"
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
for _ in $(seq "$runs"); do
  "$work/mapwait" xmessage -timeout 30 bench >> "$work/xmessage.ms"
  "$work/mapwait" "$build/app/bugpost" "$work/report" >> "$work/bugpost.ms"
done
x=$(median < "$work/xmessage.ms"); b=$(median < "$work/bugpost.ms")
echo "exec to mapped window, median of $runs: bugpost ${b} ms, xmessage ${x} ms, ratio $(awk -v b="$b" -v x="$x" 'BEGIN {printf "%.2f", b/x}')"
