#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and UndefinedBehavior-
# Sanitizer) in build-fuzz and runs each one: first over its regression corpus in
# tests/fuzz/corpus/<target> (the hostile files and every finding kept there), then fuzzing for
# SECONDS seconds (default 20), seeded from that corpus and, when a normal build has made them,
# the game's own data files.
#
#   bash tools/fuzz.sh                 # every target, 20 s each (the test command runs this)
#   bash tools/fuzz.sh 3600            # every target, an hour each
#   bash tools/fuzz.sh 600 fuzz_ogg    # chosen targets only
#
# A crash leaves its input as build-fuzz/findings/<target>/crash-*; copy it into the target's
# corpus folder once it is mended, so that it is run from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang is not installed; the fuzz targets are skipped" >&2
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTORIX_FUZZ=ON >/dev/null
cmake --build build-fuzz -j2 --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_stage_map fuzz_stage_text fuzz_stage_files fuzz_image_layout fuzz_image fuzz_wav fuzz_ogg
           fuzz_midi fuzz_pack fuzz_script fuzz_patterns fuzz_movie fuzz_replay fuzz_stage_package)
fi

# Game data each target starts from, besides its corpus.
data=build/game/data
declare -A seeds=(
  [fuzz_stage_map]="$data/stage/*/stage.dat"
  [fuzz_stage_text]="assets/stage/*/stage.txt"
  [fuzz_image_layout]="$data/image/*.csv"
  [fuzz_wav]="$data/sound/*.wav"
  [fuzz_script]="$data/enemy.lua $data/stage/*/enemy.lua"
)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=2048}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
root="$PWD"
status=0
for target in "${targets[@]}"; do
  regression="$root/tests/fuzz/corpus/$target"
  work="$root/build-fuzz/corpus/$target"
  findings="$root/build-fuzz/findings/$target"
  mkdir -p "$regression" "$work" "$findings"
  for pattern in ${seeds[$target]:-}; do
    for file in $pattern; do
      [ -f "$file" ] && cp -n "$file" "$work/$(echo "$file" | tr '/' '_')"
    done
  done
  binary="$root/build-fuzz/tests/fuzz/$target"
  echo "== $target: regression corpus"
  if ! (cd "$findings" && "$binary" -runs=0 "$regression" 2>&1 | tail -3); then status=1; continue; fi
  echo "== $target: fuzzing ${seconds}s"
  if ! (cd "$findings" && "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536 \
          -print_final_stats=1 "$work" "$regression" 2>&1 | grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ *DONE)|ERROR|SUMMARY|Test unit written"); then
    :
  fi
  if ls "$findings"/crash-* "$findings"/leak-* "$findings"/timeout-* "$findings"/oom-* >/dev/null 2>&1; then
    echo "fuzz.sh: $target found a fault, see $findings" >&2
    status=1
  fi
done
exit $status
