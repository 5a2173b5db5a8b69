// The game's asset file from its sources: game.txt (a packer description without texture pages; its
// SPRT sections get their frames and its FONT section its glyphs here) and art.txt (each sprite's frames
// drawn from flat shapes). The frames and the baked font go onto one texture page.
//
// art.txt: `[SPRITE]` sections; `frame` starts a clear frame, `frame copy` a copy of the previous one;
// shapes `rect X Y W H COLOUR`, `oval X Y W H COLOUR`, `line X1 Y1 X2 Y2 COLOUR` with COLOUR as RRGGBB or
// RRGGBBAA. In game.txt a FONT section's `bake = FILE SIZE FIRST LAST [EXTRA...]` bakes that TrueType
// face (looked up beside the description, then in the system's font folders) at SIZE points (96 dpi)
// for the characters FIRST..LAST and the EXTRA code points.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gameasset {

// One sprite's frames, RGBA rows.
struct ArtFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Draws the frames of art.txt's sections; sizes come from `sizes` (sprite name -> width, height).
bool DrawArt(const std::string& text, const std::vector<std::pair<std::string, std::pair<int, int>>>& sizes,
             std::vector<std::pair<std::string, std::vector<ArtFrame>>>* out, std::string* error);

// Builds the whole asset file from the folder's game.txt and art.txt.
bool BuildGameAsset(const std::string& folder, std::vector<uint8_t>* file, std::string* error);

// A C++ source defining qd_game_asset_file and qd_game_asset_file_length with the file's bytes.
std::string EmbeddingSource(const std::vector<uint8_t>& file);

}  // namespace gameasset
