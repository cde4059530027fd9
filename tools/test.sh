#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
ctest --test-dir build --output-on-failure -j2 --timeout 600

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer: any memory fault, leak
# (system libraries' own are listed in tools/lsan.supp), undefined behaviour or allocation over 1 GB
# fails the test that meets it.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTORIX_SANITIZE=ON
cmake --build build-asan -j2
ASAN_OPTIONS="detect_leaks=1:max_allocation_size_mb=1024" \
LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 1200

# Every fuzz target over its regression corpus and for 20 s (tools/fuzz.sh SECONDS for longer runs).
bash tools/fuzz.sh 20
