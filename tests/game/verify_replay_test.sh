#!/usr/bin/env bash
# --verify-replay with the built program, the guard of the game's determinism: every fixture replay,
# recorded by the real game on a shipped stage, plays to its end with every checkpoint matching (exit
# 0); a damaged file, and a stage whose files have changed since (played with --force), do not (exit 1).
#   verify_replay_test.sh VELTORIX GAME_DIR FIXTURE_DIR
set -euo pipefail
veltorix=$1
game=$2
fixtures=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A lock folder of its own: a game running elsewhere on the machine must not answer for these runs.
mkdir -m 0700 "$scratch/run"
export XDG_RUNTIME_DIR="$scratch/run"
failed=0

# expect STATUS WHAT [OPTION...] FILE: runs the verification on the game data in $data.
data=$game
expect() {
    local want=$1 what=$2 got=0
    shift 2
    "$veltorix" --data "$data" --user-dir "$scratch/user" "$@" >"$scratch/out" 2>"$scratch/err" || got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAILED: $what: exit status $got, not $want"
        cat "$scratch/out" "$scratch/err"
        failed=1
    else
        echo "ok: $what (exit $got): $(tail -n 1 "$scratch/out")"
    fi
}

count=0
for replay in "$fixtures"/stage0*.rpl; do
    expect 0 "$(basename "$replay") plays to its end" --verify-replay "$replay"
    grep -q "every checkpoint matches" "$scratch/out" || { echo "FAILED: no verdict for $replay"; failed=1; }
    # The modules' start and end entries go to the log only: a passing run says nothing on stderr.
    [ ! -s "$scratch/err" ] || { echo "FAILED: $replay printed on stderr:"; cat "$scratch/err"; failed=1; }
    count=$((count + 1))
done
[ "$count" -eq 4 ] || { echo "FAILED: $count fixture replays, not one per shipped stage"; failed=1; }

# Damaged: cut short, and one byte of its middle changed.
head -c 2000 "$fixtures/stage00.rpl" >"$scratch/short.rpl"
expect 1 "a replay cut short" --verify-replay "$scratch/short.rpl"
cp "$fixtures/stage00.rpl" "$scratch/changed.rpl"
size=$(stat -c %s "$scratch/changed.rpl")
byte=$(od -An -tu1 -j $((size / 2)) -N1 "$scratch/changed.rpl" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$scratch/changed.rpl" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
expect 1 "a replay with one byte changed" --verify-replay "$scratch/changed.rpl"

# A changed stage: stage 0's enemies turn back, so the game differs from the recording.
mkdir "$scratch/game"
cp -r "$game/data" "$scratch/game/data"
printf '\nfunction Enemy0(id, age) SetSpeedX(id, 4) end\n' >>"$scratch/game/data/stage/stage00/enemy.lua"
data=$scratch/game
expect 1 "stage 0's files changed, refused" --verify-replay "$fixtures/stage00.rpl"
expect 1 "stage 0's files changed, played with --force" --force --verify-replay "$fixtures/stage00.rpl"
grep -q "differs from the recording at frame" "$scratch/out" || { echo "FAILED: the difference is not named"; failed=1; }
expect 0 "stage 1 unchanged beside it" --verify-replay "$fixtures/stage01.rpl"
exit "$failed"
