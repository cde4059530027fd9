#!/usr/bin/env bash
# Installs the Debian packages the project needs; only missing ones are fetched, so a second run is quick.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libx11-dev libxext-dev libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  liblua5.1-0-dev libzip-dev
  libvorbis-dev libogg-dev
  libfluidsynth-dev fluid-soundfont-gm
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  gettext
  xvfb xauth x11-apps imagemagick
  desktop-file-utils appstream man-db dpkg-dev
  clang libclang-rt-14-dev
  valgrind libxtst-dev
)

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
