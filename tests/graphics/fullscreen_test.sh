#!/usr/bin/env bash
# Full screen on X servers of several sizes that run no window manager: the whole 640x480 picture is
# scaled to fit the screen and centred (black bars on the long sides), not a corner of it. The
# program runs with --fullscreen on Xvfb; the screen is read back with xwd.
# Usage: fullscreen_test.sh VELTORIX GAME_DIR. Skipped (77) without Xvfb, xwd or ImageMagick.
set -u
game=$1 data=$2
for tool in Xvfb xwd convert; do
  command -v "$tool" > /dev/null || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2> /dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0

# The colour of one pixel of the screen shot as "r,g,b".
pixel() { convert "$work/screen.xwd" -crop "1x1+$1+$2" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:; }
check() {  # x y dark|lit what
  local colour
  colour=$(pixel "$1" "$2")
  if [ "$3" = dark ] && [ "$colour" != 0,0,0 ]; then
    echo "FAILED: $size: $4 ($1,$2) is $colour, not black"; failures=$((failures + 1))
  elif [ "$3" = lit ] && [ "$colour" = 0,0,0 ]; then
    echo "FAILED: $size: $4 ($1,$2) is black: the picture does not reach it"; failures=$((failures + 1))
  fi
}

for size in 1280x800 1024x600 1280x1024 800x600; do
  width=${size%x*} height=${size#*x}
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp > /dev/null 2>&1 &
  server=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=:$(head -1 "$work/display")
  mkdir -p "$work/user" "$work/run"
  DISPLAY=$display SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR=$work/run SDL_AUDIODRIVER=dummy timeout 10 "$game" --fullscreen \
    --data "$data" --user-dir "$work/user" > "$work/run.log" 2>&1 &
  player=$!
  sleep 5
  DISPLAY=$display xwd -root -silent > "$work/screen.xwd"
  kill "$player" 2> /dev/null; wait "$player" 2> /dev/null
  kill "$server"; wait "$server" 2> /dev/null; server=
  # The picture scaled by the smaller of the two factors, centred.
  if [ $((width * 480)) -le $((height * 640)) ]; then
    w=$width h=$((width * 480 / 640))
  else
    w=$((height * 640 / 480)) h=$height
  fi
  x0=$(((width - w) / 2)) y0=$(((height - h) / 2))
  check $((x0 + 2)) $((height / 2)) lit "the picture's left edge"
  check $((x0 + w - 3)) $((height / 2)) lit "the picture's right edge"
  check $((width / 2)) $((y0 + 2)) lit "the picture's top edge"
  check $((width / 2)) $((y0 + h - 3)) lit "the picture's bottom edge"
  [ "$x0" -ge 4 ] && check $((x0 - 3)) $((height / 2)) dark "the bar left of the picture"
  [ "$x0" -ge 4 ] && check $((x0 + w + 2)) $((height / 2)) dark "the bar right of the picture"
  [ "$y0" -ge 4 ] && check $((width / 2)) $((y0 - 3)) dark "the bar above the picture"
  [ "$y0" -ge 4 ] && check $((width / 2)) $((y0 + h + 2)) dark "the bar below the picture"
  rm -f "$work/display"
done
[ "$failures" -eq 0 ] && echo "full screen fits at every size"
exit $((failures > 0))
