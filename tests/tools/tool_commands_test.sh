#!/bin/bash
# The installed programs' command lines: --help prints the usage on standard output and exits 0, a
# wrong command line exits 2 with the usage on standard error; `rules` round trips every shipped
# rules file through config.dat and text, byte for byte, and says what is wrong with a bad one.
# `render` draws the columns and at the scale asked for. `check` plays the scripts: a shipped stage
# passes, the same stage with an Enemy2 that fails in flight does not.
#   tool_commands_test.sh help|usage <program> | rules|render|check <stagec> <assets folder> <scratch folder>
set -u
fail() { echo "FAIL: $*"; exit 1; }

case "$1" in
help)
  program=$2
  errors=$(mktemp)
  out=$("$program" --help 2>"$errors"); status=$?
  err=$(cat "$errors"); rm -f "$errors"
  [ "$status" -eq 0 ] || fail "$program --help ended with $status"
  grep -qi "usage" <<<"$out" || fail "$program --help printed no usage: $out"
  [ -z "$err" ] || fail "$program --help wrote to standard error: $err"
  ;;
usage)
  program=$2
  errors=$(mktemp)
  "$program" --no-such-option >/dev/null 2>"$errors"; status=$?
  err=$(cat "$errors"); rm -f "$errors"
  [ "$status" -eq 2 ] || fail "$program with a wrong command line ended with $status"
  grep -qi "usage" <<<"$err" || fail "$program printed no usage on standard error: $err"
  ;;
rules)
  stagec=$2 assets=$3 scratch=$4
  rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
  for rules in "$assets"/stage/*/rules.txt; do
    "$stagec" rules "$rules" "$scratch/a.dat" || fail "rules $rules"
    [ "$(stat -c %s "$scratch/a.dat")" -eq 114 ] || fail "$rules: config.dat is not 114 bytes"
    "$stagec" rules "$scratch/a.dat" >"$scratch/a.txt" || fail "printing the rules of $rules"
    "$stagec" rules "$scratch/a.txt" "$scratch/b.dat" || fail "reading back the printed rules of $rules"
    cmp -s "$scratch/a.dat" "$scratch/b.dat" || fail "$rules: the round trip changed config.dat"
    # Every rule the source names is printed with its value.
    while read -r name value _; do
      case "$name" in ''|\#*) continue ;; esac
      awk -v n="$name" -v v="$value" '$1 == n && $2 + 0 == v + 0 { found = 1 } END { exit !found }' "$scratch/a.txt" ||
        fail "$rules: $name $value not printed: $(cat "$scratch/a.txt")"
    done <"$rules"
  done
  printf 'itemRate 3\n' >"$scratch/bad.txt"
  msg=$("$stagec" rules "$scratch/bad.txt" "$scratch/c.dat" 2>&1); status=$?
  [ "$status" -eq 1 ] || fail "a bad rules file ended with $status"
  [ ! -e "$scratch/c.dat" ] || fail "a bad rules file was written"
  grep -q "bad.txt:1: unknown rule 'itemRate' (nearest: enemiesPerItem" <<<"$msg" || fail "message: $msg"
  head -c 100 "$scratch/a.dat" >"$scratch/cut.dat"
  msg=$("$stagec" rules "$scratch/cut.dat" 2>&1); status=$?
  [ "$status" -eq 1 ] || fail "a cut config.dat ended with $status"
  grep -q "shorter than the 114 bytes" <<<"$msg" || fail "message: $msg"
  list=$("$stagec" rules --list) || fail "rules --list"
  [ "$(grep -c . <<<"$list")" -eq 19 ] || fail "rules --list is not a heading and 18 rules: $list"
  ;;
render)
  stagec=$2 assets=$3 scratch=$4
  rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
  map=$assets/stage/stage00/stage.txt
  # The PNG header's width and height, big-endian at bytes 16 and 20.
  size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'; }
  while read -r options expected; do
    IFS=' :=' read -r -a words <<<"$options"
    "$stagec" render "$map" "$scratch/map.png" "${words[@]}" || fail "render $options"
    [ "$(size "$scratch/map.png")" = "$expected" ] || fail "render $options: $(size "$scratch/map.png"), not $expected"
  done <<'CASES'
--columns=100-149 1600x496
--scale=0.25 3840x124
--columns=0-49:--scale=0.5 800x248
--columns=479-479:--scale=2 64x992
CASES
  "$stagec" render "$map" "$scratch/map.png" --columns 400-500 2>/dev/null; status=$?
  [ "$status" -eq 1 ] || fail "columns beyond the map ended with $status"
  "$stagec" render "$map" "$scratch/map.png" --scale 0 2>/dev/null; status=$?
  [ "$status" -eq 2 ] || fail "scale 0 ended with $status"
  ;;
check)
  stagec=$2 assets=$3 scratch=$4
  rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
  cp -r "$assets/stage/stage00" "$scratch/s" || exit 1
  out=$("$stagec" check "$scratch/s" 2>"$scratch/err"); status=$?
  [ "$status" -eq 0 ] || fail "check of the shipped stage ended with $status: $out"
  # The modules of the dry run log their start and end to the log file only.
  [ ! -s "$scratch/err" ] || fail "a clean check printed on stderr: $(cat "$scratch/err")"
  printf 'function Enemy2(id, age)\n  if age > 60 then error("fell off") end\nend\n' >>"$scratch/s/enemy.lua"
  line=$(wc -l <"$scratch/s/enemy.lua")
  out=$("$stagec" check "$scratch/s" 2>/dev/null); status=$?
  [ "$status" -eq 1 ] || fail "check of a failing Enemy2 ended with $status: $out"
  # A long path is named by its folder and file in the messages.
  grep -q "^error: .*s/enemy.lua:$((line - 1)): Enemy2: .*fell off (dry run from column [0-9]*, x[0-9]*)$" <<<"$out" ||
    fail "no dry-run finding for Enemy2 in: $out"
  ;;
esac
exit 0
