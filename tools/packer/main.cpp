// packer: writes a game asset file from a text description, or vector-shape data (a ".qds" file) from
// its text description (packer/lib/vector_writer.h).
//   packer DESCRIPTION.txt OUTPUT.win
//   packer -qds VECTOR.txt OUTPUT.qds
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packer/lib/asset_text.h"
#include "packer/lib/vector_writer.h"

namespace {
// Reads the whole text, parses it and writes the built bytes; returns the process exit code, 0 or
// 1.
int WriteVectorFile(const char* in, const char* out) {
    std::ifstream f(in, std::ios::binary);
    if (!f) {
        fprintf(stderr, "packer: cannot read %s\n", in);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    packer::VectorDataSpec spec;
    std::string error;
    if (!packer::ParseVectorText(text, &spec, &error)) {
        fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = packer::BuildVectorData(spec);
    // Opened only after parsing has succeeded, since opening truncates: a malformed description
    // leaves an existing output file as it was. Binary mode keeps byte 0x0A from being expanded on
    // Windows.
    std::ofstream o(out, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // One test covers both a failed open and a failed write, because writing to a stream that did
    // not open leaves it in the failed state.
    if (!o) {
        fprintf(stderr, "packer: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    // Tested before the count check below, which would refuse its four arguments.
    if (argc == 4 && std::strcmp(argv[1], "-qds") == 0) return WriteVectorFile(argv[2], argv[3]);
    if (argc != 3) {
        fprintf(stderr, "usage: packer DESCRIPTION OUTPUT | packer -qds VECTOR_TEXT OUTPUT\n");
        // Wrong usage exits with 2, failed work with 1.
        return 2;
    }
    std::string error;
    std::vector<std::string> warnings;
    const bool packed = packer::PackFile(argv[1], argv[2], &error, &warnings);
    // Printed before the result is looked at, so warnings appear even when packing fails.
    for (const std::string& w : warnings) fprintf(stderr, "packer: %s: warning: %s\n", argv[1], w.c_str());
    if (!packed) {
        fprintf(stderr, "packer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
