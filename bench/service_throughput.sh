#!/usr/bin/env bash
# service_throughput.sh [CLIENTS] [SECONDS] [INDEX]: small uploads (1 KiB + 1 KiB) per second
# from CLIENTS (default 8) kept-alive clients against bugpost-service with its data on disk,
# with p50/p99, beside the rate of GET /getTime.php on the same service in the same run (asked
# before and after the uploads), then checks that every answered report is in the index.
# INDEX is passed to --index (default: the service's own SQLite file); "postgresql" starts a
# throwaway PostgreSQL server for the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
clients=${1:-8}; seconds=${2:-10}; index=${3:-}
build=${BUGPOST_BENCH_BUILD:-$root/build-plain}

bash "$root/scripts/build.sh" "$build" "" bugpost-service >/dev/null
bash "$root/scripts/build.sh" "$build" "" service_load >/dev/null

# The point is durability on a real disk: refuse to measure on a memory file system.
work=$(mktemp -d "$build/service-bench.XXXXXX")
fstype=$(findmnt -n -o FSTYPE -T "$work")
case "$fstype" in tmpfs|ramfs) echo "service_throughput.sh: $work is on $fstype, not on disk" >&2; exit 1 ;; esac

service_pid=""; pg_dir=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  [ -n "$pg_dir" ] && bash "$root/scripts/pg_cluster.sh" stop "$pg_dir"
  rm -rf "$work"
}
trap cleanup EXIT

index_flag=()
if [ "$index" = postgresql ]; then
  read -r pg_dir index < <(bash "$root/scripts/pg_cluster.sh" start)
fi
[ -n "$index" ] && index_flag=(--index "$index")

token=bench-admin-token
echo "$token" > "$work/token"
"$build/service/bugpost-service" --listen 127.0.0.1:0 --data "$work/data" "${index_flag[@]}" \
  --admin-token-file "$work/token" --per-ip-rate 0 --per-ip-connections 0 ${BUGPOST_BENCH_SERVICE_FLAGS:-} \
  > "$work/service.out" 2> "$work/service.err" &
service_pid=$!
for _ in $(seq 100); do grep -q '^listening on' "$work/service.out" 2>/dev/null && break; sleep 0.05; done
host=$(sed -n 's/^listening on //p' "$work/service.out")
[ -n "$host" ] || { echo "service_throughput.sh: the service did not start" >&2; cat "$work/service.err" >&2; exit 1; }

echo "bench: data on $fstype ($(findmnt -n -o SOURCE -T "$work")), index ${index:-sqlite (default)}, $(nproc) cores"
load="$build/bench/service/service_load"
"$load" "$host" time "$clients" 3
"$load" "$host" upload "$clients" "$seconds" "$token"
"$load" "$host" time "$clients" 3
