#!/usr/bin/env bash
# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan: any
# memory fault, leak (system libraries' own are listed in tools/lsan.supp), undefined behaviour or
# allocation over 1 GB fails the test that meets it. The test command (tools/test.sh) runs it after
# the normal suite: a second full build (about 12 processor minutes, so some 7 minutes on two free
# cores) and 2 to 4 minutes of tests. The sanitizers' options are the "sanitize" test preset's
# (CMakePresets.json); left out there: the OpenGL run under Xvfb. SDL loads and unloads the Mesa
# driver there, whose own leaks then point into a library no longer loaded, where no suppression
# can name them; the same drawing code runs under the sanitizers in graphics_backends (software
# renderer).
#
# JOBS (default 2) sets the parallel build and test jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-2}"
bash tools/install-deps.sh --tests
cmake --preset sanitize -DBUILD_TESTING=ON >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"
