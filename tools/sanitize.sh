#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan: any
# memory fault, leak (system libraries' own are listed in tools/lsan.supp), undefined behaviour or
# allocation over 1 GB fails the test that meets it. Takes a second full build; run it by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTORIX_SANITIZE=ON
cmake --build build-asan -j2
ASAN_OPTIONS="detect_leaks=1:max_allocation_size_mb=1024" \
LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 1200

