// packer: writes a game asset file from a text description.
//   packer DESCRIPTION.txt OUTPUT.win
#include <cstdio>
#include <string>

#include "packer/lib/asset_text.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: packer DESCRIPTION OUTPUT\n");
        return 2;
    }
    std::string error;
    if (!packer::PackFile(argv[1], argv[2], &error)) {
        fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
