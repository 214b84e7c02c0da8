#!/usr/bin/env bash
# upload.sh [MiB [ROUNDS]]: sends one report of MiB (default 1024) + a small text report with
# bugpost-send to bugpost-service on loopback, and the same two files with `curl -F` to the same
# service in the same run: ROUNDS (default 4) rounds of one run each, the order flipped every
# round. Prints every run (with the load average just before it and the CPU time the sender
# used, a figure the other load on the machine disturbs less than the wall time), then per
# sender the median throughput, CPU time and the highest and median peak RSS, and the ratios
# bugpost-send / curl (throughput also round by round, each round's pair meeting the same disk).
# BUGPOST_BENCH_SMAPS=1 adds one more run of each sender, left out of the figures above because
# sampling costs CPU: /proc/PID/smaps is read every 20 ms and, at the sample with the most
# resident memory, the bench prints where it lies, each file's resident KiB side by side
# ("[anon]" is every unnamed mapping: thread stacks, malloc arenas), after the totals counted
# three ways: every resident page, shared pages divided among their processes, private pages.
# The last two depend on what else runs: a library page counts as private when no other
# process maps it at that moment.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mib=${1:-1024}
rounds=${2:-4}
smaps=${BUGPOST_BENCH_SMAPS:-0}
[[ $mib =~ ^[1-9][0-9]*$ && $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: upload.sh [MiB [ROUNDS]]" >&2; exit 2; }
build=${BUGPOST_BENCH_BUILD:-$root/build-plain}

bash "$root/scripts/build.sh" "$build" "" bugpost-send >/dev/null
bash "$root/scripts/build.sh" "$build" "" bugpost-service >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/bugpost-bench.XXXXXX")
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The report, and the copy the service stores of every run (two sampled runs included).
need=$(( mib * (2 * rounds + 3) + 64 ))
free=$(( $(df -Pm "$work" | awk 'NR==2 {print $4}') ))
[ "$free" -ge "$need" ] || { echo "upload.sh: needs ${need} MiB free in $work, has ${free}" >&2; exit 1; }

echo "bench: writing a ${mib} MiB minidump"
head -c "$(( mib * 1024 * 1024 ))" /dev/urandom > "$work/crash.dmp"
printf 'bench text report\n' > "$work/crash.txt"
bytes=$(( $(stat -c %s "$work/crash.dmp") + $(stat -c %s "$work/crash.txt") ))
# Flush the fresh file first, so neither sender pays for writing it back to disk.
sync

openssl rand -hex 32 > "$work/admin-token"
"$build/service/bugpost-service" --listen 127.0.0.1:0 --data "$work/data" --max-store 0 --admin-token-file "$work/admin-token" \
  > "$work/service.out" 2> "$work/service.err" &
service_pid=$!
for _ in $(seq 100); do grep -q '^listening on' "$work/service.out" 2>/dev/null && break; sleep 0.05; done
host=$(sed -n 's/^listening on //p' "$work/service.out")
[ -n "$host" ] || { echo "upload.sh: the service did not start" >&2; cat "$work/service.err" >&2; exit 1; }

# Fields of GNU time's report for one run.
field() { sed -n "s/^[[:space:]]*$2: //p" "$work/$1.time"; }
seconds() { # GNU time's h:mm:ss or m:ss.ss
  awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' <<< "$(field "$1" 'Elapsed (wall clock) time (h:mm:ss or m:ss)')"
}

# curl signs nothing itself: the same recipe as the client, with the key the program builds in.
# Its time request and signing happen before its clock starts, while bugpost-send's time covers
# its own time request and its sent marker too: the comparison leans, slightly, against it.
key=$(sed -n 's/.*kSigningKey\[\] = "\([0-9a-f]*\)".*/\1/p' "$root/report/Signature.h")
path=$(sed -n 's/.*kSigningPath\[\] = "\([^"]*\)".*/\1/p' "$root/report/Signature.h")

# Resident KiB per mapped file of PID, one "KIB NAME" line each, the total as "KIB total", and
# two totals that count shared pages differently: "total-pss" (each shared page divided among
# the processes that map it) and "total-private" (pages no other process maps).
smaps_snapshot() {
  awk '$1 ~ /^[0-9a-f]+-[0-9a-f]+$/ { name = (NF >= 6) ? $6 : "[anon]"; next }
       $1 == "Rss:" { kib[name] += $2; total += $2 }
       $1 == "Pss:" { pss += $2 }
       $1 == "Private_Clean:" || $1 == "Private_Dirty:" { private += $2 }
       END { for (n in kib) if (kib[n] > 0) print kib[n], n
             print total, "total"; print pss, "total-pss"; print private, "total-private" }' "/proc/$1/smaps" 2>/dev/null
}

# Runs "$@" under GNU time into $work/LABEL.time; for a label sample*, keeps the snapshot of the
# command's process with the highest total in $work/LABEL.smaps.
timed() {
  local label=$1; shift
  if [[ $label != sample* ]]; then
    /usr/bin/time -v -o "$work/$label.time" "$@"
    return
  fi
  /usr/bin/time -v -o "$work/$label.time" "$@" &
  local tpid=$! child="" best=0 snap total
  while kill -0 "$tpid" 2>/dev/null; do
    [ -n "$child" ] || child=$(cat "/proc/$tpid/task/$tpid/children" 2>/dev/null | awk '{print $1}')
    if [ -n "$child" ]; then
      snap=$(smaps_snapshot "$child")
      total=$(awk '$2 == "total" {print $1}' <<< "$snap")
      if [ -n "$total" ] && [ "$total" -gt "$best" ]; then best=$total; printf '%s\n' "$snap" > "$work/$label.smaps"; fi
    fi
    sleep 0.02
  done
  wait "$tpid"
}

load() { cut -d' ' -f1 /proc/loadavg; }

run_send() { # label: one bugpost-send of the report under a name of its own (no replay)
  ln -f "$work/crash.dmp" "$work/$1.dmp"
  ln -f "$work/crash.txt" "$work/$1.txt"
  sync
  load > "$work/$1.load"
  timed "$1" env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work" \
    VORPIN_LOG_FILE="$work/bugpost.log" MOBI_VORPINAPI_NET_HOST="$host" \
    "$build/cli/bugpost-send" "$work/$1" > "$work/$1.out" 2> "$work/$1.err" || true
  tail -n1 "$work/$1.out" | grep -qx accepted ||
    { echo "upload.sh: bugpost-send was refused" >&2; cat "$work/$1.err" "$work/service.err" >&2; exit 1; }
}

run_curl() { # label: the same files with curl -F, signed for a name of its own
  local params time inner outer signature
  params="{\"file_1\":\"$1.dmp\", \"file_2\":\"$1.txt\"}"
  time=$(curl -s "http://$host/getTime.php")
  inner=$(printf '%s' "$params" | md5sum | cut -c1-32)
  outer=$(printf '%s' "$path|$inner|$key|$time" | md5sum | cut -c1-32)
  signature="$time${outer:14}"
  sync
  load > "$work/$1.load"
  timed "$1" curl -s -f -o "$work/$1.out" \
    -F "params=$params;type=form/data" \
    -F "file_1=@$work/crash.dmp;filename=$1.dmp;type=applicationx/octet-stream" \
    -F "file_2=@$work/crash.txt;filename=$1.txt;type=text/plain" \
    "http://$host/resty/v1.0.0/driver/ostrel/uploadBugFile/$signature" 2> "$work/$1.err" || true
  grep -q '"data":"ok"' "$work/$1.out" ||
    { echo "upload.sh: curl was refused" >&2; cat "$work/$1.out" "$work/service.err" >&2; exit 1; }
}

# The order flips every round, so neither sender always goes first or last; with an even number
# of rounds both take the same places on average.
labels=()
for r in $(seq "$rounds"); do
  if [ $((r % 2)) -eq 1 ]; then labels+=("send$r" "curl$r"); else labels+=("curl$r" "send$r"); fi
done
echo "bench: $rounds rounds: ${labels[*]}"
for label in "${labels[@]}"; do
  case $label in send*) run_send "$label" ;; curl*) run_curl "$label" ;; esac
done

service_rss=$(awk '/^VmHWM/ {print $2}' "/proc/$service_pid/status")
stored=$(curl -s -H "Authorization: Bearer $(cat "$work/admin-token")" "http://$host/reports" | grep -o '"id"' | wc -l)

rows=""
for label in "${labels[@]}"; do
  cpu=$(awk -v u="$(field "$label" 'User time (seconds)')" -v s="$(field "$label" 'System time (seconds)')" 'BEGIN { print u + s }')
  rows+="$label $(seconds "$label") $(field "$label" 'Maximum resident set size (kbytes)') $(cat "$work/$label.load") $cpu"$'\n'
done
awk -v b="$bytes" -v vr="$service_rss" -v n="$stored" -v mib="$mib" '
  function median(list, count,   i, j, t, v) {
    split(list, v, " ")
    for (i = 2; i <= count; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return (count % 2) ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
  }
  BEGIN {
    printf "report: %d MiB minidump + text, %d bytes, stored %d times by bugpost-service\n", mib, b, n
    printf "%-8s %10s %10s %14s %8s %12s\n", "run", "seconds", "MiB/s", "peak RSS MiB", "load", "CPU seconds"
  }
  NF == 5 {
    who = ($1 ~ /^send/) ? "bugpost-send" : "curl -F"
    printf "%-8s %10.2f %10.1f %14.1f %8s %12.2f\n", $1, $2, b / 1048576 / $2, $3 / 1024, $4, $5
    secs[who] = secs[who] " " $2; kib[who] = kib[who] " " $3; cpu[who] = cpu[who] " " $5; runs[who]++
    if ($3 > peak[who]) peak[who] = $3
    round = substr($1, 5); took[who, round] = $2
  }
  END {
    printf "%-14s %16s %14s %16s %18s\n", "sender", "median MiB/s", "max RSS MiB", "median RSS MiB", "median CPU seconds"
    for (k = 1; k <= 2; k++) {
      who = (k == 1) ? "bugpost-send" : "curl -F"
      t[who] = b / 1048576 / median(secs[who], runs[who]); m[who] = median(kib[who], runs[who]); c[who] = median(cpu[who], runs[who])
      printf "%-14s %16.1f %14.1f %16.1f %18.2f\n", who, t[who], peak[who] / 1024, m[who] / 1024, c[who]
    }
    printf "throughput ratio bugpost-send / curl (medians): %.2f\n", t["bugpost-send"] / t["curl -F"]
    # The disk of the service slows every run as it stores round after round; within one round
    # the two senders meet the same disk, so the ratio of each round is the fairer figure.
    for (r = 1; r <= runs["curl -F"]; r++) {
      q = took["curl -F", r] / took["bugpost-send", r]; paired = paired " " q; shown = shown sprintf(" %.2f", q)
    }
    printf "throughput ratio bugpost-send / curl per round:%s, median %.2f\n", shown, median(paired, runs["curl -F"])
    if (c["curl -F"] > 0) printf "CPU time ratio bugpost-send / curl (medians): %.2f\n", c["bugpost-send"] / c["curl -F"]
    printf "peak RSS ratio bugpost-send / curl (max): %.3f, (medians): %.3f\n", peak["bugpost-send"] / peak["curl -F"], m["bugpost-send"] / m["curl -F"]
    printf "bugpost-service peak RSS: %.1f MiB\n", vr / 1024
  }' <<< "$rows"

if [ "$smaps" = 1 ]; then
  run_send sample-send; run_curl sample-curl
  s_file=$work/sample-send.smaps; c_file=$work/sample-curl.smaps
  [ -s "$s_file" ] && [ -s "$c_file" ] ||
    { echo "upload.sh: a sender ended before its memory was sampled; try a larger report" >&2; exit 1; }
  echo "resident KiB at the peak sample, by mapped file, where the two differ by 16 KiB or more (bugpost-send, curl -F, difference):"
  join -1 2 -2 2 -a 1 -a 2 -e 0 -o 0,1.1,2.1 <(sort -k2,2 "$s_file") <(sort -k2,2 "$c_file") |
    awk '{ d = $2 - $3; if (d >= 16 || d <= -16 || $1 ~ /^total/) printf "%d %8d %8d %8d  %s\n", ($1 ~ /^total/) ? 0 : 1, $2, $3, d, $1 }' |
    sort -k1,1n -k4,4nr -k5,5 | cut -d' ' -f2-
fi
