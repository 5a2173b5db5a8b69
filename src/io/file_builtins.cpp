#include "io/file_builtins.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/error_report.h"
#include "io/buffered_file.h"
#include "runner/save_area.h"
#include "core/fresh_state.h"

namespace {
constexpr int kEntries = 32;        // entry 0 is the older single file
constexpr int kLegacyLimit = 1024;  // characters one older-file read keeps

enum TextState { kFree = 0, kReading = 1, kWriting = 2 };

struct TextEntry {
    std::string name;
    BufferedFile* file = nullptr;
    int state = kFree;
};
struct BinaryEntry {
    std::string path;
    int mode = 0;  // 0 read, 1 write, 2 read and write
    BufferedFile* file = nullptr;
};
struct FileTables {
    TextEntry text[kEntries];
    BinaryEntry binary[kEntries];
};
FileTables g_files;

int FreeTextEntry() {
    for (int i = 1; i < kEntries; ++i)
        if (g_files.text[i].state == kFree) return i;
    return -1;
}
int FreeBinaryEntry() {
    for (int i = 1; i < kEntries; ++i)
        if (!g_files.binary[i].file) return i;
    return -1;
}

// The name to read a script's file by: its save path when it is in the save area (which wins over the
// bundle), else the name itself (the open then finds it in the bundle). The path shown goes to *shown.
bool ReadableName(const char* name, std::string* open, std::string* shown) {
    std::string path;
    if (LoadSave_SaveFileExists(name) && LoadSave_ResolveSavePath(name, &path)) {
        *open = *shown = path;
        return true;
    }
    if (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(name, &path)) {
        *open = name;
        *shown = path;
        return true;
    }
    return false;
}

// The save path of a name with its folders made; false when the save area refuses the name.
bool WritablePath(const char* name, std::string* out) { return name && LoadSave_PrepareSavePath(name, out); }

TextEntry* TextEntryFor(int handle, int state) {
    if (handle < 1 || handle >= kEntries || g_files.text[handle].state != state) return nullptr;
    return &g_files.text[handle];
}
BufferedFile* TextReader(int handle) {
    TextEntry* e = TextEntryFor(handle, kReading);
    if (!e) Error_Report("File is not opened for reading.", false);
    return e ? e->file : nullptr;
}
BufferedFile* TextWriter(int handle) {
    TextEntry* e = TextEntryFor(handle, kWriting);
    if (!e) Error_Report("File not opened for writing.", false);
    return e ? e->file : nullptr;
}

BinaryEntry* BinaryFor(int handle, const char* message) {
    if (handle < 1 || handle >= kEntries || !g_files.binary[handle].file) {
        Error_Report(message, false);
        return nullptr;
    }
    return &g_files.binary[handle];
}

void CloseText(TextEntry& e) {
    if (e.state != kFree && e.file) BufferedFile_Close(e.file);
    e = TextEntry();
}
void CloseBinary(BinaryEntry& e) {
    if (e.file) BufferedFile_Close(e.file);
    e = BinaryEntry();
}

// Reads the rest of a line: bytes kept until a line end (kept when `keepEnd`, else left unread) or the
// end of the file. A byte 0xFF is data; only the end stops.
// The next line as a value, read in place (a file of short lines is read as fast as the value can be made).
void ReadLine(BufferedFile* f, bool keepEnd, RValue& result) {
    const std::string_view line = f ? BufferedFile_ReadLine(f, keepEnd) : std::string_view();
    RValue_SetStringN(&result, line.data() ? line.data() : "", line.size());
}

void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }

// Opens a text file into a free entry; the handle, or -1.
int OpenText(const char* mode, const std::string& open, const std::string& shown) {
    const int h = FreeTextEntry();
    BufferedFile* f = BufferedFile_Open(open.c_str(), mode);
    if (!f) {
        DebugConsole()->Output("ERROR!!! :: Failed to open file: %s\n", shown.c_str());
        return -1;
    }
    g_files.text[h] = TextEntry{shown, f, mode[0] == 'r' ? kReading : kWriting};
    return h;
}

bool TableFull(int entry, RValue& result) {
    if (entry >= 0) return false;
    Error_Report("Cannot open another file (maximum exceeded).", false);
    RValue_SetReal(&result, -1);
    return true;
}
}  // namespace

void File_ResetState() {
    for (auto& e : g_files.text)
        if (e.file) BufferedFile_Discard(e.file);
    for (auto& e : g_files.binary)
        if (e.file) BufferedFile_Discard(e.file);
    State_MakeFresh(&g_files);
}

void File_ReleaseAll() {
    for (int i = 1; i < kEntries; ++i) CloseBinary(g_files.binary[i]);
}

namespace {
// The start of every text-file open: a free entry, then where the named file opens (to read: the save area
// or the bundle; to write: the save area) and the name it is shown by. False, with the result -1 after the
// report, when it cannot be opened.
bool TextOpenPath(RValue& result, const char* name, bool forWriting, std::string* open, std::string* shown) {
    RValue_SetReal(&result, -1);
    if (TableFull(FreeTextEntry(), result)) return false;
    const bool found = forWriting ? WritablePath(name, open) : ReadableName(name, open, shown);
    if (!found) {
        DebugConsole()->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return false;
    }
    if (forWriting) *shown = *open;
    return true;
}
}  // namespace

QD_BUILTIN(F_FileTextOpenRead) {
    const char* name = BuiltinArgs{args, argc}.TextOrEmpty();
    std::string open, shown;
    if (TextOpenPath(result, name, false, &open, &shown)) RValue_SetReal(&result, OpenText("rt", open, shown));
}

QD_BUILTIN(F_FileTextOpenWrite) {
    const char* name = BuiltinArgs{args, argc}.TextOrEmpty();
    std::string path, shown;
    if (TextOpenPath(result, name, true, &path, &shown)) RValue_SetReal(&result, OpenText("w", path, shown));
}

QD_BUILTIN(F_FileTextOpenAppend) {
    const char* name = BuiltinArgs{args, argc}.TextOrEmpty();
    std::string path, shown;
    if (!TextOpenPath(result, name, true, &path, &shown)) return;
    // A file only in the bundle is copied into the save area first; the bundle's copy never changes.
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        BufferedFile* source = BufferedFile_Open(name, "rb");
        BufferedFile* copy = BufferedFile_Open(path.c_str(), "wb");
        if (source && copy) copy->bytes = source->bytes;
        BufferedFile_Discard(source);
        BufferedFile_Close(copy);
    }
    RValue_SetReal(&result, OpenText("a+", path, shown));
}

QD_BUILTIN(F_FileTextOpenFromString) {
    RValue_SetReal(&result, -1);
    const char* text = argc > 0 ? RValue_GetText(&args[0]) : nullptr;
    if (!text) {
        DebugConsole()->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int h = FreeTextEntry();
    if (TableFull(h, result)) return;
    auto* f = new BufferedFile;
    f->bytes.assign(text, text + std::char_traits<char>::length(text));
    f->text = true;
    g_files.text[h] = TextEntry{"FileFromString", f, kReading};
    RValue_SetReal(&result, h);
}

QD_BUILTIN(F_FileTextClose) {
    const int h = BuiltinArgs{args, argc}.Int();
    RValue_SetUndefined(&result);
    if (h < 1 || h >= kEntries) return Error_Report("Trying to close text file that has not been opened.", false);
    CloseText(g_files.text[h]);
}

QD_BUILTIN(F_FileTextReadString) {
    BufferedFile* f = TextReader(BuiltinArgs{args, argc}.Int());
    ReadLine(f, false, result);
}

QD_BUILTIN(F_FileTextReadReal) {
    BufferedFile* f = TextReader(BuiltinArgs{args, argc}.Int());
    double d = 0;
    if (f) BufferedFile_ReadReal(f, &d);
    RValue_SetReal(&result, d);
}

QD_BUILTIN(F_FileTextReadln) {
    BufferedFile* f = TextReader(BuiltinArgs{args, argc}.Int());
    ReadLine(f, true, result);
}

QD_BUILTIN(F_FileTextEof) {
    BufferedFile* f = TextReader(BuiltinArgs{args, argc}.Int());
    RValue_SetReal(&result, f && BufferedFile_AtEnd(f) ? 1 : 0);
}

QD_BUILTIN(F_FileTextEoln) {
    BufferedFile* f = TextReader(BuiltinArgs{args, argc}.Int());
    RValue_SetReal(&result, f && BufferedFile_AtLineEnd(f) ? 1 : 0);
}

QD_BUILTIN(F_FileTextWriteString) {
    BuiltinArgs a{args, argc};
    BufferedFile* f = TextWriter(a.Int());
    RValue_SetUndefined(&result);
    if (f) BufferedFile_WriteText(f, a.TextOrEmpty());
}

QD_BUILTIN(F_FileTextWriteReal) {
    BuiltinArgs a{args, argc};
    BufferedFile* f = TextWriter(a.Int());
    RValue_SetUndefined(&result);
    if (!f) return;
    char text[64];
    std::snprintf(text, sizeof text, "%g ", a.Real());
    BufferedFile_WriteText(f, text);
}

QD_BUILTIN(F_FileTextWriteln) {
    BufferedFile* f = TextWriter(BuiltinArgs{args, argc}.Int());
    RValue_SetUndefined(&result);
    if (f) BufferedFile_WriteText(f, "\n");
}

QD_BUILTIN(F_FileBinOpen) {
    BuiltinArgs a{args, argc};
    const char* name = a.TextOrEmpty();
    int mode = a.Int();
    RValue_SetReal(&result, -1);
    const int h = FreeBinaryEntry();
    if (TableFull(h, result)) return;
    if (mode < 0 || mode > 2) mode = 2;  // any other number reads and writes
    std::string open, shown, path;
    BufferedFile* f = nullptr;
    if (mode == 0) {
        if (ReadableName(name, &open, &shown)) f = BufferedFile_Open(open.c_str(), "rb");
    } else if (WritablePath(name, &path)) {
        // A file only in the bundle is read from there and written back into the save area.
        const bool fromBundle = !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name);
        f = BufferedFile_Open(fromBundle && mode == 2 ? name : path.c_str(), mode == 1 ? "wb" : "rw");
        if (f) f->fileName = path;
        shown = path;
    }
    if (!f) {
        DebugConsole()->Output("Error opening binary file %s\n", name);
        return;
    }
    g_files.binary[h] = BinaryEntry{shown, mode, f};
    RValue_SetReal(&result, h);
}

QD_BUILTIN(F_FileBinRewrite) {
    BinaryEntry* e = BinaryFor(BuiltinArgs{args, argc}.Int(), "Trying to rewrite unopened file.");
    RValue_SetUndefined(&result);
    if (!e) return;
    // The old contents are written back first, as a close does; then the file starts empty.
    const std::string name = e->file->fileName;
    if (e->mode != 0) BufferedFile_Close(e->file);
    else BufferedFile_Discard(e->file);
    e->file = new BufferedFile;
    e->file->writeBack = true;
    e->file->fileName = name.empty() ? e->path : name;
    e->mode = 1;
}

QD_BUILTIN(F_FileBinClose) {
    BinaryEntry* e = BinaryFor(BuiltinArgs{args, argc}.Int(), "Trying to close unopened file.");
    RValue_SetUndefined(&result);
    if (e) CloseBinary(*e);
}

QD_BUILTIN(F_FileBinPosition) {
    BinaryEntry* e = BinaryFor(BuiltinArgs{args, argc}.Int(), "File is not opened.");
    RValue_SetReal(&result, e ? double(BufferedFile_Tell(e->file)) : 0.0);
}

QD_BUILTIN(F_FileBinSize) {
    BinaryEntry* e = BinaryFor(BuiltinArgs{args, argc}.Int(), "File is not opened.");
    RValue_SetReal(&result, e ? double(BufferedFile_Size(e->file)) : 0.0);
}

QD_BUILTIN(F_FileBinSeek) {
    BuiltinArgs a{args, argc};
    BinaryEntry* e = BinaryFor(a.Int(), "File is not opened.");
    const int64_t position = a.Int64();
    RValue_SetUndefined(&result);
    if (e) BufferedFile_Seek(e->file, position < 0 ? 0 : position, 0);
}

QD_BUILTIN(F_FileBinReadByte) {
    BinaryEntry* e = BinaryFor(BuiltinArgs{args, argc}.Int(), "File is not opened.");
    RValue_SetReal(&result, 0);
    if (!e) return;
    uint8_t byte = 0;
    if (e->mode == 1 || BufferedFile_Read(&byte, 1, 1, e->file) != 1) return Error_Report("Error reading byte.", false);
    RValue_SetReal(&result, byte);
}

QD_BUILTIN(F_FileBinWriteByte) {
    BuiltinArgs a{args, argc};
    BinaryEntry* e = BinaryFor(a.Int(), "File is not opened.");
    const int32_t value = a.Int();
    RValue_SetUndefined(&result);
    if (!e || e->mode == 0) return;
    const uint8_t byte = uint8_t(value & 0xFF);
    BufferedFile_Write(&byte, 1, 1, e->file);
}

// The older single file (entry 0). It lives in memory like the others and is written at its close; a
// stream that could not be opened leaves the entry closed, so later writes report.
namespace {
TextEntry& Single() { return g_files.text[0]; }
void CloseSingle() { CloseText(Single()); }

void OpenSingleForWriting(const char* name, const char* mode, const char* missing) {
    if (!name) return Error_Report(missing, false);
    CloseSingle();
    std::string path;
    if (!WritablePath(name, &path)) return;
    BufferedFile* f = BufferedFile_Open(path.c_str(), mode);
    if (f) Single() = TextEntry{path, f, kWriting};
}

BufferedFile* SingleReader(const char* message = "File not opened for reading.") {
    if (Single().state == kReading) return Single().file;
    Error_Report(message, false);
    return nullptr;
}
BufferedFile* SingleWriter() {
    if (Single().state == kWriting) return Single().file;
    Error_Report("File not opened for writing.", false);
    return nullptr;
}
// One character as a text-mode stream gives it: CR LF reads as LF.
int SingleGetChar(BufferedFile* f) {
    int c = BufferedFile_GetChar(f);
    if (c == '\r' && BufferedFile_PeekChar(f) == '\n') c = BufferedFile_GetChar(f);
    return c;
}
}  // namespace

QD_BUILTIN(F_FileOpenRead) {
    const char* name = BuiltinArgs{args, argc}.Text();
    RValue_SetUndefined(&result);
    CloseSingle();
    std::string open, shown;
    if (!name || !ReadableName(name, &open, &shown)) return;
    BufferedFile* f = BufferedFile_Open(open.c_str(), "rt");
    if (f) Single() = TextEntry{shown, f, kReading};
}

QD_BUILTIN(F_FileOpenWrite) {
    const char* name = argc > 0 ? RValue_GetText(&args[0]) : nullptr;
    RValue_SetUndefined(&result);
    OpenSingleForWriting(name, "w", "Error opening file for writing.");
}

QD_BUILTIN(F_FileOpenAppend) {
    const char* name = argc > 0 ? RValue_GetText(&args[0]) : nullptr;
    RValue_SetUndefined(&result);
    OpenSingleForWriting(name, "a+", "Error opening file for appending.");
}

QD_BUILTIN(F_FileClose) {
    RValue_SetUndefined(&result);
    CloseSingle();
}

QD_BUILTIN(F_FileReadString) {
    std::string out;
    if (BufferedFile* f = SingleReader()) {
        while (int64_t(out.size()) < kLegacyLimit && !BufferedFile_AtEnd(f)) {
            const int c = SingleGetChar(f);
            if (c == '\n' || c == '\r') break;
            out += char(c);
        }
    }
    SetText(result, out);
}

QD_BUILTIN(F_FileReadln) {
    std::string out;
    if (BufferedFile* f = SingleReader()) {
        while (int64_t(out.size()) < kLegacyLimit && !BufferedFile_AtEnd(f)) {
            const int c = SingleGetChar(f);
            out += char(c);
            if (c == '\n') break;
        }
    }
    SetText(result, out);
}

QD_BUILTIN(F_FileReadReal) {
    double d = 0;
    if (BufferedFile* f = SingleReader()) BufferedFile_ReadReal(f, &d);
    RValue_SetReal(&result, d);
}

QD_BUILTIN(F_FileEof) {
    BufferedFile* f = SingleReader("File is not opened for reading.");
    RValue_SetReal(&result, f && BufferedFile_AtEnd(f) ? 1 : 0);
}

QD_BUILTIN(F_FileWriteString) {
    const char* text = BuiltinArgs{args, argc}.TextOrEmpty();
    RValue_SetUndefined(&result);
    if (BufferedFile* f = SingleWriter()) BufferedFile_WriteText(f, text);
}

QD_BUILTIN(F_FileWriteReal) {
    const double d = BuiltinArgs{args, argc}.Real();
    RValue_SetUndefined(&result);
    BufferedFile* f = SingleWriter();
    if (!f) return;
    char text[512];
    std::snprintf(text, sizeof text, "%10.4f", d);
    BufferedFile_WriteText(f, text);
}

QD_BUILTIN(F_FileWriteln) {
    RValue_SetUndefined(&result);
    if (BufferedFile* f = SingleWriter()) BufferedFile_WriteText(f, "\n");
}
