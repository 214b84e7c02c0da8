#!/usr/bin/env bash
# run.sh [SECONDS]: builds the fuzz targets with clang-14 and libFuzzer (ASan+UBSan) in
# build-fuzz/ and runs each for SECONDS (default 30; 0 only builds). Inputs that break a target
# are written to build-fuzz/findings/; each target's corpus grows in build-fuzz/corpus/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-30}
dir=$root/build-fuzz
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DBUGPOST_SANITIZE=address,undefined,fuzzer-no-link -DBUGPOST_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$dir" --target fuzz_targets
[ "$secs" -gt 0 ] || exit 0

# Seeds: the program's own resources and test files, and a few texts kept beside the targets.
declare -A seeds=(
  [bmp_ico]="$root/res $root/tests/gdi/data"
  [dialog_template]="$root/res/dialog102.dlg $root/tests/gdi/data/sample.dlg $root/tests/mfc/data"
  [answer]="$root/fuzz/seeds/answer"
  [text_conversion]="$root/fuzz/seeds/text_conversion"
  [upload_params]="$root/fuzz/seeds/upload_params"
)
status=0
mkdir -p "$dir/findings"
for name in bmp_ico dialog_template answer text_conversion upload_params; do
  corpus=$dir/corpus/$name
  mkdir -p "$corpus"
  for s in ${seeds[$name]}; do
    if [ -d "$s" ]; then find "$s" -maxdepth 1 -type f -exec cp {} "$corpus/" \;; else cp "$s" "$corpus/"; fi
  done
  echo "== fuzz_$name for ${secs}s"
  if ! "$dir/fuzz/fuzz_$name" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$dir/findings/$name-" "$corpus" 2>"$dir/fuzz_$name.log"; then
    status=1
    echo "fuzz_$name: a finding; see $dir/fuzz_$name.log and $dir/findings/"
  fi
  grep -E '^#[0-9]+ +DONE' "$dir/fuzz_$name.log" || tail -3 "$dir/fuzz_$name.log"
done
exit $status
