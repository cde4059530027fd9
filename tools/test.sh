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

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan.
bash tools/sanitize.sh

# Every fuzz target over its regression corpus and for 20 s (tools/fuzz.sh SECONDS for longer runs).
bash tools/fuzz.sh 20
