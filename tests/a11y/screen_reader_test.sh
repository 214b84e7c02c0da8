#!/usr/bin/env bash
# The report dialog as a screen reader sees it: a private session bus, at-spi2-core and pyatspi,
# the real window under Xvfb, the reference service behind a peer that reads the first upload
# slowly and fails it. First the same program on a bus without at-spi: it must stay silent and
# start nothing there.
# usage: screen_reader_test.sh BUGPOST SERVICE ARTIFACT_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${BP_PRIVATE_BUS:-}" ]; then
  BP_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
bugpost=$1 service=$2 art=${BUGPOST_ARTIFACTS:-$3}
py=/usr/bin/python3  # Debian's interpreter, which has pyatspi
mkdir -p "$art"
work=$(mktemp -d)
source "$here/../app/desktop_lib.sh"
a11y_bus_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}

start_xvfb
export DISPLAY=$display

head -c 8000000 /dev/urandom >"$work/crash.dmp"
printf 'sample text report\n' >"$work/crash.txt"
mkdir -p "$work/home" "$work/run"
run_bugpost() {  # run_bugpost HOST LOG: in the background, its pid in $bp
  env -u BUGPOST_BACKEND HOME="$work/home" XDG_RUNTIME_DIR="$work/run" MOBI_VORPINAPI_NET_HOST="$1" \
    "$bugpost" "$work/crash" >"$2" 2>&1 &
  bp=$!
  pids+=($bp)
}
wait_window() {
  for _ in $(seq 200); do
    wid=$(xdotool search --onlyvisible --pid "$bp" 2>/dev/null | head -n1)
    [ -n "$wid" ] && return 0
    kill -0 "$bp" 2>/dev/null || fail "bugpost ended before showing its window: $(cat "$1")"
    sleep 0.05
  done
  fail "no window appeared"
}

# 1. A session bus without at-spi: the window as before, nothing printed, no bus service activated.
a11y_bus_owned && fail "the private bus already has an accessibility bus"
run_bugpost 127.0.0.1:9 "$work/quiet.log"
wait_window "$work/quiet.log"
sleep 1
a11y_bus_owned && fail "bugpost activated the accessibility bus"
kill -TERM "$bp"
wait "$bp" 2>/dev/null
[ -s "$work/quiet.log" ] && fail "bugpost printed without an accessibility bus: $(cat "$work/quiet.log")"
a11y_bus_owned && fail "an accessibility bus outlived bugpost"
echo "no accessibility bus: window shown, nothing printed, nothing activated"

# 2. With at-spi: read, press, watch the progress, retry, see the report stored.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do a11y_bus_owned && break; sleep 0.05; done
a11y_bus_owned || fail "at-spi-bus-launcher did not start: $(cat "$work/launcher.log")"
/usr/libexec/at-spi2-registryd >"$work/registryd.log" 2>&1 &
pids+=($!)

start_service
listening() {  # listening LOG: the port a process printed as "listening on 127.0.0.1:PORT"
  local p=""
  for _ in $(seq 100); do
    p=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$1")
    [ -n "$p" ] && break
    sleep 0.05
  done
  echo "$p"
}
"$py" "$here/slow_upload_peer.py" "$port" >"$work/peer.log" 2>&1 &
pids+=($!)
peer=$(listening "$work/peer.log")
[ -n "$peer" ] || fail "peer did not start: $(cat "$work/peer.log")"

run_bugpost "127.0.0.1:$peer" "$work/bugpost.log"
wait_window "$work/bugpost.log"
timeout 150 "$py" "$here/screen_reader_probe.py" "$art/a11y-failed-state.png" || fail "probe: see above"
expect_clean_exit "$work/bugpost.log"
stored=$(find "$work/service" -type f -size 8000000c -exec cmp -s {} "$work/crash.dmp" \; -print | head -n1)
[ -n "$stored" ] || fail "the service holds no copy of the minidump"
echo "PASS: read by a screen reader, sent through the button's action, report stored"
