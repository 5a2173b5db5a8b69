#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Runs apt-get only when something is missing, so a prepared machine pays nothing.
set -euo pipefail

# unicode-data: the build generates its Unicode table from it; nodejs: the tests compare number text and
# conversions with it.
packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  zlib1g-dev libpng-dev libjpeg-dev libgif-dev libfreetype-dev libzip-dev
  libjson-c-dev libpcre2-dev libbox2d-dev libvorbisidec-dev libogg-dev
  libsdl2-dev libgl-dev libcurl4-openssl-dev libmpg123-dev vorbis-tools lame
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth mesa-utils libgl1-mesa-dri fonts-dejavu-core
  clang sox unicode-data nodejs
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(lua5.4 luajit love libopenal-dev)
fi
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
