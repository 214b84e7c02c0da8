# Shared pieces of the real-desktop tests: a private Xvfb, the reference service, a report, the
# program's window and pixel probes of screenshots. Sourced; the caller sets `art` and `work`.
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Xvfb picks a free display number itself, so parallel runs never collide. Sets `display`.
# usage: start_xvfb [SCREEN [XVFB-ARGS...]], SCREEN 1024x768x24 unless given.
start_xvfb() {
  local screen=${1:-1024x768x24}
  shift $(($# > 0 ? 1 : 0))
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  display=""
  for _ in $(seq 100); do
    local n
    n=$(tr -dc '0-9' <"$work/display" 2>/dev/null)
    if [ -n "$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then display=":$n"; return; fi
    sleep 0.05
  done
  fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# The reference service on a free loopback port. Sets `port`.
start_service() {
  "$service" --listen 127.0.0.1:0 --data "$work/service" >"$work/service.log" 2>&1 &
  pids+=($!)
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/service.log")
    [ -n "$port" ] && return
    sleep 0.05
  done
  fail "service did not start: $(cat "$work/service.log")"
}

make_report() {
  head -c 300000 /dev/urandom >"$work/crash.dmp"
  printf 'sample text report\n' >"$work/crash.txt"
  mkdir -p "$work/home" "$work/run"
  chmod 700 "$work/run"
}

# True when the service holds a byte-for-byte copy of the minidump.
report_stored() {
  [ -n "$(find "$work/service" -type f -size 300000c -exec cmp -s {} "$work/crash.dmp" \; -print 2>/dev/null | head -n1)" ]
}

# The visible X window of process $1 on `display`. Sets `wid`.
find_window() {
  wid=""
  for _ in $(seq 200); do
    wid=$(DISPLAY=$display xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1)
    [ -n "$wid" ] && return
    kill -0 "$1" 2>/dev/null || fail "bugpost ended before showing its window: $(cat "$work/bugpost.log")"
    sleep 0.05
  done
  fail "no window appeared"
}

# The window's place and size on the screen. Sets x y w h.
window_geometry() {
  local g
  g=$(DISPLAY=$display xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *\([0-9-]*\).*/\1/p' <<<"$g")
  y=$(sed -n 's/.*Absolute upper-left Y: *\([0-9-]*\).*/\1/p' <<<"$g")
  w=$(sed -n 's/.*Width: *\([0-9]*\).*/\1/p' <<<"$g")
  h=$(sed -n 's/.*Height: *\([0-9]*\).*/\1/p' <<<"$g")
}

shoot() { DISPLAY=$display import -window root "$1" || fail "no screenshot"; }

# The colour at screen point ($2, $3) of screenshot $1 as "r g b".
pixel() {
  convert "$1" -crop "1x1+$2+$3" -format '%[fx:round(255*r)] %[fx:round(255*g)] %[fx:round(255*b)]' info:
}

# The skin as the user sees it, the window's top-left at screen ($2, $3) in screenshot $1: the
# blue caption band, the green send button and the white cross of the close button. $5, the
# window's scale, is 1 unless given.
probe_skin() {
  local r g b k=${5:-1}
  read -r r g b <<<"$(pixel "$1" $(($2 + 100 * k)) $(($3 + 5 * k)))"
  [ "$b" -gt 200 ] && [ "$g" -gt 150 ] && [ "$r" -lt 60 ] || fail "$4: caption band is $r $g $b, not blue"
  read -r r g b <<<"$(pixel "$1" $(($2 + 160 * k)) $(($3 + 225 * k)))"
  [ "$g" -gt 180 ] && [ "$r" -lt 90 ] && [ "$b" -lt 70 ] || fail "$4: send button face is $r $g $b, not green"
  read -r r g b <<<"$(pixel "$1" $(($2 + 365 * k)) $(($3 + 18 * k)))"
  [ "$r" -gt 220 ] && [ "$g" -gt 220 ] && [ "$b" -gt 220 ] || fail "$4: no close button cross ($r $g $b)"
  read -r r g b <<<"$(pixel "$1" $(($2 + 330 * k)) $(($3 + 18 * k)))"
  [ "$b" -gt 200 ] && [ "$r" -lt 60 ] || fail "$4: beside the close button is $r $g $b, not the band"
}

# Waits (30 s at most) for the program ($bp) to end after sending; fails unless its status is 0,
# showing the end of LOG when given.
# usage: expect_clean_exit [LOG]
expect_clean_exit() {
  for _ in $(seq 300); do kill -0 "$bp" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$bp" 2>/dev/null && fail "bugpost did not end after sending"
  wait "$bp"
  local status=$?
  [ "$status" = 0 ] || fail "bugpost exited with $status${1:+: $(tail -n 20 "$1")}"
}
