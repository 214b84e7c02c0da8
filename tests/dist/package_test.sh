#!/usr/bin/env bash
# package_test.sh SOURCE_DIR WORK_DIR: builds the Debian packages from a copy of the sources, checks
# what each holds and what lintian says, verifies the systemd units, and sends one report from the
# packaged bugpost-send to the packaged bugpost-service, both run from an extracted root.
set -euo pipefail
src=$(cd "$1" && pwd); work=$2
fail=0; bad() { echo "FAIL: $*"; fail=1; }
start=$SECONDS

# A fixed place, so the compiler cache serves the next run; the checkout stays clean.
tree=$work/bugpost-1.0.0
rm -rf "$work"; mkdir -p "$tree"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp -a --parents -t "$tree")
else
  tar -C "$src" --exclude='./build*' -cf - . | tar -C "$tree" -xf -
fi
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1
fi
export DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)"
(cd "$tree" && dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1) || { tail -n 40 "$work/build.log"; exit 1; }
echo "packages built in $((SECONDS - start)) s"
arch=$(dpkg --print-architecture); multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
deb() { echo "$work/${1}_1.0.0_$arch.deb"; }

# package  files it must hold (besides its documentation)
while read -r pkg files; do
  list=$(dpkg-deb -c "$(deb "$pkg")" | awk '{print $6}' | sed 's|^\./|/|; s| ->.*||')
  for f in $files; do
    f=${f//MA/$multiarch}
    grep -qxF "$f" <<<"$list" || bad "$pkg lacks $f"
  done
  # Nothing of the tests or the crash-on-demand program goes out.
  if grep -E 'test|crashme|bench' <<<"$list"; then bad "$pkg ships test programs"; fi
done <<TABLE
bugpost /usr/bin/bugpost /usr/bin/bugpost-send /usr/libexec/bugpost/bugpost-dump /usr/lib/MA/libbugpost_handler.so.1 /usr/lib/MA/libbp_log.so.1 /usr/lib/systemd/user/bugpost-pending.service /usr/lib/systemd/user/bugpost-pending.timer /usr/lib/systemd/user/bugpost-pending.path /usr/share/man/man1/bugpost.1.gz /usr/share/man/man1/bugpost-send.1.gz
bugpost-dev /usr/include/bugpost_handler.h /usr/lib/MA/libbugpost_handler.so /usr/lib/MA/pkgconfig/bugpost-handler.pc
bugpost-service /usr/bin/bugpost-service /lib/systemd/system/bugpost-service.service /usr/share/man/man8/bugpost-service.8.gz
TABLE
# Each file in exactly one package.
dups=$(for p in bugpost bugpost-dev bugpost-service; do dpkg-deb -c "$(deb $p)" | awk '$1 !~ /^d/ {print $6}'; done |
  grep -v '^\./usr/share/doc/' | sort | uniq -d)
[ -z "$dups" ] || bad "in two packages: $dups"

lintian --fail-on error "$work"/bugpost_1.0.0_"$arch".changes >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; bad "lintian reports errors"; }
grep -E '^[EW]:' "$work/lintian.log" | sed 's/^/lintian: /' || true

# The units as packaged, their programs and manual pages taken from the extracted root: any word
# from the verifier (an unknown key, a bad value, a missing program or page) fails.
root=$work/root; mkdir -p "$root"
for p in bugpost bugpost-service; do dpkg-deb -x "$(deb $p)" "$root"; done
units=$work/units; mkdir -p "$units/system" "$units/user" "$work/runtime"; chmod 700 "$work/runtime"
cp "$root"/lib/systemd/system/bugpost-service.service "$units/system/"
cp "$root"/usr/lib/systemd/user/bugpost-pending.* "$units/user/"
sed -i "s|^ExecStart=/|ExecStart=$root/|" "$units"/*/*
[ "$(ls "$units/user" | wc -l)" -eq 3 ] || bad "user units: $(ls "$units/user")"
verify() {
  local out
  out=$(MANPATH=$root/usr/share/man XDG_RUNTIME_DIR=$work/runtime systemd-analyze "$@" 2>&1) && [ -z "$out" ] ||
    bad "systemd-analyze $*: $out"
}
verify verify "$units/system/bugpost-service.service"
verify --user verify "$units"/user/*

# One report from the packaged sender to the packaged service, on loopback.
run=$work/run; mkdir -p "$run/home" "$run/runtime" "$run/reports"; chmod 700 "$run/runtime"
export LD_LIBRARY_PATH=$root/usr/lib/$multiarch
head -c 70000 /dev/urandom >"$run/reports/crash-1.dmp"
printf 'product: Product\nversion: 1.2.3\nsignal: SIGSEGV\n' >"$run/reports/crash-1.txt"
"$root/usr/bin/bugpost-service" --listen 127.0.0.1:0 --data "$run/service" >"$run/service.out" 2>"$run/service.log" &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT
host=""
for _ in $(seq 200); do
  host=$(sed -n 's/^listening on //p' "$run/service.out")
  [ -n "$host" ] && break
  kill -0 $service 2>/dev/null || break
  sleep 0.05
done
[ -n "$host" ] || { cat "$run/service.log"; bad "the packaged service did not start"; exit 1; }
status=0
out=$(HOME=$run/home XDG_RUNTIME_DIR=$run/runtime XDG_STATE_HOME=$run/home/state VORPIN_LOG_FILE=$run/bugpost.log \
  MOBI_VORPINAPI_NET_HOST=$host timeout 60 "$root/usr/bin/bugpost-send" "$run/reports/crash-1" 2>"$run/send.err") || status=$?
[ $status -eq 0 ] && grep -qx accepted <<<"$out" || { cat "$run/send.err" "$run/service.log"; bad "bugpost-send: status $status, '$out'"; }
stored=$(find "$run/service" -name report.dmp)
[ "$(wc -l <<<"$stored")" -eq 1 ] && [ -n "$stored" ] || bad "the service stored '$stored'"
if [ -n "$stored" ]; then
  cmp -s "$stored" "$run/reports/crash-1.dmp" && cmp -s "$(dirname "$stored")/report.txt" "$run/reports/crash-1.txt" ||
    bad "the stored report differs from the one sent"
fi
# The packaged programs found the log library where the package put it, not in a build tree.
grep -q "libbp_log.so.1 => $root/usr/lib/$multiarch/libbp_log.so.1" <(ldd "$root/usr/bin/bugpost-send") ||
  bad "bugpost-send does not load the packaged log library"

echo "package test: $((SECONDS - start)) s"
[ $fail -eq 0 ] && echo "packages: ok"
exit $fail
