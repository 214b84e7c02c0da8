#!/usr/bin/env bash
# Figures, not a test: milliseconds from exec to a visible window (median of RUNS) for bugpost
# without a session bus, on a session bus without at-spi, and on one with at-spi running, beside
# xmessage started the same way. Xvfb, no window manager.
# usage: startup.sh [BUGPOST [RUNS]]   (BUGPOST defaults to the plain tree's)
set -uo pipefail
if [ -z "${BP_PRIVATE_BUS:-}" ]; then
  BP_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
bugpost=${1:-$root/build-plain/app/bugpost} runs=${2:-10}
work=$(mktemp -d)
source "$root/tests/app/desktop_lib.sh"
start_xvfb
export DISPLAY=$display
head -c 300000 /dev/urandom >"$work/crash.dmp"
printf 'sample text report\n' >"$work/crash.txt"
mkdir -p "$work/home" "$work/run"

now_ms() { date +%s%3N; }
# one_run SEARCH... -- COMMAND...: ms until `xdotool search SEARCH` finds a visible window.
one_run() {
  local search=() cmd=()
  while [ "$1" != "--" ]; do search+=("$1"); shift; done
  shift
  cmd=("$@")
  local t0 t1
  t0=$(now_ms)
  "${cmd[@]}" >/dev/null 2>&1 &
  local p=$!
  until xdotool search --onlyvisible "${search[@]}" >/dev/null 2>&1; do sleep 0.005; done
  t1=$(now_ms)
  kill "$p" 2>/dev/null
  wait "$p" 2>/dev/null
  echo $((t1 - t0))
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
series() {  # series LABEL SEARCH... -- COMMAND...
  local label=$1
  shift
  local m
  m=$(for _ in $(seq "$runs"); do one_run "$@"; done | median)
  printf '%-40s %6s ms\n' "$label" "$m"
}
bp=(env -u BUGPOST_BACKEND HOME="$work/home" XDG_RUNTIME_DIR="$work/run" MOBI_VORPINAPI_NET_HOST=127.0.0.1:9
  "$bugpost" "$work/crash")

echo "exec to visible window, median of $runs:"
series "xmessage" --class xmessage -- xmessage -center hello
series "bugpost, no session bus" --class bugpost -- env -u DBUS_SESSION_BUS_ADDRESS "${bp[@]}"
series "bugpost, session bus without at-spi" --class bugpost -- "${bp[@]}"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.05
done
/usr/libexec/at-spi2-registryd >/dev/null 2>&1 &
pids+=($!)
sleep 0.5
series "bugpost, at-spi running" --class bugpost -- "${bp[@]}"
