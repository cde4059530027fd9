#!/usr/bin/env bash
# Builds the benchmarks and the game and prints the performance figures, each with its target and
# whether it is met. Instruction counts come from callgrind (valgrind), so they do not depend on the
# machine's load; the frame wait and the draw-module ratio are timed and are only meaningful on an
# idle machine. Nothing here fails on a missed target: these are figures, not tests.
# Usage: tools/bench.sh [build directory, default build]   (BENCH_SECONDS=30 sets the demo's length)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
seconds=${BENCH_SECONDS:-30}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target bench_world_frame bench_frame_loop bench_graphics bench_present veltorix veltorix_data >/dev/null
# The latency probe needs XTest (libxtst-dev); without it its rows say so.
cmake --build "$build" -j2 --target latency_probe present_stamp >/dev/null 2>&1 || true
build=$(cd "$build" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
have_valgrind=0
command -v valgrind >/dev/null && have_valgrind=1

# row FIGURE VALUE TARGET MET
row() { printf '%-66s %14s   %-12s %s\n' "$1" "$2" "$3" "$4"; }
# met VALUE LIMIT: "yes" when VALUE <= LIMIT (numbers as printed).
met() { awk -v v="$1" -v l="$2" 'BEGIN { print (v + 0 <= l + 0) ? "yes" : "NO" }'; }

# Instructions per call of AdvanceGame (the world step and its recording): the bench runs 60 warm-up frames before the counted ones.
world_frames=100
world_frame() {
    local mode=$1 frames=$world_frames out
    out=$(cd "$scratch" && valgrind --tool=callgrind --callgrind-out-file="$scratch/world_$mode.cg" \
        --toggle-collect='AdvanceGame()' "$build/tests/world/bench_world_frame" "$mode" "$frames" 2>&1)
    local total
    total=$(echo "$out" | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
    echo "$out" | sed -n 's/.*, \([0-9]*\) world digests/\1/p' >"$scratch/world_$mode.digests"
    awk -v t="$total" -v f=$((frames + 60)) 'BEGIN { printf "%.2f", t / f / 1e6 }'
}

# The replay recording's share of a counted run, in thousands of instructions per frame: the
# checkpoint step of every frame, with the world digest it takes every 60 frames spread over them.
recording_cost() {
    local mode=$1 frames=$((world_frames + 60)) digests
    digests=$(cat "$scratch/world_$mode.digests")
    callgrind_annotate --inclusive=yes --threshold=100 --auto=no "$scratch/world_$mode.cg" 2>/dev/null | tr -d , |
        awk -v f=$frames -v n="$digests" '
            / [^ ]*:ReplayCheckpoint\(\) \[/ { checkpoint = $1 }
            / [^ ]*:WorldDigest\(\) \[/ { digest = $1 }
            END { if (n > 0) printf "%.1f", ((checkpoint - digest) / f + digest / n / 60) / 1e3; else print "-" }'
}

# The game in a scratch copy of its folder, under a virtual X server, on the software renderer, with
# its own lock folder so that another running copy does not stop it. run_default leaves the renderer
# to the game (its default settings).
game_dir="$scratch/game"
cp -a "$build/game" "$game_dir"
mkdir -p "$scratch/run"
run_default() {  # command line to run inside the game's folder (the game is "./veltorix")
    (cd "$game_dir" && XDG_RUNTIME_DIR="$scratch/run" SDL_AUDIODRIVER=dummy \
        xvfb-run -a -s "-screen 0 1024x768x24" sh -c "$1")
}
run_game() { SDL_RENDER_DRIVER=software run_default "$1"; }

# Every present's start is stamped into a shared file by a preloaded library (tools/latency).
stamp_lib="$build/tools/latency/libpresent_stamp.so"
new_stamps() { rm -f "$1"; truncate -s $(((65536 + 1) * 8)) "$1"; }

# Counts the process's heap allocations; SIGUSR1 writes the count so far to standard error.
cat >"$scratch/heapcount.c" <<'EOF'
#include <signal.h>
#include <stddef.h>
#include <unistd.h>
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
static volatile unsigned long count;
void* malloc(size_t n) { count++; return __libc_malloc(n); }
void* calloc(size_t n, size_t m) { count++; return __libc_calloc(n, m); }
void* realloc(void* p, size_t n) { count++; return __libc_realloc(p, n); }
static void report(int signal)
{
    char text[40] = "heap allocations ";
    char digits[24];
    int n = 0;
    unsigned long v = count;
    do { digits[n++] = (char)('0' + v % 10); v /= 10; } while (v);
    int at = 17;
    while (n) text[at++] = digits[--n];
    text[at++] = '\n';
    write(2, text, at);
}
__attribute__((constructor)) static void install(void) { signal(SIGUSR1, report); }
EOF
cc -O2 -shared -fPIC -o "$scratch/heapcount.so" "$scratch/heapcount.c"

echo "Veltorix performance figures ($(date -u +%Y-%m-%d), $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg))"
row "figure" "measured" "target" "met"

# The simulation frame over fills of the tables: 0, 1 or 128 scripted enemies, the other tables a
# quarter to wholly full, homing on and off (millions of instructions over 40 counted frames and the
# bench's 60 warm-up frames).
world_fill() {
    local out total
    out=$(cd "$scratch" && valgrind --tool=callgrind --callgrind-out-file="$scratch/fill.cg" --toggle-collect='AdvanceGame()' \
        "$build/tests/world/bench_world_frame" fill "$1" "$2" "$3" 40 2>&1)
    total=$(echo "$out" | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
    awk -v t="$total" 'BEGIN { printf "%.2f", t / 100 / 1e6 }'
}

if [ $have_valgrind = 1 ]; then
    worst=$(world_frame worst)
    row "worst-case simulation frame, instructions (millions)" "$worst" "<= 1.5" "$(met "$worst" 1.5)"
    busy=$(world_frame busy)
    row "busy ordinary frame, instructions (millions)" "$busy" "<= 0.5" "$(met "$busy" 0.5)"
    row "replay recording per worst-case frame, instructions (thousands)" "$(recording_cost worst)" "-" "-"
    fills="$scratch/fills.txt"
    : >"$fills"
    for homing in on off; do
        for enemies in 0 1 128; do
            line="$homing $enemies"
            for percent in 25 50 75 100; do line="$line $(world_fill $enemies $percent $homing)"; done
            echo "$line" >>"$fills"
        done
    done
    worst_fill=$(awk '$1 == "on" { for (i = 3; i <= NF; i++) if ($i + 0 > m) m = $i + 0 } END { printf "%.2f", m }' "$fills")
    row "worst simulation frame over the fills, homing on (millions)" "$worst_fill" "<= 2.5" "$(met "$worst_fill" 2.5)"
else
    row "simulation frames, instructions" "-" "needs valgrind" "-"
fi
for mode in worst busy; do
    (cd "$scratch" && "$build/tests/world/bench_world_frame" "$mode" 200) >"$scratch/world_$mode.txt"
done
game_allocations=$(sed -n 's/.*per frame: \([0-9.]*\) outside.*/\1/p' "$scratch/world_worst.txt")
row "heap allocations per play frame, game code, recording on" "$game_allocations" "0" "$(met "$game_allocations" 0)"
row "world digest (worst case, 200 frames; changes only with results)" \
    "$(sed -n 's/.*last frame: \(.*\)/\1/p' "$scratch/world_worst.txt" | cut -c1-12)" "unchanged" "-"

loop=$(cd "$scratch" && SDL_VIDEODRIVER=dummy "$build/tests/app/bench_frame_loop" 2>/dev/null)
share=$(echo "$loop" | sed -n 's/processor time per second of wall time: \([0-9.]*\) s/\1/p' | awk '{ printf "%.1f", $1 * 100 }')
median=$(echo "$loop" | sed -n 's/median deviation from [0-9.]* ms: \([0-9.]*\) ms/\1/p')
p99=$(echo "$loop" | sed -n 's/99th percentile deviation from [0-9.]* ms: \([0-9.]*\) ms/\1/p')
row "frame wait of the bare loop, share of one core (%)" "$share" "<= 2" "$(met "$share" 2)"
row "frame wait, median deviation from the period (ms)" "$median" "<= 0.05" "$(met "$median" 0.05)"
row "frame wait, 99th percentile deviation (ms)" "$p99" "<= 0.25" "$(met "$p99" 0.25)"

# Resident memory and heap allocations of the attract demo: the title runs, the demo starts after
# 400 idle frames. Allocations are counted over the last ten seconds at 60 frames per second.
run_game "LD_PRELOAD=$scratch/heapcount.so ./veltorix 2>$scratch/game.err & pid=\$!;
    sleep $((seconds - 10)); kill -USR1 \$pid; sleep 10; kill -USR1 \$pid;
    grep VmRSS /proc/\$pid/status >$scratch/rss.txt; kill \$pid; wait \$pid" >/dev/null 2>&1 || true
rss=$(awk '{ printf "%.0f", $2 / 1024 }' "$scratch/rss.txt" 2>/dev/null || echo "-")
row "resident memory after ${seconds} s of the attract demo, software (MB)" "$rss" "<= 80" "$(met "$rss" 80)"
allocs=$(grep '^heap allocations' "$scratch/game.err" | awk '{ print $3 }' | tr '\n' ' ')
per_frame=$(echo "$allocs" | awk '{ if (NF >= 2) printf "%.1f", ($2 - $1) / 600; else print "-" }')
row "heap allocations per play frame, whole process, software" "$per_frame" "<= 2" "$(met "$per_frame" 2)"

# Instructions from exec to the end of the first present, dynamic loading included: the device's own
# (on the software renderer in an X11 window it presents without SDL_RenderPresent).
if [ $have_valgrind = 1 ]; then
    run_game "valgrind --tool=callgrind --dump-after='CHJKRenderDevice::Present*' --callgrind-out-file=$scratch/first.%p ./veltorix \
        >/dev/null 2>&1 & pid=\$!; waited=0;
        while [ ! -e $scratch/first.\$pid.1 ] && kill -0 \$pid 2>/dev/null && [ \$waited -lt 300 ]; do
            sleep 1; waited=\$((waited + 1)); done;
        sleep 1; kill \$pid; wait \$pid" >/dev/null 2>&1 || true
    first=$({ cat "$scratch"/first.*.1 2>/dev/null || true; } | sed -n 's/^totals: \([0-9]*\).*/\1/p' | head -1)
    if [ -n "$first" ]; then
        first=$(awk -v t="$first" 'BEGIN { printf "%.0f", t / 1e6 }')
        row "instructions from exec to the first presented frame (millions)" "$first" "<= 400" "$(met "$first" 400)"
    else
        # Valgrind stops at instructions it does not know (libhwy, which FFmpeg's JPEG XL decoder
        # pulls in, reads the time stamp counter with RDTSCP while the libraries are loaded: FFmpeg
        # is opened only when a movie loads, so this happens only when something else pulls it in).
        row "instructions from exec to the first presented frame (millions)" "-" "<= 400" "not measurable under valgrind"
    fi
fi

# Draw module against bare SDL drawing the same quads through the same target and present. On the
# software renderer the ratio is of instructions (callgrind: per frame of each side, independent of
# the machine's load); timed where valgrind is missing, and on OpenGL, whose rasteriser runs on
# threads of its own.
if [ $have_valgrind = 1 ]; then
    (cd "$scratch" && SDL_VIDEODRIVER=dummy valgrind --tool=callgrind --callgrind-out-file="$scratch/graphics.cg" \
        "$build/tests/graphics/bench_graphics" >/dev/null 2>&1) || true
    ratio=$(callgrind_annotate --inclusive=yes "$scratch/graphics.cg" 2>/dev/null | awk '
        /QuadFrame/ && /^ *[0-9,]+ \(/ { gsub(",", "", $1); if ($0 ~ /ModuleQuadFrame/) m = $1; else if ($0 ~ /BareQuadFrame/) b = $1 }
        END { if (m > 0 && b > 0) printf "%.2f", m / b }')
    row "draw-module overhead against bare SDL_RenderGeometry, software (instructions)" "${ratio:--}x" "<= 1.10x" "$(met "${ratio:-99}" 1.10)"
else
    graphics=$(cd "$scratch" && SDL_VIDEODRIVER=dummy "$build/tests/graphics/bench_graphics" 2>/dev/null)
    echo "$graphics" | sed -n 's/^\(.*\) draw module against bare SDL: \([0-9.]*\)x.*/\1 \2/p' | while read -r driver ratio; do
        row "draw-module overhead against bare SDL_RenderGeometry, $driver (time)" "${ratio}x" "<= 1.10x" "$(met "$ratio" 1.10)"
    done
fi
# OpenGL (Mesa's software rasteriser where there is no GPU) needs an X display: the real one or xvfb.
if [ -n "${DISPLAY:-}" ]; then
    on_display=()
elif command -v xvfb-run >/dev/null; then
    on_display=(xvfb-run -a)
else
    on_display=(none)
fi
if [ "${on_display[0]:-}" != none ]; then
    (cd "$scratch" && "${on_display[@]}" env SDL_VIDEODRIVER=x11 "$build/tests/graphics/bench_graphics" 2>/dev/null) |
        sed -n 's/^opengl .*draw module against bare SDL: \([0-9.]*\)x.*/\1/p' | while read -r ratio; do
        row "draw-module overhead against bare SDL_RenderGeometry, opengl (time)" "${ratio}x" "<= 1.10x" "$(met "$ratio" 1.10)"
    done
fi

# Input latency: the probe presses keys in the game's window (windowed, the game's own renderer) and
# reads the window about once a millisecond; the frames are counted from the present stamps.
probe="$build/tools/latency/latency_probe"
for mode in play menu; do
    figure="key to the first frame showing it, in play (frames / ms)"
    [ $mode = menu ] && figure="key to the first frame showing it, title menu (frames / ms)"
    if [ -x "$probe" ] && [ -e "$stamp_lib" ]; then
        new_stamps "$scratch/latency.stamps"
        result=$(run_default "VELTORIX_PRESENT_STAMPS=$scratch/latency.stamps LD_PRELOAD=$stamp_lib ./veltorix --windowed \
            >/dev/null 2>&1 & pid=\$!; $probe $mode 24 $scratch/latency.stamps; kill \$pid; wait \$pid" 2>/dev/null |
            sed -n 's/^latency [a-z]*: \([0-9]*\) frames, \([0-9.]*\) ms median.*/\1 \2/p')
        frames=${result%% *}
        row "$figure" "${result:+$frames / ${result#* }}" "1 frame" "$([ -n "$result" ] && met "$frames" 1 || echo -)"
    else
        row "$figure" "-" "1 frame" "needs libxtst-dev"
    fi
done

# The software renderer's frame as a player runs it: frames 601 to 900 of the game from its start
# (the title, then from frame 400 the attract demo), in a 640 x 480 window and full screen on the
# 1024 x 768 virtual screen (sharp scaling, the default). Callgrind dumps before every present, so
# each dump is one frame. Then the present alone (bench_present: 300 sprites a frame).
# play_frames MODE: millions of instructions a frame.
play_frames() {
    local mode=$1 out="$scratch/play-$1"
    mkdir -p "$scratch/run-$mode"
    cp -a "$build/game" "$scratch/game-$mode"
    (cd "$scratch/game-$mode" && XDG_RUNTIME_DIR="$scratch/run-$mode" SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
        xvfb-run -a -s "-screen 0 1024x768x24" sh -c "valgrind --tool=callgrind --dump-before='CHJKRenderDevice::Present(*' \
            --dump-instr=no --callgrind-out-file=$out ./veltorix --$mode >/dev/null 2>&1 & pid=\$!; echo \$pid >$out.pid; wait \$pid" \
        >/dev/null 2>&1 &)
    local sum=0 frames=0 i=1 waited=0
    while [ $i -le 900 ] && [ $waited -lt 6000 ]; do
        if [ -e "$out.$((i + 1))" ]; then
            if [ $i -ge 601 ]; then
                sum=$((sum + $(sed -n 's/^\(summary\|totals\): \([0-9]*\).*/\2/p' "$out.$i" | head -1)))
                frames=$((frames + 1))
            fi
            rm -f "$out.$i"
            i=$((i + 1))
        else
            sleep 0.1
            waited=$((waited + 1))
        fi
    done
    kill "$(cat "$out.pid")" 2>/dev/null || true
    sleep 2
    rm -f "$out".*
    awk -v s=$sum -v n=$frames 'BEGIN { if (n > 0) printf "%.2f", s / n / 1e6; else print "-" }'
}
if [ $have_valgrind = 1 ]; then
    windowed=$(play_frames windowed)
    fullscreen=$(play_frames fullscreen)
    row "instructions per play frame, software, 640 x 480 window (millions)" "$windowed" "<= 6.0" "$(met "$windowed" 6.0)"
    row "instructions per play frame, software, full screen 1024 x 768 sharp (millions)" "$fullscreen" "<= 25" "$(met "$fullscreen" 25)"
    for size in "640 480" "1024 768"; do
        present=$(cd "$scratch" && xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_VIDEODRIVER=x11 valgrind --tool=callgrind \
            --callgrind-out-file="$scratch/present.cg" --toggle-collect='*PresentFrame*' "$build/tests/graphics/bench_present" $size 30 2>&1 |
            sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | awk '$1 > 0 { printf "%.2f", $1 / 30 / 1e6 }')
        row "present of 300 sprites, software, ${size/ / x } window (millions of instructions)" "${present:--}" "-" "-"
    done
fi

# Processor time per second of play with the default settings (full screen, the renderer the device
# chooses: without a GPU OpenGL is Mesa's rasteriser, so SDL's software renderer) over 60 s of the
# title and attract demo under xvfb, after 10 s of start-up.
mkdir -p "$scratch/run-default"
cp -a "$build/game" "$scratch/game-default"
(cd "$scratch/game-default" && XDG_RUNTIME_DIR="$scratch/run-default" SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24" \
    sh -c "./veltorix >/dev/null 2>&1 & pid=\$!; sleep 10; a=\$(awk '{ print \$14 + \$15 }' /proc/\$pid/stat); sleep 60;
        b=\$(awk '{ print \$14 + \$15 }' /proc/\$pid/stat); grep VmRSS /proc/\$pid/status >$scratch/rss-default.txt;
        kill \$pid; wait \$pid; echo \"\$a \$b \$(getconf CLK_TCK)\" >$scratch/cpu.txt") >/dev/null 2>&1 || true
cpu=$(awk '{ if (NF == 3) printf "%.3f", ($2 - $1) / $3 / 60; else print "-" }' "$scratch/cpu.txt" 2>/dev/null || echo "-")
row "processor seconds per second of play, default settings, no GPU (xvfb)" "$cpu" "<= 0.25" "$(met "$cpu" 0.25)"
rss_default=$(awk '{ printf "%.0f", $2 / 1024 }' "$scratch/rss-default.txt" 2>/dev/null || echo "-")
row "resident memory after 70 s, default settings, no GPU (MB)" "$rss_default" "-" "-"
# The renderer the default run made and why: the log line after "InitializeAfterUser|: End".
renderer=$(sed -n 's/.*InitializeAfterUser<\/span><span class="sec2">: \(renderer [^<]*\)<.*/\1/p' \
    "$scratch/game-default/report.html" 2>/dev/null | head -1)
made=$(echo "$renderer" | awk '{ gsub(/[:,]/, "", $2); print $2 }')
row "renderer, default settings, no GPU (OpenGL would be a software rasteriser)" "${made:--}" "software" \
    "$([ "$made" = software ] && echo yes || echo NO)"
echo "  log: ${renderer:--}"

if [ -s "${fills:-}" ]; then
    echo
    echo "simulation frame over the fills (millions of instructions; the other tables this full)"
    printf '  %-8s %-8s %8s %8s %8s %8s\n' homing enemies 25% 50% 75% 100%
    while read -r homing enemies a b c d; do
        printf '  %-8s %-8s %8s %8s %8s %8s\n' "$homing" "$enemies" "$a" "$b" "$c" "$d"
    done <"$fills"
fi
