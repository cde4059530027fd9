#!/usr/bin/env bash
# Installs what building and running the game needs, builds the game and its data in build/, and
# starts it in its working directory. A fresh build/ is configured without the tests (they need
# the test tool chain: tools/test.sh installs it); an existing one keeps its choice.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
if [ -f build/CMakeCache.txt ]; then
  cmake --preset default >/dev/null
else
  cmake --preset default -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build --preset default -j "${JOBS:-2}"
cd build/game
exec ./veltorix
