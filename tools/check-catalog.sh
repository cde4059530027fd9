#!/usr/bin/env bash
# Checks the English catalog against the sources: every text the game translates (the arguments of Tr and
# N_ in src/) must have an English entry in po/en.po, and every entry must still be used. Prints the
# texts that differ and exits 1 then. Usage: tools/check-catalog.sh [work folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$(mktemp -d)}"
mkdir -p "$work"
cd "$root"
# The sources are UTF-8; their narrow literals become Shift-JIS only when compiled.
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort > "$work/sources.txt"
xgettext --from-code=UTF-8 --language=C++ --keyword=Tr --keyword=N_ --no-location --sort-output \
  --files-from="$work/sources.txt" -o "$work/veltorix.pot"
msgfmt --check -o /dev/null po/en.po
status=0
# Each text of the sources has a (not fuzzy, not empty) translation ...
msgcmp po/en.po "$work/veltorix.pot" || status=1
# ... and each entry of the catalog is a text of the sources.
msgcmp --use-untranslated "$work/veltorix.pot" po/en.po || status=1
if [ "$status" -ne 0 ]; then
  echo "po/en.po does not match the texts of src/ (see above); update it with:" >&2
  echo "  msgmerge --update po/en.po $work/veltorix.pot   and translate the new entries" >&2
fi
exit "$status"
