#!/usr/bin/env bash
# The real window on a screen of scale 2: Xvfb, the SDL backend, the scale told by the X resource
# database (Xft.dpi: 192) or by GDK_SCALE=2; xdotool as the user.
# usage: xvfb_hidpi_test.sh BUGPOST SERVICE ARTIFACT_DIR xft|gdk
set -uo pipefail
bugpost=$1 service=$2 art=${BUGPOST_ARTIFACTS:-$3} how=$4
mkdir -p "$art"
work=$(mktemp -d)
source "$(dirname "$0")/desktop_lib.sh"

# -noreset: the resource database set below must outlive xrdb's own connection.
start_xvfb 1920x1080x24 -noreset

scale_env=()
case "$how" in
  xft)
    printf 'Xft.dpi:\t192\n' | DISPLAY=$display xrdb -nocpp -merge || fail "xrdb could not set Xft.dpi"
    DISPLAY=$display xrdb -query | grep -q '^Xft.dpi:[[:space:]]*192$' || fail "Xft.dpi is not in the resource database"
    ;;
  gdk) scale_env=(GDK_SCALE=2) ;;
  *) fail "unknown way to set the scale: $how" ;;
esac

start_service
make_report
env -u BUGPOST_BACKEND -u BUGPOST_SCALE -u GDK_SCALE "${scale_env[@]}" DISPLAY=$display HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/run" MOBI_VORPINAPI_NET_HOST=127.0.0.1:$port "$bugpost" "$work/crash" >"$work/bugpost.log" 2>&1 &
bp=$!
pids+=($bp)

find_window "$bp"
sleep 0.5
window_geometry "$wid"
[ "$w" = 764 ] && [ "$h" = 524 ] || fail "window is ${w}x${h}, not 764x524"
# Centred on the screen as at scale 1, in device pixels.
[ "$x" = $(((1920 - 764) / 2)) ] && [ "$y" = $(((1080 - 524) / 2)) ] || fail "window is not centred: $x,$y"

shot="$art/app-xvfb-scale2-$how.png"
DISPLAY=$display import -window root "$shot" || fail "no screenshot"
convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage "$art/app-xvfb-scale2-$how-window.png"
# The colour at logical window point (px, py), read at its device pixel, as "r g b".
pixel() {
  convert "$shot" -crop "1x1+$((x + 2 * $1))+$((y + 2 * $2))" -depth 8 txt:- |
    sed -n 's/.*srgb(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p'
}
read -r r g b <<<"$(pixel 100 5)"
[ "$b" -gt 200 ] && [ "$g" -gt 150 ] && [ "$r" -lt 60 ] || fail "caption band is $r $g $b, not blue"
read -r r g b <<<"$(pixel 352 3)"
[ "$b" -gt 200 ] && [ "$r" -lt 60 ] || fail "close button is $r $g $b, not blue"
read -r r g b <<<"$(pixel 160 225)"
[ "$g" -gt 180 ] && [ "$r" -lt 90 ] && [ "$b" -lt 70 ] || fail "send button face is $r $g $b, not green"
# The headline's ink spans its doubled box: about four times the dark pixels of scale 1 (> 40).
ink=$(convert "$shot" -crop "600x44+$((x + 60))+$((y + 140))" -colorspace gray -threshold 75% -negate \
  -format '%[fx:mean*w*h]' info:)
[ "${ink%.*}" -gt 160 ] || fail "no headline text in its box ($ink dark pixels)"

# Device (2x, 2y) is the logical (x, y): the green button's middle sends.
DISPLAY=$display xdotool mousemove $((x + 400)) $((y + 450)) sleep 0.2 click 1
expect_clean_exit

stored=$(find "$work/service" -type f -size 300000c -exec cmp -s {} "$work/crash.dmp" \; -print | head -n1)
[ -n "$stored" ] || fail "the service holds no copy of the minidump"
echo "PASS: ${w}x${h} window at ($x, $y) on scale 2 ($how), probed, sent and closed; screenshot $shot"
