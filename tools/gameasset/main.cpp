// gameasset: builds the game's asset file from its sources and the C++ file that embeds it.
//   gameasset ASSET_FOLDER OUTPUT.win OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gameasset/lib/game_asset.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: gameasset ASSET_FOLDER OUTPUT.win OUTPUT.cpp\n");
        return 2;
    }
    std::vector<uint8_t> file;
    std::string error;
    if (!gameasset::BuildGameAsset(argv[1], &file, &error)) {
        fprintf(stderr, "gameasset: %s\n", error.c_str());
        return 1;
    }
    std::ofstream win(argv[2], std::ios::binary);
    win.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    std::ofstream cpp(argv[3]);
    cpp << gameasset::EmbeddingSource(file);
    if (!win || !cpp) {
        fprintf(stderr, "gameasset: cannot write the output files\n");
        return 1;
    }
    return 0;
}
