#!/usr/bin/env bash
# The window on native Wayland: weston (its X11 backend, which has a seat) inside Xvfb, bugpost
# with no DISPLAY. The dialog must appear in weston's output, move by its caption through the
# compositor, and send the report when its green button is clicked.
# usage: xvfb_weston_test.sh BUGPOST SERVICE ARTIFACT_DIR
set -uo pipefail
bugpost=$1 service=$2 art=${BUGPOST_ARTIFACTS:-$3}
mkdir -p "$art"
work=$(mktemp -d)
source "$(dirname "$0")/desktop_lib.sh"

start_xvfb
start_service
make_report
socket=bugpost-test-wl
DISPLAY=$display XDG_RUNTIME_DIR="$work/run" weston --backend=x11-backend.so --use-pixman --no-config \
  --socket=$socket --width=800 --height=600 --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -S "$work/run/$socket" ] && break; sleep 0.05; done
[ -S "$work/run/$socket" ] || fail "weston did not start: $(cat "$work/weston.log")"
sleep 1  # its shell and panel

# A compositor without a seat cannot drive the dialog: bugpost says so and ends as without a
# display, at once, the report left in place.
XDG_RUNTIME_DIR="$work/run" weston --backend=headless-backend.so --no-config --socket=$socket-noseat \
  --idle-time=0 >"$work/weston-noseat.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -S "$work/run/$socket-noseat" ] && break; sleep 0.05; done
[ -S "$work/run/$socket-noseat" ] || fail "headless weston did not start: $(cat "$work/weston-noseat.log")"
env -u BUGPOST_BACKEND -u DISPLAY WAYLAND_DISPLAY=$socket-noseat HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  MOBI_VORPINAPI_NET_HOST=127.0.0.1:$port timeout 20 "$bugpost" "$work/crash" >"$work/noseat.log" 2>&1
status=$?
[ "$status" = 1 ] || fail "without a seat bugpost ended with $status: $(cat "$work/noseat.log")"
grep -q "wl_seat" "$work/noseat.log" && grep -q "no display" "$work/noseat.log" ||
  fail "without a seat bugpost said: $(cat "$work/noseat.log")"
[ -f "$work/crash.dmp" ] && [ -f "$work/crash.txt" ] || fail "the report is gone"

env -u BUGPOST_BACKEND -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY=$socket HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" MOBI_VORPINAPI_NET_HOST=127.0.0.1:$port "$bugpost" "$work/crash" \
  >"$work/bugpost.log" 2>&1 &
bp=$!
pids+=($bp)

# The dialog's top-left in screenshot $1: the box around the blue caption band's pixels inside
# weston's output, which must be the band's full width. Sets x y, or fails.
locate() {
  local box
  box=$(convert "$1" -crop 800x600+0+0 +repage -fuzz 10% -fill black +opaque "rgb(19,179,232)" \
    -fill white -opaque "rgb(19,179,232)" -format '%@' info: 2>/dev/null)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  [ "${BASH_REMATCH[1]}" -ge 370 ] && [ "${BASH_REMATCH[2]}" -ge 30 ] || return 1
  x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
}

shot="$art/app-weston.png"
found=""
for _ in $(seq 40); do
  kill -0 "$bp" 2>/dev/null || fail "bugpost ended without showing its window: $(cat "$work/bugpost.log")"
  shoot "$shot"
  if locate "$shot"; then found=1; break; fi
  sleep 0.25
done
[ -n "$found" ] || fail "no dialog in weston's output: $(cat "$work/bugpost.log")"
sleep 0.5
shoot "$shot"
locate "$shot" || fail "dialog gone"
probe_skin "$shot" "$x" "$y" "wayland"

# Resting on the close button long enough for its tooltip must not cost the connection.
DISPLAY=$display xdotool mousemove $((x + 300)) $((y + 18)) sleep 0.2 mousemove $((x + 365)) $((y + 18)) sleep 1.5
kill -0 "$bp" 2>/dev/null || fail "bugpost ended while the pointer rested on the close button"
grep -q "error" "$work/bugpost.log" && fail "bugpost: $(cat "$work/bugpost.log")"
shoot "$shot"
locate "$shot" || fail "dialog gone after resting on the close button"

# Caption drag: the compositor moves the window.
dx=$((x > 300 ? -80 : 80)) dy=$((y > 250 ? -60 : 60))
x0=$x y0=$y
DISPLAY=$display xdotool mousemove $((x + 150)) $((y + 15)) sleep 0.2 mousedown 1 sleep 0.2 \
  mousemove $((x + 150 + dx / 2)) $((y + 15 + dy / 2)) sleep 0.1 mousemove $((x + 150 + dx)) $((y + 15 + dy)) \
  sleep 0.2 mouseup 1
sleep 0.5
moved="$art/app-weston-moved.png"
shoot "$moved"
locate "$moved" || fail "dialog gone after the drag"
[ $((x - x0)) = $dx ] && [ $((y - y0)) = $dy ] || fail "drag by $dx,$dy moved the window by $((x - x0)),$((y - y0))"
probe_skin "$moved" "$x" "$y" "wayland after the drag"

DISPLAY=$display xdotool mousemove $((x + 200)) $((y + 225)) sleep 0.2 click 1
for _ in $(seq 300); do kill -0 "$bp" 2>/dev/null || break; sleep 0.1; done
kill -0 "$bp" 2>/dev/null && fail "bugpost did not end after sending"
wait "$bp"
status=$?
[ "$status" = 0 ] || fail "bugpost exited with $status: $(cat "$work/bugpost.log")"
report_stored || fail "the service holds no copy of the minidump"
echo "PASS: dialog shown natively on Wayland, dragged, sent; screenshots $shot $moved"
