#!/usr/bin/env bash
# The window under a real window manager (openbox): its title, and minimise and restore in the
# ready and the failed state, each one action, the window coming back exactly as it was.
# usage: xvfb_openbox_test.sh BUGPOST SERVICE ARTIFACT_DIR
set -uo pipefail
bugpost=$1 service=$2 art=${BUGPOST_ARTIFACTS:-$3}
mkdir -p "$art"
work=$(mktemp -d)
source "$(dirname "$0")/desktop_lib.sh"

start_xvfb
# A window manager that lost a race for the new display gets another chance.
for _ in 1 2 3; do
  DISPLAY=$display openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do DISPLAY=$display wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
  DISPLAY=$display wmctrl -m >/dev/null 2>&1 && break
  sleep 0.2
done
DISPLAY=$display wmctrl -m >/dev/null 2>&1 || fail "openbox did not start: $(cat "$work/openbox.log")"

# A closed port: the attempt fails at once, which gives the failed state.
make_report
env -u BUGPOST_BACKEND -u WAYLAND_DISPLAY DISPLAY=$display HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  MOBI_VORPINAPI_NET_HOST=127.0.0.1:1 "$bugpost" "$work/crash" >"$work/bugpost.log" 2>&1 &
bp=$!
pids+=($bp)
find_window "$bp"
sleep 0.5

names=$(LC_ALL=C.UTF-8 DISPLAY=$display xprop -id "$wid" _NET_WM_NAME WM_NAME)
for prop in _NET_WM_NAME WM_NAME; do
  grep -q "^$prop(.*) = \"错误反馈\"$" <<<"$names" || fail "title: $names"
done

hidden() { DISPLAY=$display xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
viewable() { DISPLAY=$display xwininfo -id "$wid" | grep -q 'Map State: IsViewable'; }
# Waits up to 5 s for condition $1 to become $2 (0 true, 1 false).
await() {
  for _ in $(seq 100); do
    "$1"; [ $? = "$2" ] && return 0
    sleep 0.05
  done
  return 1
}

# One minimise, one restore; the window before and after must be the same picture.
cycle() {
  local state=$1 before="$art/app-openbox-$1-before.png" after="$art/app-openbox-$1-restored.png"
  window_geometry "$wid"
  [ "$w" = 382 ] && [ "$h" = 262 ] || fail "$state: window is ${w}x${h}, not 382x262"
  shoot "$before"
  probe_skin "$before" "$x" "$y" "$state before minimising"
  DISPLAY=$display xdotool windowminimize "$wid"
  await hidden 0 || fail "$state: not minimised"
  await viewable 1 || fail "$state: still viewable after minimising"
  sleep 1.5  # a window that bounces back does so at once
  hidden && ! viewable || fail "$state: came back by itself after one minimise"
  DISPLAY=$display wmctrl -i -a "$wid"
  await viewable 0 || fail "$state: not restored by one activation"
  hidden && fail "$state: still marked hidden after restoring"
  sleep 0.5
  window_geometry "$wid"
  shoot "$after"
  probe_skin "$after" "$x" "$y" "$state after restoring"
  local diff
  convert "$before" -crop "382x262+$x+$y" +repage "$work/a.png"
  convert "$after" -crop "382x262+$x+$y" +repage "$work/b.png"
  diff=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1)
  [ "$diff" = 0 ] || fail "$state: $diff pixels differ from before minimising"
}

cycle ready
# The failed state: the send button (now "重试") came back after the refused attempt.
DISPLAY=$display xdotool mousemove $((x + 200)) $((y + 225)) sleep 0.2 click 1 mousemove $((x + 20)) $((y + 150))
for _ in $(seq 100); do grep -q 'ERROR\|发送' "$work/home/.local/state/Vorpin/bugpost.log" 2>/dev/null && break; sleep 0.1; done
[ -s "$work/home/.local/state/Vorpin/bugpost.log" ] || fail "no failed attempt logged"
sleep 0.5
cycle failed

# The close button works after the two round trips.
DISPLAY=$display xdotool mousemove $((x + 365)) $((y + 18)) sleep 0.2 click 1
for _ in $(seq 50); do kill -0 "$bp" 2>/dev/null || break; sleep 0.1; done
kill -0 "$bp" 2>/dev/null && fail "the close button did not close the window"
echo "PASS: title, minimise and restore when ready and after a failure; pictures in $art"
