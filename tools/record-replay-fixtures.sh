#!/usr/bin/env bash
# Records the replay fixtures anew (tests/fixtures/replays/stage00.rpl .. stage03.rpl), one game per
# shipped stage played by the real program, for a change that changes the simulation, the stages or
# the replay file on purpose. Then check them: ctest -R game_verify_replays.
# Usage: tools/record-replay-fixtures.sh [build folder, default build]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" -j4 --target veltorix_record_replay veltorix veltorix_data >/dev/null
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
for stage in 0 1 2 3; do
    "$build/tests/e2e/veltorix_record_replay" "$stage" "$root/tests/fixtures/replays/stage0$stage.rpl"
done
