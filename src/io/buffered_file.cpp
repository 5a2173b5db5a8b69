/*
 * Keeps an open file as bytes in memory plus a position, touching the disk when opening, refilling
 * a window and closing. Open loads the file whole or, for text that is only read, sets up a
 * stream. The reading calls ask Available how many bytes lie at the position, which refills a
 * streamed window when needed, and then take their address from AtPosition. A refill moves the
 * bytes and may reallocate them, so AtPosition must come after Available, and an older pointer is
 * dead by then. A record ends with one Close, which may write it back, or one Discard.
 */
#include "io/buffered_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "runner/save_area.h"

namespace {
// The least a refill reads: large enough that a line costs one search, small enough to stay in cache.
constexpr int64_t kStreamChunk = 64 * 1024;

bool Streamed(const BufferedFile* f) { return f->source != nullptr; }

// Bytes available from the position without reading on, and where they start.
int64_t InWindow(const BufferedFile* f) {
    // Negative when the position lies before the window or beyond its end, and 0 when it is
    // exactly at the end. In that last case the stream already stands at the right byte, so
    // Available reads on without a seek.
    const int64_t off = f->position - f->windowStart;
    return off < 0 ? -1 : int64_t(f->bytes.size()) - off;
}

// Makes at least `need` bytes from the position available (fewer only at the end of the file); the count
// available. A streamed window keeps what is left from the position and reads on in chunks.
int64_t Available(BufferedFile* f, int64_t need) {
    // A file held whole has nothing more to read, and a position past its end counts as 0 bytes,
    // not a negative number.
    if (!Streamed(f)) return std::max<int64_t>(0, int64_t(f->bytes.size()) - f->position);
    int64_t have = InWindow(f);
    if (have >= need) return have;
    if (f->position >= f->streamSize) return std::max<int64_t>(0, have);
    if (have < 0) {
        // The position left the window (a seek): start a new window there.
        if (std::fseek(f->source, long(f->position), SEEK_SET) != 0) {
            f->streamSize = f->position;
            return 0;
        }
        f->bytes.clear();
        have = 0;
    } else if (have > 0) {
        // The unread tail moves to the front so the next bytes follow it directly. With a window
        // of 65536 bytes from 0, position 65530 and 10 bytes needed, 6 bytes move, the window now
        // starts at 65530, and a full chunk makes it 65542 long. The ranges may overlap, hence
        // memmove.
        std::memmove(f->bytes.data(), f->bytes.data() + (f->position - f->windowStart), size_t(have));
    }
    f->bytes.resize(size_t(have));
    f->windowStart = f->position;
    while (have < need && f->windowStart + have < f->streamSize) {
        const int64_t chunk = std::max(kStreamChunk, need - have);
        f->bytes.resize(size_t(have + chunk));
        const size_t got = std::fread(f->bytes.data() + have, 1, size_t(chunk), f->source);
        have += int64_t(got);
        f->bytes.resize(size_t(have));
        // The file shrank since its size was taken: it ends here.
        if (got < size_t(chunk)) f->streamSize = f->windowStart + have;
    }
    return have;
}

const uint8_t* AtPosition(const BufferedFile* f) { return f->bytes.data() + (f->position - f->windowStart); }
}  // namespace

BufferedFile* BufferedFile_Open(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;
    bool read = std::strchr(mode, 'r') != nullptr;
    bool write = std::strchr(mode, 'w') != nullptr;
    bool append = false;
    // The letters are looked for anywhere in the mode, so their order does not matter. "a" also
    // turns reading on, because the old bytes must be loaded before new ones can follow them.
    if (std::strchr(mode, 'a')) write = read = append = true;
    const bool writeBack = write || std::strchr(mode, '+') != nullptr;

    BufferedFile* file = nullptr;
    if (read) {
        // The bundle's copy first, then the save area's; the bytes are read once, into the file's own store.
        std::string path;
        size_t size = 0;
        // The save area is tried only when the bundle gives no path or no size; its resolver then
        // replaces the path.
        const bool found = (LoadSave_ResolveBundlePath(name, &path) && LoadSave_FileSize(path.c_str(), &size)) ||
                           (LoadSave_ResolveSavePath(name, &path) && LoadSave_FileSize(path.c_str(), &size));
        // A file to be written back cannot be streamed: closing writes `bytes` as the whole file,
        // and a window holds just a part of it.
        if (found && text && !writeBack) {
            std::FILE* source = std::fopen(path.c_str(), "rb");
            if (source) {
                file = new BufferedFile;
                file->source = source;
                file->streamSize = int64_t(size);
                // The mark is skipped by moving the position, so the bytes stay in the store and
                // offsets still count from the file's real start.
                if (Available(file, 3) >= 3 && std::memcmp(AtPosition(file), "\xEF\xBB\xBF", 3) == 0)
                    file->position = 3;
            }
        } else if (found) {
            file = new BufferedFile;
            file->bytes.resize(size);
            if (!LoadSave_ReadFileBytes(path.c_str(), file->bytes.data(), size)) {
                delete file;  // shrank or became unreadable since its size was taken: as if missing
                file = nullptr;
            } else if (text && size > 2 && std::memcmp(file->bytes.data(), "\xEF\xBB\xBF", 3) == 0) file->position = 3;
        }
    }
    if (writeBack) {
        // A missing file opened with "a" or "r+" starts empty here instead of failing. For append,
        // the end position replaces the 3 set after a byte-order mark.
        if (!file) file = new BufferedFile;
        else if (append) file->position = int64_t(file->bytes.size());
        // The name as passed is kept, not the resolved path, so a file read from the bundle goes
        // back through the save area's writer.
        file->fileName = name;
        file->writeBack = true;
    }
    if (file) file->text = text;
    return file;
}

namespace {
// The record has no destructor that closes the stream, so the stream must be closed before the
// record goes.
void Free(BufferedFile* file) {
    if (file->source) std::fclose(file->source);
    delete file;
}
}  // namespace

bool BufferedFile_Close(BufferedFile* file) {
    if (!file) return false;
    bool ok = true;
    if (file->writeBack && !file->fileName.empty())
        ok = LoadSave_WriteSaveFile(file->fileName.c_str(), file->bytes.data(), file->bytes.size());
    // The record is freed even when the write failed, so the pointer is dead after either result.
    Free(file);
    return ok;
}

void BufferedFile_Discard(BufferedFile* file) {
    if (file) Free(file);
}

int64_t BufferedFile_Read(void* dest, int64_t size, int64_t count, BufferedFile* file) {
    if (!file || size <= 0 || count <= 0) return 0;
    // The result counts bytes, not items as fread does: with 10 bytes left, size 4 and count 3
    // copy 10 bytes and return 10.
    const int64_t have = Available(file, size * count);
    if (have <= 0) return 0;
    const int64_t n = std::min(have, size * count);
    std::memcpy(dest, AtPosition(file), size_t(n));
    file->position += n;
    return n;
}

int64_t BufferedFile_Write(const void* data, int64_t size, int64_t count, BufferedFile* file) {
    if (!file || size <= 0 || count <= 0 || Streamed(file)) return 0;
    const int64_t n = size * count;
    // Refused whole, with nothing copied, so the position stays within the INT32_MAX limit that
    // Seek also keeps.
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
    case 2: file->position = BufferedFile_Size(file) + offset; break;
    default: break;
    }
    // The upper limit is INT32_MAX, not the file's size, so a position past the end is allowed.
    // For a stream only the number changes here; the next Available call does the real seek.
    file->position = std::clamp<int64_t>(file->position, 0, INT32_MAX);
    return file->position;
}

int64_t BufferedFile_Tell(const BufferedFile* file) { return file ? file->position : 0; }
int64_t BufferedFile_Size(const BufferedFile* file) {
    if (!file) return 0;
    return Streamed(file) ? file->streamSize : int64_t(file->bytes.size());
}

int BufferedFile_PeekChar(BufferedFile* file) { return Available(file, 1) > 0 ? *AtPosition(file) : -1; }

int BufferedFile_GetChar(BufferedFile* file) {
    const int c = BufferedFile_PeekChar(file);
    // Moves on even after -1: in a 3-byte file the fourth call returns -1 and leaves the position
    // at 4, which is why AtEnd compares with >=.
    ++file->position;
    return c;
}

bool BufferedFile_AtEnd(const BufferedFile* file) { return file->position >= BufferedFile_Size(file); }

bool BufferedFile_AtLineEnd(BufferedFile* file) {
    const int c = BufferedFile_PeekChar(file);
    return c < 0 || c == '\r' || c == '\n';
}

// On "ab\r\ncd" with `keepEnd` the view is "ab\r\n" and the position becomes 4. Without it the
// view is "ab" and the position stays at 2, so the caller must step over the line end or the next
// call gives an empty view.
std::string_view BufferedFile_ReadLine(BufferedFile* file, bool keepEnd) {
    int64_t searched = 0;
    int64_t have = Available(file, 1);
    for (;;) {
        const auto* p = reinterpret_cast<const char*>(AtPosition(file));
        const char* stop = nullptr;
        if (keepEnd) {
            if (have > searched)
                if (const void* lf = std::memchr(p + searched, '\n', size_t(have - searched)))
                    stop = static_cast<const char*>(lf) + 1;
        } else {
            for (const char* q = p + searched; q < p + have; ++q)
                if (*q == '\r' || *q == '\n') {
                    stop = q;
                    break;
                }
        }
        // No line end in the window: read on, unless the file ends here.
        int64_t more = have;
        // Asking for twice as much each time keeps a very long line linear in cost, and `searched`
        // stops the old bytes from being scanned again.
        if (!stop && file->position + have < BufferedFile_Size(file)) more = Available(file, have * 2);
        if (more > have) {
            searched = have;
            have = more;
            continue;
        }
        // The address is taken again because the last Available call may have moved the bytes even
        // without gaining any. `stop` is still good, since it is set only when that call was
        // skipped.
        p = reinterpret_cast<const char*>(AtPosition(file));
        const int64_t n = stop ? stop - p : std::max<int64_t>(0, have);
        file->position += n;
        return {p, size_t(n)};
    }
}

int64_t BufferedFile_ReadReal(BufferedFile* file, double* out) {
    *out = 0;
    const int64_t start = file->position;
    // The test c > 0 ends the loop at the end of the file and also at a zero byte, which strchr
    // would otherwise match as its terminator.
    for (int c = BufferedFile_PeekChar(file); c > 0 && std::strchr(" \t\n\v\f\r", c); c = BufferedFile_PeekChar(file))
        ++file->position;
    // strtod needs a terminated text: a window long enough for any number a file holds.
    const int64_t window = std::min<int64_t>(Available(file, 512), 512);
    if (window <= 0) return file->position - start;
    const std::string piece(reinterpret_cast<const char*>(AtPosition(file)), size_t(window));
    char* end = nullptr;
    const double d = std::strtod(piece.c_str(), &end);
    const int64_t used = end - piece.c_str();
    if (used > 0) *out = d;
    // Skipped blanks count in the result: " 12.5x" skips 1, strtod uses 4, and the call returns 5
    // with the position on 'x'.
    file->position += used;
    return file->position - start;
}

int64_t BufferedFile_WriteText(BufferedFile* file, const char* text) {
    if (!file || !text || !*text) return 0;
    std::string expanded;
    for (const char* p = text; *p; ++p) {
        // Text "a\nb\r\n" becomes "a\r\nb\r\n", so 5 characters give 6 bytes. The expanded text
        // goes out in a single Write, which takes all of it or nothing.
        if (*p == '\n' && (p == text || p[-1] != '\r')) expanded += '\r';
        expanded += *p;
    }
    return BufferedFile_Write(expanded.data(), 1, int64_t(expanded.size()), file);
}
