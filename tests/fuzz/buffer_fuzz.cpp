// Buffer inputs: the first byte chooses what the rest is. 0: a zlib stream inflated (buffer_decompress);
// 1: a Base64 text decoded (buffer_base64_decode); 2: a buffer image (a loaded file) read as typed values,
// peeked, filled and hashed under the kind, alignment and types the following bytes choose.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "io/buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Buffer_SetInflateLimit(1 << 20);
    const uint8_t mode = data[0] % 3;
    data += 1;
    size -= 1;
    if (mode == 0) {
        IBuffer b;
        b.WriteBytes(data, 1, int64_t(size));
        int64_t n = 0;
        if (uint8_t* out = b.Decompress(&n)) std::free(out);
    } else if (mode == 1) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        IBuffer b;
        b.Base64Decode(text.c_str(), 0, -1);
        RValue out;
        b.Base64Encode(&out, 0, -1);
        RValue_SetUndefined(&out);
    } else if (size >= 2) {
        const int32_t kind = data[0] % 5, alignment = data[1];
        IBuffer* b = kind == eBuffer_Fast ? new Buffer_Fast(int64_t(size), alignment) : new IBuffer(int64_t(size), kind, alignment);
        b->LoadFromMemory(data, int64_t(size), 0, -1, 0);
        RValue out;
        for (size_t i = 2; i < size; ++i) {
            const int32_t type = data[i] % 14;
            b->Read(type, &out);
            b->Peek(data[i - 1], type, &out);
            if (data[i] & 0x80) b->Seek(1, int8_t(data[i - 1]));
        }
        b->MD5(&out, data[1], int8_t(data[0]));
        b->SHA1(&out, data[0], -1);
        b->Fill(int8_t(data[1]), data[0], eBuffer_U16, RValue(double(data[1])), -1, true);
        RValue_SetUndefined(&out);
        delete b;
    }
    Buffer_SetInflateLimit(0);
    return 0;
}
