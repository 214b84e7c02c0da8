#!/usr/bin/env bash
# install_test.sh BUILD_DIR: `cmake --install` into a temporary root puts exactly the shipped files
# in their places, the libraries carry their sonames, the programs find the log library in the
# standard library folder, and a product built through pkg-config finds the installed helper.
set -euo pipefail
build=$1
root=$(mktemp -d); trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" >/dev/null
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
p=$root$prefix
fail=0; bad() { echo "FAIL: $*"; fail=1; }

# Everything installed, and nothing else (no test programs, no build-tree leftovers).
expected="bin/bugpost
bin/bugpost-send
bin/bugpost-service
include/bugpost_handler.h
$libdir/libbp_log.so.1
$libdir/libbp_log.so.1.0.0
$libdir/libbugpost_handler.a
$libdir/libbugpost_handler.so
$libdir/libbugpost_handler.so.1
$libdir/libbugpost_handler.so.1.0.0
$libdir/pkgconfig/bugpost-handler.pc
lib/systemd/system/bugpost-service.service
lib/systemd/user/bugpost-pending.path
lib/systemd/user/bugpost-pending.service
lib/systemd/user/bugpost-pending.timer
libexec/bugpost/bugpost-dump
share/man/man1/bugpost-send.1
share/man/man1/bugpost.1
share/man/man8/bugpost-service.8"
actual=$(cd "$p" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual") || bad "installed files differ (< expected, > installed)"

# file  soname
while read -r lib soname; do
  got=$(readelf -d "$p/$libdir/$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$got" = "$soname" ] || bad "$lib: soname '$got', expected '$soname'"
done <<TABLE
libbp_log.so.1.0.0 libbp_log.so.1
libbugpost_handler.so.1.0.0 libbugpost_handler.so.1
TABLE

# No program points into the build tree; the log library resolves from the installed lib folder.
for prog in bin/bugpost bin/bugpost-send bin/bugpost-service libexec/bugpost/bugpost-dump; do
  [ -x "$p/$prog" ] || { bad "$prog not executable"; continue; }
  if readelf -d "$p/$prog" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then bad "$prog: runpath into the build tree"; fi
  # Constant data only: debug information names the sources, harmlessly.
  objcopy -O binary --only-section=.rodata "$p/$prog" "$root/rodata"
  if grep -qaF "$(cd "$build" && pwd)" "$root/rodata"; then bad "$prog: names the build tree"; fi
  missing=$(LD_LIBRARY_PATH=$p/$libdir ldd "$p/$prog" | grep 'not found' || true)
  [ -z "$missing" ] || bad "$prog: $missing"
done
for prog in bin/bugpost bin/bugpost-send; do
  # The listing is read whole first: grep -q leaving early would end ldd by SIGPIPE, a failure
  # under pipefail.
  listing=$(LD_LIBRARY_PATH=$p/$libdir ldd "$p/$prog")
  grep -qF "libbp_log.so.1 => $p/$libdir/libbp_log.so.1" <<<"$listing" \
    || bad "$prog does not load libbp_log.so.1 from the installed lib folder"
done

# A product compiled and linked through the installed pkg-config file; the handler it loads names
# the helper by its installed path, which is there.
cat >"$root/product.c" <<'C'
#include <bugpost_handler.h>
int main(void) { return bugpost_handler_install(0) == 0; }
C
cc "$root/product.c" -o "$root/product" $(PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR=$p/$libdir/pkgconfig \
  PKG_CONFIG_SYSROOT_DIR=$root pkg-config --cflags --libs bugpost-handler) || bad "product does not build"
LD_LIBRARY_PATH=$p/$libdir "$root/product" || bad "bugpost_handler_install(NULL) did not fail"
helper=$(strings "$p/$libdir/libbugpost_handler.so.1.0.0" | grep '/bugpost-dump$' || true)
[ "$helper" = "$prefix/libexec/bugpost/bugpost-dump" ] || bad "handler names helper '$helper'"
[ -x "$root$helper" ] || bad "helper '$helper' is not installed there"

# Units name the installed programs.
grep -q "^ExecStart=$prefix/bin/bugpost-service " "$p/lib/systemd/system/bugpost-service.service" || bad "service unit ExecStart"
grep -q "^ExecStart=$prefix/bin/bugpost-send --pending " "$p/lib/systemd/user/bugpost-pending.service" || bad "pending unit ExecStart"

[ $fail -eq 0 ] && echo "install layout: ok"
exit $fail
