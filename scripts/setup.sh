#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the benchmarks need.
# Idempotent: packages already there are left alone, so a second run costs only a dpkg query.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config curl
  libcurl4-openssl-dev libjsoncpp-dev libsdl2-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev
  libsqlite3-dev libssl-dev libpng-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  libmicrohttpd-dev  # the service's HTTP server: event-driven, bounded per connection, TLS
  libpq-dev  # the service's shared index
  postgresql  # a throwaway server for the service's index tests
  xvfb xdotool x11-utils imagemagick fonts-wqy-microhei time ccache
  clang-14  # the fuzz targets (libFuzzer)
  # the crash handler: backtraces and symbols in the dump helper
  libdw-dev
  libelf-dev
  # independent readers of our minidumps in the tests (obj2yaml, lldb)
  llvm-14
  lldb-14
  # native Wayland: the compositor probe before the window opens
  libwayland-dev
  # real desktops in the tests: a window manager, a Wayland compositor, window-manager requests
  openbox
  weston
  wmctrl
  # the session-bus test looks for a bus daemon left behind
  dbus
  dbus-x11
  # the crash-capture benchmark compares against a debugger's attach-and-backtrace
  gdb
  # the report dialog on the desktop's accessibility bus (ATK and its AT-SPI bridge)
  libatk-bridge2.0-dev
  # its test: a private session bus, the accessibility bus and registry, a screen reader's library
  at-spi2-core
  python3-pyatspi
  # xrdb: the HiDPI window test sets Xft.dpi in the X resource database
  x11-xserver-utils
  # the Debian packages and their test: debhelper's build, its checker, the unit verifier, man
  debhelper
  dpkg-dev
  fakeroot
  lintian
  systemd
  man-db
  # locale sources: a test builds a German locale to read JSON numbers under it
  locales
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# jsoncpp's source, of the release libjsoncpp-dev installed, from Debian's archive: the build
# compiles it in, so the windowless sender loads no C++ runtime (see report/CMakeLists.txt).
# The checksum is the one Debian's signed source index gives for that release.
jsoncpp_version=$(dpkg-query -W -f='${source:Upstream-Version}' libjsoncpp-dev)
jsoncpp_src=/usr/src/libjsoncpp-$jsoncpp_version
declare -A jsoncpp_sha256=(
  [1.9.5]=f409856e5920c18d0c2fb85276e24ee607d2a09b5e7d5f0a371368903c275da2
)
if [ ! -f "$jsoncpp_src/src/lib_json/json_reader.cpp" ]; then
  sum=${jsoncpp_sha256[$jsoncpp_version]:-}
  if [ -z "$sum" ]; then
    echo "setup: no checksum known for jsoncpp $jsoncpp_version: the build links the shared library" >&2
  else
    echo "setup: fetching jsoncpp $jsoncpp_version source"
    tmp=$(mktemp -d)
    curl -fsS --retry 3 -o "$tmp/src.tar.gz" \
      "http://deb.debian.org/debian/pool/main/libj/libjsoncpp/libjsoncpp_$jsoncpp_version.orig.tar.gz"
    echo "$sum  $tmp/src.tar.gz" | sha256sum -c --quiet
    tar -xzf "$tmp/src.tar.gz" -C "$tmp"
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO mkdir -p /usr/src
    $SUDO rm -rf "$jsoncpp_src"
    $SUDO mv "$tmp/jsoncpp-$jsoncpp_version" "$jsoncpp_src"
    rm -rf "$tmp"
  fi
fi
