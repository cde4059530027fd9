#!/usr/bin/env bash
# Checks that every C and C++ source of src/, tests/ and tools/ is laid out as .clang-format says
# (include order included): prints each difference and fails when there is one. Files kept as
# data rather than code (fuzz corpora, test fixtures) are not checked; the build's generated
# sources live in the build folder and are not seen.
#
#   bash tools/check-format.sh           # every source file
#   bash tools/check-format.sh FILE...   # only these
#
# A file is put right with: clang-format -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check-format.sh: clang-format is not installed (bash tools/install-deps.sh --tests)" >&2
  exit 1
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  # The checkout's files; outside a git checkout (an unpacked archive), the files found.
  list() { git ls-files -- src tests tools 2>/dev/null || find src tests tools -type f; }
  mapfile -t files < <(list | grep -E '\.(c|cc|cpp|h|hpp)$' | grep -Ev '^tests/(fuzz/corpus|fixtures)/')
fi
[ ${#files[@]} -gt 0 ] || exit 0
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-format.sh: the files above differ from .clang-format" >&2
  exit 1
fi
