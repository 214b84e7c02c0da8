#!/usr/bin/env bash
# The window on native Wayland: weston (its X11 backend, which has a seat) inside Xvfb, bugpost
# with no DISPLAY, weston's output at scale K. At 1 the dialog must appear in weston's output,
# move by its caption through the compositor and send the report when its green button is
# clicked; at 2 it must cover twice its size with its text drawn at device pixels, and send.
# usage: xvfb_weston_test.sh BUGPOST SERVICE ARTIFACT_DIR K
set -uo pipefail
bugpost=$1 service=$2 art=${BUGPOST_ARTIFACTS:-$3} k=$4
mkdir -p "$art"
work=$(mktemp -d)
source "$(dirname "$0")/desktop_lib.sh"

# Weston's output is 640x480 logical pixels, 640k x 480k on the X screen, which leaves room
# outside it for the pointer to leave it.
ow=640 oh=480
sw=$((ow * k + 120)) sh=$((oh * k + 120))
start_xvfb "${sw}x${sh}x24"
start_service
make_report
socket=bugpost-test-wl
DISPLAY=$display XDG_RUNTIME_DIR="$work/run" weston --backend=x11-backend.so --use-pixman --no-config \
  --socket=$socket --width=$ow --height=$oh --scale="$k" --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -S "$work/run/$socket" ] && break; sleep 0.05; done
[ -S "$work/run/$socket" ] || fail "weston did not start: $(cat "$work/weston.log")"
sleep 1  # its shell and panel

# bugpost on weston, its Wayland traffic logged: the log tells what reached the dialog.
# usage: start_bugpost LOG [VAR=VALUE...]; sets bp.
start_bugpost() {
  local log=$1
  shift
  env -u BUGPOST_BACKEND -u BUGPOST_SCALE -u GDK_SCALE -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS "$@" \
    WAYLAND_DISPLAY=$socket WAYLAND_DEBUG=client HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    MOBI_VORPINAPI_NET_HOST=127.0.0.1:$port "$bugpost" "$work/crash" >"$log" 2>&1 &
  bp=$!
  pids+=($bp)
  blog=$log
}

# The dialog's top-left in screenshot $1: the box around the blue caption band's pixels inside
# weston's output, which must be the band's full width. Sets x y, or fails.
locate() {
  local box
  box=$(convert "$1" -crop "$((ow * k))x$((oh * k))+0+0" +repage -fuzz 10% -fill black +opaque "rgb(19,179,232)" \
    -fill white -opaque "rgb(19,179,232)" -format '%@' info: 2>/dev/null)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  [ "${BASH_REMATCH[1]}" -ge $((370 * k)) ] && [ "${BASH_REMATCH[2]}" -ge $((30 * k)) ] || return 1
  x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
}

# Waits for bugpost's dialog to show in weston's output; screenshot $1. Sets x y.
await_dialog() {
  for _ in $(seq 60); do
    kill -0 "$bp" 2>/dev/null || fail "bugpost ended without showing its window: $(grep -v '^\[' "$blog")"
    shoot "$1"
    locate "$1" && return
    sleep 0.25
  done
  fail "no dialog in weston's output"
}

# Weston's X11 backend moves its pointer by the difference between successive X pointer
# motions, but puts it where the X pointer enters its window, and XTest motions that it misses
# (a loaded machine) leave its pointer astray for good. So the pointer reaches a point of the
# screen by leaving weston's window and entering it there.
enter_at() {
  DISPLAY=$display xdotool mousemove $((sw - 10)) $((sh - 10)) sleep 0.05 mousemove "$1" "$2"
}
# The last pointer position the dialog was told of, in its logical pixels, as "x y".
heard() {
  grep -aE 'wl_pointer@[0-9]+\.(enter|motion)\(' "$blog" | tail -n1 |
    sed -E 's/.*, (-?[0-9]+)\.[0-9]+, (-?[0-9]+)\.[0-9]+\)$/\1 \2/'
}
# The pointer onto logical point ($1, $2) of the dialog whose top-left is at (x, y), and waits
# until the dialog has been told it is there.
point_at() {
  for try in 1 2 3; do
    enter_at $((x + k * $1)) $((y + k * $2))
    for _ in $(seq 40); do
      [ "$(heard)" = "$1 $2" ] && return
      sleep 0.05
    done
    echo "the dialog did not hear of the pointer at $1,$2 (try $try; last heard: $(heard))"
  done
  fail "the pointer never reached the dialog's $1,$2"
}
# The pointer out of the way, on the panel, where weston draws it on no part of the dialog.
park() {
  enter_at $((k * ow / 2)) $((k * 12))
  sleep 0.2
}

# The headline's box (logical 30,60 320x40) of screenshot $1 into $2, at device pixels.
headline() { convert "$1" -crop "$((320 * k))x$((40 * k))+$((x + 30 * k))+$((y + 60 * k))" +repage "$2"; }
dark_pixels() { convert "$1" -colorspace gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:; }
differing_pixels() { compare -metric AE -fuzz 20% "$1" "$2" null: 2>&1; }

if [ "$k" = 1 ]; then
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
else
  # The same dialog drawn at scale 1, which weston enlarges: sampled back to its own pixels and
  # enlarged by nearest pixel, it is what pixel-doubling would show.
  start_bugpost "$work/bugpost-scale1.log" BUGPOST_SCALE=1
  park
  await_dialog "$work/scale1.png"
  sleep 0.5
  shoot "$work/scale1.png"
  locate "$work/scale1.png" || fail "the scale-1 dialog is gone"
  headline "$work/scale1.png" "$work/headline1.png"
  convert "$work/headline1.png" -sample 50% -sample 200% "$art/app-weston-scale$k-doubled-headline.png"
  kill "$bp"
  wait "$bp" 2>/dev/null
  for _ in $(seq 40); do
    shoot "$work/gone.png"
    locate "$work/gone.png" || break
    sleep 0.1
  done
fi

start_bugpost "$work/bugpost.log"
park
shot="$art/app-weston-scale$k.png"
await_dialog "$shot"
sleep 0.5
shoot "$shot"
locate "$shot" || fail "dialog gone"
probe_skin "$shot" "$x" "$y" "wayland at scale $k" "$k"

if [ "$k" = 1 ]; then
  # Resting on the close button long enough for its tooltip must not cost the connection.
  point_at 300 18
  point_at 365 18
  sleep 1.5
  kill -0 "$bp" 2>/dev/null || fail "bugpost ended while the pointer rested on the close button"
  grep -av '^\[' "$blog" | grep -q "error" && fail "bugpost: $(grep -av '^\[' "$blog")"
  park
  shoot "$shot"
  locate "$shot" || fail "dialog gone after resting on the close button"

  # Caption drag: the press asks weston to move the window, and weston moves it with the pointer.
  dx=$((x + 382 + 80 > ow ? -80 : 80)) dy=$((y + 262 + 60 > oh ? -60 : 60))
  x0=$x y0=$y
  moves=$(grep -acE -- '-> xdg_toplevel@[0-9]+\.move\(' "$blog")
  point_at 150 15
  DISPLAY=$display xdotool mousedown 1
  for _ in $(seq 60); do
    [ "$(grep -acE -- '-> xdg_toplevel@[0-9]+\.move\(' "$blog")" -gt "$moves" ] && break
    sleep 0.05
  done
  [ "$(grep -acE -- '-> xdg_toplevel@[0-9]+\.move\(' "$blog")" -gt "$moves" ] ||
    fail "the press on the caption asked weston for no move"
  DISPLAY=$display xdotool mousemove $((x + 150 + dx / 2)) $((y + 15 + dy / 2)) sleep 0.1 \
    mousemove $((x + 150 + dx)) $((y + 15 + dy)) sleep 0.2 mouseup 1
  park
  moved="$art/app-weston-moved.png"
  shoot "$moved"
  locate "$moved" || fail "dialog gone after the drag"
  [ $((x - x0)) = $dx ] && [ $((y - y0)) = $dy ] || fail "drag by $dx,$dy moved the window by $((x - x0)),$((y - y0))"
  probe_skin "$moved" "$x" "$y" "wayland after the drag"
else
  # The surface's buffer is at the output's scale: the window keeps its logical size in weston
  # and covers K times its size on the screen.
  grep -aq -- "set_buffer_scale($k)" "$blog" || fail "the surface's buffer scale was never set to $k"
  grep -aqE -- "create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, $((382 * k)), $((262 * k)), " "$blog" ||
    fail "no buffer of $((382 * k))x$((262 * k)) pixels"
  box=$(convert "$shot" -crop "$((ow * k))x$((oh * k))+0+0" +repage -fuzz 4% -fill black +opaque white \
    -fill white -opaque white -format '%@' info:)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no white body in the dialog"
  wide=${BASH_REMATCH[1]} high=$((BASH_REMATCH[2] + BASH_REMATCH[4] - y))
  [ "$wide" = $((382 * k)) ] && [ "$high" = $((262 * k)) ] || fail "the dialog covers ${wide}x${high}, not $((382 * k))x$((262 * k))"
  # Text at device pixels: finer than the logical pixel (unlike its own pixel-doubled copy), unlike
  # the pixel-doubled scale-1 headline, and with more fully dark pixels than that.
  headline "$shot" "$art/app-weston-scale$k-headline.png"
  convert "$art/app-weston-scale$k-headline.png" -sample 50% -sample 200% "$work/self-doubled.png"
  fine=$(differing_pixels "$art/app-weston-scale$k-headline.png" "$work/self-doubled.png")
  apart=$(differing_pixels "$art/app-weston-scale$k-headline.png" "$art/app-weston-scale$k-doubled-headline.png")
  ink=$(dark_pixels "$art/app-weston-scale$k-headline.png")
  ink1=$(dark_pixels "$art/app-weston-scale$k-doubled-headline.png")
  echo "headline: $fine pixels finer than a logical pixel, $apart unlike the doubled scale 1; dark pixels $ink against $ink1"
  [ "${fine%.*}" -gt 300 ] || fail "the headline is pixel-doubled ($fine pixels finer than a logical pixel)"
  [ "${apart%.*}" -gt 300 ] || fail "the headline is the doubled scale-1 one ($apart pixels differ)"
  [ "$ink" -gt $((ink1 * 3 / 2)) ] || fail "the headline's ink ($ink dark pixels) is no more distinct than doubled scale 1 ($ink1)"
fi

point_at 200 225
DISPLAY=$display xdotool click 1
expect_clean_exit "$blog"
report_stored || fail "the service holds no copy of the minidump"
echo "PASS: dialog shown natively on Wayland at scale $k, driven, sent; screenshots in $art"
