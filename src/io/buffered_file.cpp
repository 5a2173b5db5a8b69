#include "io/buffered_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "runner/save_area.h"

BufferedFile* BufferedFile_Open(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;
    bool read = std::strchr(mode, 'r') != nullptr;
    bool write = std::strchr(mode, 'w') != nullptr;
    bool append = false;
    if (std::strchr(mode, 'a')) write = read = append = true;
    const bool writeBack = write || std::strchr(mode, '+') != nullptr;

    BufferedFile* file = nullptr;
    if (read) {
        // The bundle's copy first, then the save area's; the bytes are read once, into the file's own store.
        std::string path;
        size_t size = 0;
        const bool found = (LoadSave_ResolveBundlePath(name, &path) && LoadSave_FileSize(path.c_str(), &size)) ||
                           (LoadSave_ResolveSavePath(name, &path) && LoadSave_FileSize(path.c_str(), &size));
        if (found) {
            file = new BufferedFile;
            file->bytes.resize(size);
            if (!LoadSave_ReadFileBytes(path.c_str(), file->bytes.data(), size)) {
                delete file;  // shrank or became unreadable since its size was taken: as if missing
                file = nullptr;
            } else if (text && size > 2 && std::memcmp(file->bytes.data(), "\xEF\xBB\xBF", 3) == 0) file->position = 3;
        }
    }
    if (writeBack) {
        if (!file) file = new BufferedFile;
        else if (append) file->position = int64_t(file->bytes.size());
        file->fileName = name;
        file->writeBack = true;
    }
    if (file) file->text = text;
    return file;
}

bool BufferedFile_Close(BufferedFile* file) {
    if (!file) return false;
    bool ok = true;
    if (file->writeBack && !file->fileName.empty())
        ok = LoadSave_WriteSaveFile(file->fileName.c_str(), file->bytes.data(), file->bytes.size());
    delete file;
    return ok;
}

void BufferedFile_Discard(BufferedFile* file) { delete file; }

int64_t BufferedFile_Read(void* dest, int64_t size, int64_t count, BufferedFile* file) {
    if (!file || size <= 0 || count <= 0) return 0;
    const int64_t have = int64_t(file->bytes.size()) - file->position;
    if (have <= 0) return 0;
    const int64_t n = std::min(have, size * count);
    std::memcpy(dest, file->bytes.data() + file->position, size_t(n));
    file->position += n;
    return n;
}

int64_t BufferedFile_Write(const void* data, int64_t size, int64_t count, BufferedFile* file) {
    if (!file || size <= 0 || count <= 0) return 0;
    const int64_t n = size * count;
    if (file->position + n > int64_t(INT32_MAX)) return 0;
    if (file->position + n > int64_t(file->bytes.size())) file->bytes.resize(size_t(file->position + n));
    std::memcpy(file->bytes.data() + file->position, data, size_t(n));
    file->position += n;
    return n;
}

int64_t BufferedFile_Seek(BufferedFile* file, int64_t offset, int whence) {
    if (!file) return 0;
    switch (whence) {
    case 0: file->position = offset; break;
    case 1: file->position += offset; break;
    case 2: file->position = int64_t(file->bytes.size()) + offset; break;
    default: break;
    }
    file->position = std::clamp<int64_t>(file->position, 0, INT32_MAX);
    return file->position;
}

int64_t BufferedFile_Tell(const BufferedFile* file) { return file ? file->position : 0; }
int64_t BufferedFile_Size(const BufferedFile* file) { return file ? int64_t(file->bytes.size()) : 0; }

int BufferedFile_GetChar(BufferedFile* file) {
    const int64_t p = file->position++;
    return p < int64_t(file->bytes.size()) ? file->bytes[size_t(p)] : -1;
}

bool BufferedFile_AtEnd(const BufferedFile* file) { return file->position >= int64_t(file->bytes.size()); }

bool BufferedFile_AtLineEnd(const BufferedFile* file) {
    if (BufferedFile_AtEnd(file)) return true;
    const uint8_t c = file->bytes[size_t(file->position)];
    return c == '\r' || c == '\n';
}

int64_t BufferedFile_ReadReal(BufferedFile* file, double* out) {
    *out = 0;
    const int64_t size = int64_t(file->bytes.size());
    const int64_t start = file->position;
    while (file->position < size && std::strchr(" \t\n\v\f\r", file->bytes[size_t(file->position)]) &&
           file->bytes[size_t(file->position)] != 0)
        ++file->position;
    if (file->position >= size) return file->position - start;
    // strtod needs a terminated text: a window long enough for any number a file holds.
    const int64_t window = std::min<int64_t>(size - file->position, 512);
    const std::string piece(reinterpret_cast<const char*>(file->bytes.data() + file->position), size_t(window));
    char* end = nullptr;
    const double d = std::strtod(piece.c_str(), &end);
    const int64_t used = end - piece.c_str();
    if (used > 0) *out = d;
    file->position += used;
    return file->position - start;
}

int64_t BufferedFile_WriteText(BufferedFile* file, const char* text) {
    if (!file || !text || !*text) return 0;
    std::string expanded;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' && (p == text || p[-1] != '\r')) expanded += '\r';
        expanded += *p;
    }
    return BufferedFile_Write(expanded.data(), 1, int64_t(expanded.size()), file);
}
