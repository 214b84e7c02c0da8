#!/usr/bin/env bash
# pg_cluster.sh start: starts a throwaway PostgreSQL server for tests, reachable only through a
# unix socket in its own folder, and prints "DIR URI". pg_cluster.sh stop DIR: stops it and
# removes DIR. Run as root it runs the server as the postgres user.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "pg_cluster: no PostgreSQL server installed (scripts/setup.sh)" >&2; exit 1; }
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

case "${1:-}" in
  start)
    dir=$(mktemp -d /tmp/bugpost-pg.XXXXXX)
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    owner=$(stat -c %U "$dir")
    port=$((20000 + RANDOM % 20000))
    as_owner "$bin/initdb" -N -D "$dir/data" -U "$owner" -A trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    # No TCP at all; no fsync either: a test server holds nothing worth keeping.
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -p $port -c listen_addresses= -F -c max_connections=200" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    echo "$dir postgresql:///postgres?host=$dir&port=$port&user=$owner"
    ;;
  stop)
    dir=${2:?usage: pg_cluster.sh stop DIR}
    case "$dir" in /tmp/bugpost-pg.*) ;; *) echo "pg_cluster: not a test cluster: $dir" >&2; exit 2 ;; esac
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
  *) echo "usage: pg_cluster.sh start | stop DIR" >&2; exit 2 ;;
esac
