#!/usr/bin/env bash
# Installs the Debian packages the project needs; only missing ones are fetched, so a second run is quick.
#
#   bash tools/install-deps.sh          # what building and running the game needs (tools/play.sh)
#   bash tools/install-deps.sh --tests  # that and the test tool chain (tools/test.sh)
set -euo pipefail

# The game: compiler and build, the libraries it links or opens, the font, the sound font and the
# message compiler its data build uses.
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libx11-dev libxext-dev libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  liblua5.1-0-dev libzip-dev
  libvorbis-dev libogg-dev
  libfluidsynth-dev fluid-soundfont-gm
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  gettext
)
# The tests: test framework and benchmarks, a virtual X server and picture tools, the validators
# and packaging tools of the install tests, clang for fuzzing, valgrind for the benchmarks' counts,
# clang-format for the format check.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps imagemagick
  desktop-file-utils appstream man-db dpkg-dev
  clang libclang-rt-14-dev clang-format
  valgrind libxtst-dev
)

case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
