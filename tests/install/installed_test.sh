#!/usr/bin/env bash
# Checks of the installed game, one per first argument (see CMakeLists.txt):
#   tree BUILD ROOT          install the build into ROOT (DESTDIR) with prefix /usr
#   files ROOT APPID         installed files, desktop entry, AppStream metadata, manual pages, guides
#   run ROOT APPID           the installed game started from an unrelated folder
#   options ROOT APPID       command line, missing data, unwritable player folder
#   package BUILD DIR APPID  the Debian package: contents, dependencies, extracted --version
set -uo pipefail
: "${VELTORIX_VERSION:?the project version, as --version should print it}"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_file() { [ -f "$1" ] || fail "missing $1"; }
finish() { [ "$failures" -eq 0 ] && echo "all checks passed"; [ "$failures" -eq 0 ]; exit $?; }

export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

# A machine of its own for one game: home, XDG folders, runtime folder (the single-instance lock)
# and an empty working directory unrelated to the installation.
new_player() {
  player=$(mktemp -d /tmp/veltorix-player-XXXXXX)
  mkdir -p "$player/home" "$player/work" "$player/run"
  chmod 700 "$player/run"
  export HOME="$player/home" XDG_CONFIG_HOME="$player/config" XDG_DATA_HOME="$player/share"
  export XDG_STATE_HOME="$player/state" XDG_RUNTIME_DIR="$player/run" XDG_CACHE_HOME="$player/cache"
}

# Starts the game in the background ($game_pid), its standard error in $player/stderr.
start_game() {
  (cd "$player/work" && exec "$@" 2>"$player/stderr" >/dev/null) &
  game_pid=$!
}

# Waits until the log (or standard error) shows the image set loaded, i.e. the game's start-up is
# done and frames run; then lets a few more frames pass.
wait_until_playing() {
  local log=$1
  for _ in $(seq 1 600); do
    if grep -qs 'tex\[0\] texfile' "$log" "$player/stderr"; then
      sleep 1
      return 0
    fi
    kill -0 "$game_pid" 2>/dev/null || { fail "the game ended during start-up: $(cat "$player/stderr")"; return 1; }
    sleep 0.1
  done
  fail "the game did not finish starting within a minute"
  return 1
}

# Ends the game as closing its window would (SDL turns SIGTERM into a quit request).
stop_game() {
  kill -TERM "$game_pid" 2>/dev/null
  wait "$game_pid"
  local status=$?
  [ "$status" -eq 0 ] || fail "the game ended with status $status"
}

engine_errors() {
  grep -o '<span class="lib_e[a-z]*"><span class="sec1">[^<]*</span><span class="sec2">[^<]*' "$1" | sed 's/<[^>]*>/ /g'
}

# 114-byte config.dat: stage, image set, music, boss music, full screen, custom settings, rules 0.
config_file() {
  local stage=$1 image=$2 full=$3
  printf "\\x$(printf %02x "$stage")\\0\\0\\0\\x$(printf %02x "$image")\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\0\\x0$full\\0"
  head -c 96 /dev/zero
}

case "$1" in
tree)
  build=$2 root=$3
  rm -rf "$root"
  DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install failed"
  finish
  ;;

files)
  root=$2 app=$3 usr=$2/usr
  for f in bin/veltorix bin/veltorix-stagec bin/veltorix-pack; do
    [ -x "$usr/$f" ] || fail "$f is not installed as a program"
  done
  share=$usr/share/veltorix
  for f in data/enemy.lua data/stage/stage00/stage.dat data/stage/stage03/enemy.lua data/stage/stage02/config.dat \
           data/stage/stage01/edit.csv data/image/img00.bmp data/image/img09.csv data/bgm/bgm03.ogg \
           data/bossbgm/bossbgm01.ogg data/sound/shot.wav data/sound/fun.wav stage_edit/stage.dat \
           stage_edit/enemy.lua img.bmp img.csv bgm.ogg bossbgm.ogg; do
    expect_file "$share/$f"
  done
  for f in config.dat save.dat report.html for_staff.txt veltorix; do
    [ ! -e "$share/$f" ] || fail "$f does not belong to the installed data"
  done
  for size in 16 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/$app.png
    expect_file "$icon"
    [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is not a PNG"
    # PNG header: width and height at bytes 16..23.
    [ "$(od -An -tu4 --endian=big -j16 -N8 "$icon" | tr -s ' ')" = " $size $size" ] || fail "$icon is not ${size}x${size}"
  done
  desktop=$usr/share/applications/$app.desktop
  expect_file "$desktop"
  desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
  grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "desktop entry categories"
  grep -qx "Icon=$app" "$desktop" || fail "desktop entry icon"
  metainfo=$usr/share/metainfo/$app.metainfo.xml
  expect_file "$metainfo"
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
  for page in man6/veltorix.6 man1/veltorix-stagec.1 man1/veltorix-pack.1; do
    expect_file "$usr/share/man/$page"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page: $warnings"
    [ "$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$usr/share/man/$page" 2>/dev/null | wc -l)" -gt 20 ] || fail "man $page renders almost nothing"
  done
  doc=$usr/share/doc/veltorix
  for f in LICENSE CREDITS playing.md stages.md formats.md; do expect_file "$doc/$f"; done
  # The installed guides' relative links and pictures lead to installed files.
  for page in playing.md stages.md formats.md; do
    [ -f "$doc/$page" ] || continue
    for target in $(grep -o '](\([^)#]*\)[^)]*)' "$doc/$page" | sed 's/^](\([^)#]*\).*/\1/' | grep -v '^[a-z]*:' | sort -u); do
      expect_file "$doc/$target"
    done
  done
  grep -q '^## Writing a stage' "$doc/stages.md" || fail "stages.md has no tutorial"
  grep -q 'FluidR3_GM' "$usr/share/doc/veltorix/CREDITS" || fail "CREDITS does not name the SoundFont"
  grep -q 'IPAGothic' "$usr/share/doc/veltorix/CREDITS" || fail "CREDITS does not name the font"
  finish
  ;;

run)
  root=$2 game=$2/usr/bin/veltorix
  new_player
  state=$XDG_STATE_HOME/veltorix
  start_game "$game"
  wait_until_playing "$state/report.html"
  # A second start while this one runs: told, and exit status 255.
  second=$(cd "$player/work" && "$game" 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 255 ] || fail "second start ended with status $status"
  grep -q 'already running' <<<"$second" || fail "second start said: $second"
  stop_game

  log=$state/report.html
  expect_file "$log"
  grep -q 'Succeeded\. tex\[0\] texfile' "$log" || fail "the image set did not load"
  errors=$(engine_errors "$log")
  [ -z "$errors" ] || fail "engine errors in the log: $errors"
  [ "$(stat -c %s "$XDG_DATA_HOME/veltorix/save.dat" 2>/dev/null)" = 36 ] || fail "save.dat is not in XDG_DATA_HOME"
  [ -d "$XDG_CONFIG_HOME/veltorix" ] || fail "the config folder was not created"
  [ -z "$(ls -A "$player/work")" ] || fail "the working directory was written: $(ls -A "$player/work")"
  found=$(cd "$player" && find . \( -name config.dat -o -name save.dat -o -name report.html \) | sort | tr '\n' ' ')
  [ "$found" = "./share/veltorix/save.dat ./state/veltorix/report.html " ] || fail "player files at: $found"

  # The player's settings come from XDG_CONFIG_HOME; --windowed leaves them as they are. A file in
  # the player's data folder overrides the installed one of the same name (here a broken image set).
  config_file 0 3 1 >"$XDG_CONFIG_HOME/veltorix/config.dat"
  before=$(od -An -tx1 "$XDG_CONFIG_HOME/veltorix/config.dat")
  mkdir -p "$XDG_DATA_HOME/veltorix/data/image"
  echo "not a bitmap" >"$XDG_DATA_HOME/veltorix/data/image/img03.bmp"
  rm "$log"  # so that the wait sees this run's entries, not the last run's
  start_game "$game" --windowed
  wait_until_playing "$log"
  stop_game
  grep -q 'Failed\. tex\[0\] texfile data\\image\\img03\.bmp' "$log" || fail "the player's img03.bmp was not the one read"
  [ "$before" = "$(od -An -tx1 "$XDG_CONFIG_HOME/veltorix/config.dat")" ] || fail "--windowed changed config.dat"
  [ -z "$(ls -A "$player/work")" ] || fail "the working directory was written"
  rm -rf "$player"
  finish
  ;;

options)
  root=$2 game=$2/usr/bin/veltorix
  new_player
  cd "$player/work"
  out=$("$game" --help 2>"$player/err"); status=$?
  [ "$status" -eq 0 ] || fail "--help ended with $status"
  for word in Usage --help --version --windowed --fullscreen "--data DIR" "--user-dir DIR"; do
    grep -q -- "$word" <<<"$out" || fail "--help does not mention $word"
  done
  [ ! -s "$player/err" ] || fail "--help wrote to standard error"
  out=$("$game" --version); status=$?
  [ "$status" -eq 0 ] && [ "$out" = "veltorix $VELTORIX_VERSION" ] || fail "--version: $status '$out'"
  out=$("$game" --bogus 2>&1 >/dev/null); status=$?
  [ "$status" -eq 2 ] || fail "an unknown option ended with $status"
  grep -q 'unknown option --bogus' <<<"$out" || fail "unknown option told as: $out"
  grep -q 'Usage' <<<"$out" || fail "no usage after an unknown option"
  out=$("$game" --data 2>&1 >/dev/null); status=$?
  [ "$status" -eq 2 ] || fail "--data without its folder ended with $status"
  # The installed tools: --help prints the usage under the installed name; the rules' list works.
  for tool in veltorix-stagec veltorix-pack; do
    out=$("$root/usr/bin/$tool" --help 2>"$player/err"); status=$?
    [ "$status" -eq 0 ] || fail "$tool --help ended with $status"
    grep -q "^usage: $tool " <<<"$out" || fail "$tool --help: $out"
    [ ! -s "$player/err" ] || fail "$tool --help wrote to standard error"
  done
  "$root/usr/bin/veltorix-stagec" rules --list | grep -q '^scrollSpeed ' || fail "veltorix-stagec rules --list"

  # No data anywhere: a copy of the program with nothing beside it.
  mkdir -p "$player/lonely/bin"
  cp "$game" "$player/lonely/bin/veltorix"
  out=$("$player/lonely/bin/veltorix" 2>&1 >/dev/null); status=$?
  [ "$status" -eq 1 ] || fail "without data the game ended with $status"
  grep -q 'no game data' <<<"$out" || fail "without data it said: $out"
  out=$("$game" --data "$player/nowhere" 2>&1 >/dev/null); status=$?
  [ "$status" -eq 1 ] || fail "--data with no data ended with $status"
  grep -q "$player/nowhere" <<<"$out" || fail "--data with no data said: $out"
  [ -z "$(ls -A "$player/work")" ] || fail "the working directory was written"

  # A player folder that cannot be made: said once, on standard error (there is no log file to
  # hold it), and the game plays on.
  touch "$player/blocked"
  start_game "$game" --user-dir "$player/blocked/veltorix"
  wait_until_playing "$player/none"
  stop_game
  [ "$(grep -c 'cannot write in' "$player/stderr")" -eq 1 ] || fail "unwritable folder told as: $(cat "$player/stderr")"
  grep -q 'texfile' "$player/stderr" || fail "log entries did not reach standard error"
  cd /
  rm -rf "$player"
  finish
  ;;

package)
  build=$2 dir=$3 app=$4
  rm -rf "$dir"
  mkdir -p "$dir"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$dir" >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log"; fail "cpack failed"; finish; }
  deb=$(ls "$dir"/veltorix_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || { fail "no veltorix_*.deb in $dir"; finish; }
  contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  for f in ./usr/bin/veltorix ./usr/bin/veltorix-stagec ./usr/bin/veltorix-pack \
           ./usr/share/veltorix/data/stage/stage00/stage.dat ./usr/share/veltorix/data/image/img00.bmp \
           ./usr/share/veltorix/data/bgm/bgm00.ogg ./usr/share/veltorix/stage_edit/enemy.lua \
           ./usr/share/applications/$app.desktop ./usr/share/metainfo/$app.metainfo.xml \
           ./usr/share/icons/hicolor/256x256/apps/$app.png ./usr/share/man/man6/veltorix.6 \
           ./usr/share/doc/veltorix/LICENSE ./usr/share/doc/veltorix/CREDITS ./usr/share/doc/veltorix/playing.md \
           ./usr/share/doc/veltorix/stages.md ./usr/share/doc/veltorix/screenshots/stage_map.png; do
    grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  for d in libsdl2 liblua5.1 libfluidsynth libavcodec fonts-ipafont-gothic; do
    grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
  done
  dpkg-deb -x "$deb" "$dir/extracted" || fail "dpkg-deb -x"
  out=$(cd / && "$dir/extracted/usr/bin/veltorix" --version); status=$?
  [ "$status" -eq 0 ] && [ "$out" = "veltorix $VELTORIX_VERSION" ] || fail "extracted veltorix --version: $status '$out'"
  finish
  ;;

*)
  echo "usage: $0 tree|files|run|options|package ..." >&2
  exit 2
  ;;
esac
