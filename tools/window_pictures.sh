#!/usr/bin/env bash
# Takes the README's pictures of the report dialog from the real program on a private Xvfb
# display: docs/bugpost-window.png at scale 1 and docs/bugpost-window-scale2.png with Xft.dpi 192.
# Usage: window_pictures.sh path/to/bugpost [OUT_DIR]
set -uo pipefail
bugpost=$1
out=${2:-$(cd "$(dirname "$0")/.." && pwd)/docs}
work=$(mktemp -d)
source "$(dirname "$0")/../tests/app/desktop_lib.sh"
fail() { echo "window_pictures: $*" >&2; exit 1; }

head -c 1000 /dev/urandom >"$work/crash.dmp"
printf 'sample text report\n' >"$work/crash.txt"
for scale in 1 2; do
  start_xvfb 1920x1080x24 -noreset
  printf 'Xft.dpi:\t%d\n' $((96 * scale)) | DISPLAY=$display xrdb -nocpp -merge
  mkdir -p "$work/home$scale" "$work/run$scale"
  # A service that is never asked: the picture is the first screen.
  env -u BUGPOST_BACKEND -u BUGPOST_SCALE -u GDK_SCALE DISPLAY=$display HOME="$work/home$scale" \
    XDG_RUNTIME_DIR="$work/run$scale" MOBI_VORPINAPI_NET_HOST=127.0.0.1:9 "$bugpost" "$work/crash" >/dev/null 2>&1 &
  bp=$!
  pids+=($bp)
  wid=""
  for _ in $(seq 200); do
    wid=$(DISPLAY=$display xdotool search --onlyvisible --pid "$bp" 2>/dev/null | head -n1)
    [ -n "$wid" ] && break
    sleep 0.05
  done
  [ -n "$wid" ] || fail "no window at scale $scale"
  sleep 0.5
  name=bugpost-window.png
  [ "$scale" = 1 ] || name=bugpost-window-scale$scale.png
  DISPLAY=$display import -window "$wid" "png24:$out/$name" || fail "no picture at scale $scale"
  echo "$out/$name: $(identify -format '%wx%h' "$out/$name")"
done
