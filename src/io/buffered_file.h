// A file held whole in memory with a stdio-like position: opening reads the whole file (bundle first, then
// the save area, both through their resolvers), closing writes the whole of it back in one piece through
// the save area's writer when it was opened for writing. Nothing reaches the disk between the two, so a
// file the game writes is on disk whole or not at all. A text file opened only for reading ("rt") is
// streamed instead: its bytes pass through a window that is refilled as the position moves on, so reading
// a large file line by line touches a few pages of memory, not the whole file.
//
// Mode texts: 't' text (a UTF-8 byte-order mark is skipped on reading), 'r' read, 'w' write (start empty),
// 'a' read, write and position at the end, '+' write back. "r" needs an existing file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Bytes a resize leaves as they are: a file read whole is written once, by the read, not zeroed first.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
using FileBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

struct BufferedFile {
    FileBytes bytes;       // the whole file, or while streaming the window from byte `windowStart` on
    int64_t position = 0;  // in the file
    bool text = false;
    std::string fileName;  // where the bytes are written back
    bool writeBack = false;
    std::FILE* source = nullptr;  // while streaming: read on from windowStart + bytes.size()
    int64_t windowStart = 0;
    int64_t streamSize = 0;       // while streaming: the file's size
};

// `name` is a script name or an already resolved path of the save area. Null when reading was asked and
// no file was found, and no write back was asked.
BufferedFile* BufferedFile_Open(const char* name, const char* mode);
// Writes back when asked (a refused or failed write is silent) and frees the record; true when nothing
// had to be written or the write succeeded.
bool BufferedFile_Close(BufferedFile* file);
// Frees the record without writing anything.
void BufferedFile_Discard(BufferedFile* file);
int64_t BufferedFile_Read(void* dest, int64_t size, int64_t count, BufferedFile* file);
int64_t BufferedFile_Write(const void* data, int64_t size, int64_t count, BufferedFile* file);
// whence 0 start, 1 current, 2 end; another whence changes nothing. The new position (never below 0).
int64_t BufferedFile_Seek(BufferedFile* file, int64_t offset, int whence);
int64_t BufferedFile_Tell(const BufferedFile* file);
int64_t BufferedFile_Size(const BufferedFile* file);
// The byte at the position (0-255), advancing by one; -1 at or past the end (still advancing).
int BufferedFile_GetChar(BufferedFile* file);
bool BufferedFile_AtEnd(const BufferedFile* file);
// At the end, or at a carriage return or line feed; the position does not move.
bool BufferedFile_AtLineEnd(BufferedFile* file);
// The byte at the position (0-255) without moving; -1 at or past the end.
int BufferedFile_PeekChar(BufferedFile* file);
// The bytes from the position up to a line end, moving past them: with `keepEnd` up to and with the next
// line feed (or the end), else up to the next carriage return or line feed, left unread. Valid until the
// file's next operation.
std::string_view BufferedFile_ReadLine(BufferedFile* file, bool keepEnd);
// Skips white space and reads one number as strtod does; the characters consumed (0 and out 0 when none).
int64_t BufferedFile_ReadReal(BufferedFile* file, double* out);
// Appends the text at the position with every line feed not preceded by a carriage return written as
// CR LF; the bytes written.
int64_t BufferedFile_WriteText(BufferedFile* file, const char* text);
