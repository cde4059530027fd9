#!/usr/bin/env bash
# The stage commands of the programs, in a fresh HOME with its own XDG folders: a folder packed with
# the stage compiler, installed, listed, refused when another package takes its id, replaced with
# --force, removed; nothing of the player's but the stages folder is written.
#   commands_test.sh STAGEC VELTORIX GAME_DIR
set -euo pipefail
stagec="$1"
veltorix="$2"
game="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mkdir -p "$HOME" "$work/a" "$work/b"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
expect() {  # expect STATUS "OUTPUT" command...
    local status="$1" want="$2"; shift 2
    local got rc=0
    got="$("$@" 2>&1)" || rc=$?
    [ "$rc" -eq "$status" ] || fail "$* exited $rc, not $status: $got"
    [ "$got" = "$want" ] || fail "$*: got '$got', wanted '$want'"
}

# A map the checker accepts: ground along the top and bottom rows, the boss in section 2.
write_stage() {  # write_stage FOLDER TITLE
    mkdir -p "$1"
    { echo "section1 25"; echo "section2 40"
      for r in $(seq 0 14); do
          if [ "$r" -eq 0 ] || [ "$r" -eq 14 ]; then row="$(printf '5%.0s' $(seq 60))"
          elif [ "$r" -eq 7 ]; then row="$(printf '.%.0s' $(seq 45))c$(printf '.%.0s' $(seq 14))"
          else row="$(printf '.%.0s' $(seq 60))"; fi
          echo "row $row"
      done; } > "$1/stage.txt"
    printf 'title = %s\nauthor = Kai\ndescription = Narrow and long.\n' "$2" > "$1/info.txt"
}
write_stage "$work/a/my-run" "My Run"
write_stage "$work/b/my-run" "My Other Run"

expect 0 "a/my-run.zip: stage my-run" "$stagec" pack a/my-run a/my-run.zip
expect 0 "b/my-run.zip: stage my-run" "$stagec" pack b/my-run b/my-run.zip
expect 1 "My Run.zip: the zip's name (without .zip) is the stage's id when it is installed: 1..32 characters of [a-z0-9_-], not stage00..stage99" \
    "$stagec" pack a/my-run "My Run.zip"

run() { "$veltorix" --data "$game" "$@"; }
expect 0 "installed my-run: My Run" run --install-stage a/my-run.zip
expect 0 "already installed my-run: My Run" run --install-stage a/my-run.zip
[ -f "$XDG_DATA_HOME/veltorix/stages/my-run/stage.txt" ] || fail "not installed in the XDG data folder"
listed="$(run --list-stages)"
[ "$(echo "$listed" | wc -l)" -eq 5 ] || fail "list: $listed"
[ "$(echo "$listed" | grep -c $'\tVeltorix team\tshipped$')" -eq 4 ] || fail "shipped: $listed"
[ "$(echo "$listed" | tail -n 1)" = $'my-run\tMy Run\tKai\tinstalled' ] || fail "installed: $listed"

expect 1 "veltorix: b/my-run.zip: an installed stage my-run has other content (--force replaces it)" \
    run --install-stage b/my-run.zip
grep -q "My Run" "$XDG_DATA_HOME/veltorix/stages/my-run/info.txt" || fail "the refused package changed the stage"
expect 0 "replaced my-run: My Other Run" run --install-stage b/my-run.zip --force
cp -r a/my-run a/other-run
expect 0 "installed other-run: My Run" run --install-stage a/other-run

expect 1 "veltorix: stage01 is a shipped stage; it cannot be removed" run --remove-stage stage01
expect 0 "removed my-run (its scores stay)" run --remove-stage my-run
expect 1 "veltorix: no installed stage my-run" run --remove-stage my-run
expect 1 "veltorix: no stage my-run (--list-stages lists them)" run --play my-run
[ "$(run --list-stages | tail -n 1)" = $'other-run\tMy Run\tKai\tinstalled' ] || fail "after removal"
leftovers="$(ls -A "$XDG_DATA_HOME/veltorix/stages")"
[ "$leftovers" = "other-run" ] || fail "left in the stages folder: $leftovers"
[ ! -e "$XDG_DATA_HOME/veltorix/save.dat" ] || fail "a command wrote save.dat"
echo "stage commands: pack, install, list, replace, remove as expected"
