#!/usr/bin/env bash
# build.sh DIR [SANITIZERS] [TARGET]: configures and builds one tree of the project.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}; san=${2:-}; target=${3:-all}
launcher=()
# Three trees and several checkouts compile the same files: a compiler cache pays for itself.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
fi
cmake -S "$root" -B "$dir" -G Ninja -DBUGPOST_SANITIZE="$san" "${launcher[@]}" >/dev/null
cmake --build "$dir" --target "$target" -j "$(nproc)"
