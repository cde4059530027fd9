#!/usr/bin/env bash
# Takes the docs' pictures of the menus, the settings and the overlays again, in Japanese and in
# English, with a build's screenshot tool (tests/e2e/screenshots.cpp), and stores them in
# docs/screenshots: at half size, the how-to-play pages at full size so that their text stays
# readable (the result screen, the replay browser and the stage editor too). The pictures of play (play, boss, clear, game over, image sets) are taken by hand with the
# same tool. Usage: tools/readme-screenshots.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! "$build/tests/e2e/veltorix_screenshots" "$work" menus settings pause gameover editor menus_en settings_en pause_en gameover_en editor_en \
    > "$work/run.log" 2>&1; then
  cat "$work/run.log" >&2
  exit 1
fi
# picture of the tool : picture in docs/screenshots : size
pictures=(
  title:title:50% menu:menu:50% settings_custom_top:settings:50% pause:pause:50% options:options:50%
  howto:howto:100% settings_basic:difficulty:50% result_gameover:result_records:100% replays:replays:100%
  editor:editor:100% en_editor:en_editor:100%
  en_title:en_title:50% en_menu:en_menu:50% en_settings_custom_top:en_settings:50% en_options:en_options:50% en_howto:en_howto:100%
  en_settings_basic:en_difficulty:50% en_result_gameover:en_result_records:100% en_replays:en_replays:100%
)
for picture in "${pictures[@]}"; do
  IFS=: read -r shot name size <<< "$picture"
  convert "$work/$shot.bmp" -resize "$size" "$root/docs/screenshots/$name.png"
  echo "docs/screenshots/$name.png"
done
