#!/usr/bin/env bash
# Records the game's sound over a replay with SDL's disk audio driver, three times: the whole mix, the
# effects alone (music volume 0) and the music alone (effects volume 0), and prints their levels.
# Runs in real time (a replay of a stage lasts about a minute each time).
# Usage: tools/record-mix.sh GAME_DIR REPLAY OUT_DIR
set -euo pipefail
game="$(cd "$1" && pwd)"; replay="$(realpath "$2")"; out="$(mkdir -p "$3" && cd "$3" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
frames=$(cd "$game" && ./veltorix --user-dir "$out/info" --replay-info "$replay" | awk '/^frames/ {print $2}')
seconds=$(( frames / 60 + 4 ))
for part in mix effects music; do
  user="$out/user-$part"; rm -rf "$user"; mkdir -p "$user"
  case $part in
    effects) echo "music_volume = 0" > "$user/options.txt" ;;
    music) echo "effects_volume = 0" > "$user/options.txt" ;;
  esac
  # The replay waits on its result screen: the recording stops after the game's length.
  (cd "$game" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/$part.raw" \
    timeout "$seconds" ./veltorix --user-dir "$user" --windowed --replay "$replay" >"$out/$part.log" 2>&1) || true
done
python3 "$root/tools/mix-levels.py" "$out/mix.raw" "$out/effects.raw" "$out/music.raw"
