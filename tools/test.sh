#!/usr/bin/env bash
# The test command. Installs what is missing, builds everything in build/ and runs every test
# (headless), then the whole suite again under the sanitizers (tools/sanitize.sh, build-asan/).
# Every fuzz target's regression corpus runs in both (label "corpus"); timed fuzzing is
# tools/fuzz.sh.
#
#   bash tools/test.sh          # the full gate (.ci/run)
#   bash tools/test.sh --fast   # the everyday tier: builds build/ and runs the unit tests only
#
# JOBS (default 2) sets the parallel build and test jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-2}"
case "${1:-}" in
  "" | --fast) ;;
  *) echo "usage: $0 [--fast]" >&2; exit 2 ;;
esac

bash tools/install-deps.sh --tests
if [ "${1:-}" != "--fast" ]; then
  bash tools/check-format.sh
fi
cmake --preset default -DBUILD_TESTING=ON >/dev/null
cmake --build --preset default -j "$jobs"

# Every test carries one of the tiers' labels, so that each tier's command runs all of its tests.
count() { ctest --test-dir build -N "$@" | sed -n 's/^Total Tests: //p'; }
total=$(count)
untiered=$(( total - $(count -L '^(unit|data|system|install|corpus)$') ))
if [ "$total" -eq 0 ]; then
  echo "test.sh: no tests in build (configured with BUILD_TESTING=OFF?)" >&2
  exit 1
fi
if [ "$untiered" -ne 0 ]; then
  echo "test.sh: $untiered tests carry none of the labels unit, data, system, install, corpus" >&2
  exit 1
fi

if [ "${1:-}" = "--fast" ]; then
  exec ctest --preset unit -j "$jobs"
fi
ctest --preset default -j "$jobs"
bash tools/sanitize.sh
