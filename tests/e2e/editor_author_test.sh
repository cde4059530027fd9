#!/bin/bash
# The author's run of the stage editor with the real program in a virtual X display: --edit on a
# copy of a shipped stage's folder, a few clicks of ground into the map and Ctrl+S give a changed
# stage.txt that "veltorix-stagec check" accepts; undoing every change and Ctrl+S give back the
# original file byte for byte. Escape then ends the run. --edit on a path that is a file is refused.
# Usage: editor_author_test.sh VELTORIX GAME_DIR STAGEC DRIVER STAGE_FOLDER
set -u
veltorix=$1 game=$2 stagec=$3 driver=$4 stage=$5
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/run" "$scratch/user"
chmod 700 "$scratch/run"
cp -r "$stage" "$scratch/stage01"
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run XDG_CONFIG_HOME=$scratch/home/.config \
    XDG_DATA_HOME=$scratch/home/.local/share SDL_AUDIODRIVER=dummy LC_ALL=C
unset SDL_VIDEODRIVER
# The renderer is not what this run is about. Chosen outright, no OpenGL driver is loaded to be asked
# its name: Mesa's keeps a block after SDL unloads it, which the leak checker of the sanitized build
# can only report, as from an unknown module.
export SDL_RENDER_DRIVER=software

# Ground (key 6) in three cells of the sky, saved; a copy of that file; three undos, saved; Escape.
steps=(key 6 click 80 80 click 176 80 click 272 112 ctrl s wait 400
       copy "$scratch/stage01/stage.txt" "$scratch/changed.txt"
       ctrl z ctrl z ctrl z ctrl s wait 400 key Escape)
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" --windowed --data "$2" --user-dir "$3" --edit "$4" & game=$!
    shift 4
    "$@"; driven=$?
    for i in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
    if kill -0 $game 2>/dev/null; then kill $game; echo "the game did not end on Escape"; exit 1; fi
    wait $game' _ "$veltorix" "$game" "$scratch/user" "$scratch/stage01" "$driver" "${steps[@]}"
status=$?
[ $status -eq 0 ] || { echo "the run failed ($status)"; exit 1; }

fail=0
# A path that is a file is refused before any window opens.
echo "not a stage" > "$scratch/a-file"
said=$("$veltorix" --data "$game" --user-dir "$scratch/user" --edit "$scratch/a-file" 2>&1)
refused=$?
if [ $refused -ne 1 ] || [[ "$said" != *"not a folder"* ]]; then
    echo "--edit on a file: status $refused, said: $said"; fail=1
fi
if cmp -s "$stage/stage.txt" "$scratch/changed.txt"; then
    echo "the clicks and Ctrl+S did not change stage.txt"; fail=1
fi
mkdir "$scratch/changed"
cp -r "$stage/." "$scratch/changed/"
cp "$scratch/changed.txt" "$scratch/changed/stage.txt"
if ! "$stagec" check "$scratch/changed"; then
    echo "veltorix-stagec check refuses the changed stage"; fail=1
fi
if ! cmp "$stage/stage.txt" "$scratch/stage01/stage.txt"; then
    echo "undoing every change did not give back the original file"; fail=1
fi
exit $fail
