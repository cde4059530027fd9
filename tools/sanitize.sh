#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan: any
# memory fault, leak (system libraries' own are listed in tools/lsan.supp), undefined behaviour or
# allocation over 1 GB fails the test that meets it. The test command (tools/test.sh) runs it after
# the normal suite: a second full build (about 12 processor minutes, so some 7 minutes on two free
# cores) and 2 to 4 minutes of tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTORIX_SANITIZE=ON
cmake --build build-asan -j2
# Left out: the OpenGL run under Xvfb. SDL loads and unloads the Mesa driver there, whose own leaks
# then point into a library no longer loaded, where no suppression can name them; the same drawing
# code runs under the sanitizers in graphics_backends (software renderer).
ASAN_OPTIONS="detect_leaks=1:max_allocation_size_mb=1024" \
LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 1200 -E '^graphics_backends_xvfb$'
