#!/usr/bin/env bash
# The main job, the whole road of a crash: build, start the local reference service, run a program
# that crashes (bugpost-crashme segv, linked with the crash handler), let the handler's helper write
# the report and start the sender, and show where the service stored the report and the first lines
# of its text report. With a display the sender is the report dialog (press its green button);
# without one it is the windowless sender. Everything stays in demo-data/ (the service's data, the
# crash reports, the log, a home folder for the sender's data folder); loopback only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build-plain"
for target in bugpost-service bugpost-send bugpost bugpost-crashme bugpost-dump; do
  bash "$root/scripts/build.sh" "$build" "" "$target"
done

demo="$root/demo-data"
mkdir -p "$demo/home" "$demo/runtime"
chmod 700 "$demo/runtime"

service_pid=""
stop_service() {
  if [ -n "$service_pid" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
    service_pid=""
  fi
}
trap stop_service EXIT

# Reading the stored reports needs the administrator's token.
mkdir -p "$demo"
openssl rand -hex 32 > "$demo/admin-token"
"$build/service/bugpost-service" --listen 127.0.0.1:0 --data "$demo/service" \
  --admin-token-file "$demo/admin-token" > "$demo/service.out" 2> "$demo/service.log" &
service_pid=$!
host=""
for _ in $(seq 200); do
  host=$(sed -n 's/^listening on //p' "$demo/service.out" 2>/dev/null)
  [ -n "$host" ] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$host" ] || { echo "demo: bugpost-service did not start:" >&2; cat "$demo/service.log" >&2; exit 1; }
echo "demo: bugpost-service listens on $host, data in $demo/service"

reports="$demo/reports"
run_env=(env HOME="$demo/home" XDG_CONFIG_HOME="$demo/home/.config" XDG_RUNTIME_DIR="$demo/runtime"
  VORPIN_LOG_FILE="$demo/bugpost.log" MOBI_VORPINAPI_NET_HOST="$host" BUGPOST_DUMP="$build/handler/bugpost-dump")
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  sender="$build/app/bugpost"; wait_s=600
  echo "demo: the report dialog will open on your display; press its green button to send the report"
else
  sender="$build/cli/bugpost-send"; wait_s=60
  echo "demo: no display here, so the windowless sender sends the report"
fi

echo "demo: running bugpost-crashme segv (reports in $reports)"
status=0
( ulimit -c 0; "${run_env[@]}" "$build/handler/bugpost-crashme" --reports-dir "$reports" --sender "$sender" \
    --product demo --version 1.0 segv; exit $? ) 2>> "$demo/crashme.log" || status=$?
base=$(ls -t "$reports"/*.txt 2>/dev/null | head -n1); base=${base%.txt}
if [ "$status" -ne $(( 128 + 11 )) ] || [ -z "$base" ] || [ ! -f "$base.dmp" ]; then
  echo "demo: the crash left no report (exit status $status); crashme log:" >&2
  cat "$demo/crashme.log" >&2
  exit 1
fi
echo "demo: bugpost-crashme died of SIGSEGV (exit status $status) and left $base.dmp + .txt"

# The sender runs detached from the dead product: wait for the service to hold the report.
echo "demo: waiting for $(basename "$sender") to deliver it"
list=""
for _ in $(seq $(( wait_s * 10 ))); do
  list=$(curl -s -H "Authorization: Bearer $(cat "$demo/admin-token")" "http://$host/reports?limit=1000")
  grep -q "$(basename "$base")" <<< "$list" && break
  sleep 0.1
done
if ! grep -q "$(basename "$base")" <<< "$list"; then
  echo "demo: the report was not stored (closed without sending, or refused); service log:" >&2
  cat "$demo/service.log" >&2
  [ -f "$demo/bugpost.log" ] && cat "$demo/bugpost.log" >&2
  exit 1
fi

# The index as the service lists it; the last entry is the report just sent.
id=$(grep -o '"id":"[^"]*"' <<< "$list" | tail -n1 | cut -d'"' -f4)
# The listing names no server paths; the service keeps report ID in DATA/reports/ID.
location="$demo/service/reports/$id"
echo "demo: stored report id $id"
echo "demo: stored in $location"
ls -l "$location"
cmp "$base.dmp" "$location/report.dmp" && cmp "$base.txt" "$location/report.txt" &&
  echo "demo: the stored files equal the crash report byte for byte"
echo "demo: the first lines of the stored text report:"
sed -n '1,/^  #2 /p' "$location/report.txt" | head -n 20
grep -q write_through_null "$location/report.txt" && echo "demo: the crashing function, write_through_null, is named there"
stop_service
echo "demo: bugpost-service stopped"
