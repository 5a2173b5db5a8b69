#!/usr/bin/env bash
# Makes the fuzz harnesses' seed corpora with the project's own writers:
#   make_seeds.sh PACKER IORECORD RUNNER SOURCE_DIR TESTDATA_DIR OUT_DIR
# games/      every e2e game packed by the packer (the start-up harnesses; the save and recording
#             harnesses run two of them)
# recording/  the e2e cases' recordings written by the recorder (tools/iorecord) and the room0 recording
# save/       the files game_save writes in the e2e games that save, and the writer games of seeds/
# ds_text/    the texts ds_*_write gives, printed by seeds/ds_writer
# ini/        the options.ini files of the e2e cases; pad_mapping/ the first lines of the mapping
#             database; image/ the PNG files of the tests; font/ the DejaVu font the program bakes
# vector/     vector-shape data written by the packer (-qds) from the e2e cases' vector.txt files and
#             tests/fuzz/vector_seeds/
set -u
packer=$1 iorecord=$2 runner=$3 src=$4 testdata=$5 out=$6
tmp=$out.tmp
rm -rf "$tmp"
mkdir -p "$tmp"/{games,recording,save,ds_text,ini,pad_mapping,image,font,vector,work}

# Runs a packed game headless in a folder of its own; its save area is that folder's save/.
run_game() {  # game.win folder-with-case-files work-folder
  mkdir -p "$3"
  cp "$2"/* "$3"/ 2>/dev/null
  (cd "$3" && XDG_DATA_HOME="$3/save" XDG_CONFIG_HOME="$3/config" QD_TEST_CLOCK=2 ASAN_OPTIONS=detect_leaks=0 \
    timeout 60 "$runner" -headless -game "$1" -output out.txt >/dev/null 2>&1)
}

for dir in "$src"/tests/e2e/*/ "$src"/tests/fuzz/seeds/*/; do
  [ -f "$dir/game.txt" ] || continue
  name=$(basename "$dir")
  "$packer" "$dir/game.txt" "$tmp/games/$name.win" >/dev/null 2>&1 || rm -f "$tmp/games/$name.win"
done
for rec in "$src"/tests/e2e/*/recording.txt; do
  name=$(basename "$(dirname "$rec")")
  "$iorecord" "$rec" "$tmp/recording/$name.rec" >/dev/null 2>&1 || rm -f "$tmp/recording/$name.rec"
done
cp "$src"/tests/fixtures/*.rec "$tmp/recording/" 2>/dev/null

for name in game_save_load layers_save_load; do
  [ -f "$tmp/games/$name.win" ] || continue
  run_game "$tmp/games/$name.win" "$src/tests/e2e/$name" "$tmp/work/$name"
  find "$tmp/work/$name/save" -type f -name '*.sav' | while read -r f; do cp "$f" "$tmp/save/$name-$(basename "$f")"; done
done
if [ -f "$tmp/games/ds_writer.win" ]; then
  run_game "$tmp/games/ds_writer.win" "$src/tests/fuzz/seeds/ds_writer" "$tmp/work/ds_writer"
  # Each printed line is "TAG TEXT": the tag picks the structure the harness reads it into.
  n=0
  while read -r tag text; do
    case $tag in list|map|grid|queue|stack|priority) ;; *) continue ;; esac
    kind=$(case $tag in list) echo 0;; map) echo 1;; grid) echo 2;; queue) echo 3;; stack) echo 4;; priority) echo 5;; esac)
    printf "\\x$(printf %02x "$kind")%s" "$text" > "$tmp/ds_text/$n-$tag"
    n=$((n + 1))
  done < "$tmp/work/ds_writer/out.txt"
fi

for f in "$src"/tests/e2e/*/options.ini; do
  [ -f "$f" ] && cp "$f" "$tmp/ini/$(basename "$(dirname "$f")").ini"
done
if [ -f "$testdata/gamecontrollerdb/gamecontrollerdb.txt" ]; then
  grep -v '^#' "$testdata/gamecontrollerdb/gamecontrollerdb.txt" | grep , | head -40 | split -l 4 - "$tmp/pad_mapping/db-"
fi
find "$src/tests" -name '*.png' -size -64k | head -40 | while read -r f; do cp "$f" "$tmp/image/$(echo "$f" | md5sum | cut -c1-12).png"; done
ls "$testdata"/pngsuite/png/*.png 2>/dev/null | head -60 | while read -r f; do cp "$f" "$tmp/image/"; done
for f in "$src"/tests/e2e/*/vector.txt "$src"/tests/fuzz/vector_seeds/*.txt; do
  [ -f "$f" ] || continue
  "$packer" -qds "$f" "$tmp/vector/$(basename "$(dirname "$f")")-$(basename "$f" .txt).qds" >/dev/null 2>&1
done
for f in /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf; do [ -f "$f" ] && cp "$f" "$tmp/font/"; done

rm -rf "$tmp/work" "$out"
mv "$tmp" "$out"
touch "$out/stamp"
