#!/usr/bin/env bash
# The real program in a real window: Xvfb, the SDL backend, xdotool as the user.
# usage: xvfb_program_test.sh BUGPOST SERVICE ARTIFACT_DIR
set -uo pipefail
bugpost=$1 service=$2 art=${BUGPOST_ARTIFACTS:-$3}
mkdir -p "$art"
work=$(mktemp -d)
source "$(dirname "$0")/desktop_lib.sh"

start_xvfb
start_service
make_report
env -u BUGPOST_BACKEND DISPLAY=$display HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  MOBI_VORPINAPI_NET_HOST=127.0.0.1:$port "$bugpost" "$work/crash" >"$work/bugpost.log" 2>&1 &
bp=$!
pids+=($bp)

find_window "$bp"
sleep 0.5
window_geometry "$wid"
[ "$w" = 382 ] && [ "$h" = 262 ] || fail "window is ${w}x${h}, not 382x262"

shot="$art/app-xvfb.png"
DISPLAY=$display import -window root "$shot" || fail "no screenshot"
# The colour at window point (px, py) as "r g b".
pixel() {
  convert "$shot" -crop "1x1+$((x + $1))+$((y + $2))" -depth 8 txt:- |
    sed -n 's/.*srgb(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p'
}
read -r r g b <<<"$(pixel 100 5)"
[ "$b" -gt 200 ] && [ "$g" -gt 150 ] && [ "$r" -lt 60 ] || fail "caption band is $r $g $b, not blue"
read -r r g b <<<"$(pixel 160 225)"
[ "$g" -gt 180 ] && [ "$r" -lt 90 ] && [ "$b" -lt 70 ] || fail "send button face is $r $g $b, not green"
ink=$(convert "$shot" -crop "300x22+$((x + 30))+$((y + 70))" -colorspace gray -threshold 75% -negate \
  -format '%[fx:mean*w*h]' info:)
[ "${ink%.*}" -gt 40 ] || fail "no headline text in its box ($ink dark pixels)"

DISPLAY=$display xdotool mousemove $((x + 200)) $((y + 225)) sleep 0.2 click 1
expect_clean_exit

reports=$(curl -s "http://127.0.0.1:$port/reports")
stored=$(find "$work/service" -type f -size 300000c -exec cmp -s {} "$work/crash.dmp" \; -print | head -n1)
[ -n "$stored" ] || fail "the service holds no copy of the minidump; reports: $reports"
echo "PASS: window shown, probed, sent and closed; screenshot $shot"
