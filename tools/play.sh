#!/usr/bin/env bash
# Installs what is missing, builds the game and its data, and starts it in its working directory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
cd build/game
exec ./veltorix
