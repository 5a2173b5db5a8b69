#!/usr/bin/env bash
# Regenerates src/draw/default_font_data.cpp, the built-in default font of new-version games, from
# DejaVuSansMono-Bold.ttf (Debian fonts-dejavu-core) with tools/fontbake.
set -euo pipefail
cd "$(dirname "$0")/.."
font=${1:-/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O2 tools/fontbake/fontbake.cpp $(pkg-config --cflags --libs freetype2 libpng) -o "$out/fontbake"
"$out/fontbake" "$font" > src/draw/default_font_data.cpp
echo "bake_default_font: wrote src/draw/default_font_data.cpp"
