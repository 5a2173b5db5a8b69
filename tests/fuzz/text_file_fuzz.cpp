// Text files a game reads: the bytes opened from a text, read by lines, words, numbers and line ends
// until the end, then as the single file's text stream would give them.
#include <string>

#include "fuzz/fuzz_support.h"
#include "io/buffered_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BufferedFile f;
    f.bytes.assign(data, data + size);
    f.text = true;
    for (int step = 0; !BufferedFile_AtEnd(&f) && step < 100000; ++step) {
        double d = 0;
        switch (step % 4) {
        case 0: BufferedFile_ReadReal(&f, &d); break;
        case 1: BufferedFile_AtLineEnd(&f); BufferedFile_GetChar(&f); break;
        case 2:
            while (!BufferedFile_AtEnd(&f) && BufferedFile_GetChar(&f) != '\n') {
            }
            break;
        default: BufferedFile_Seek(&f, int64_t(d) % 7, step % 3); BufferedFile_GetChar(&f); break;
        }
    }
    BufferedFile out;
    BufferedFile_WriteText(&out, std::string(reinterpret_cast<const char*>(data), size).c_str());
    return 0;
}
