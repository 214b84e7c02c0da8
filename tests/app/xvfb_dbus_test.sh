#!/usr/bin/env bash
# Without a session bus the program must not leave a bus daemon behind: run it under Xvfb with
# no DBUS_SESSION_BUS_ADDRESS, close it, and look for a dbus-daemon carrying our environment.
# usage: xvfb_dbus_test.sh BUGPOST ARTIFACT_DIR
set -uo pipefail
bugpost=$1 art=${BUGPOST_ARTIFACTS:-$2}
mkdir -p "$art"
work=$(mktemp -d)
source "$(dirname "$0")/desktop_lib.sh"

# dbus-daemons whose environment holds this run's private HOME (a daemon that libdbus
# autolaunched has left our process tree, but not our environment).
ours() {
  for p in $(pgrep -x dbus-daemon); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "HOME=$work/home" && echo "$p"
  done
}
leftover=()
trap 'for p in "${leftover[@]}"; do kill "$p" 2>/dev/null; done; cleanup' EXIT

start_xvfb
make_report
env -u BUGPOST_BACKEND -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS DISPLAY=$display HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" MOBI_VORPINAPI_NET_HOST=127.0.0.1:1 "$bugpost" "$work/crash" >"$work/bugpost.log" 2>&1 &
bp=$!
pids+=($bp)
find_window "$bp"
sleep 0.5
window_geometry "$wid"
DISPLAY=$display xdotool mousemove $((x + 365)) $((y + 18)) sleep 0.2 click 1
for _ in $(seq 50); do kill -0 "$bp" 2>/dev/null || break; sleep 0.1; done
kill -0 "$bp" 2>/dev/null && fail "the close button did not close the window"
sleep 0.5
leftover=($(ours))
[ ${#leftover[@]} = 0 ] || fail "dbus-daemon left running: pid ${leftover[*]}"
echo "PASS: no bus daemon left behind"
