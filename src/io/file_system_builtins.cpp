/*
 * Implements the script functions that work on whole files and folders, take file names apart,
 * search folders and start programs. A script name is first turned into a real path by the
 * save-area or bundle resolver, and an empty path stands for a name that did not resolve. Changes
 * are made only through save-area paths, while lookups may fall back to the bundle. The file
 * search is the one piece of state kept between calls: find-first fills g_find, find-next walks it
 * and find-close empties it. Handlers commonly set a failure or default result first and overwrite
 * it on success.
 */
#include "io/file_system_builtins.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/timing.h"
#include "lib/ds_csv_sink.h"
#include "platform/os/os_env.h"
#include "platform/os/os_file_write.h"
#include "platform/os/os_process.h"
#include "runner/command_line.h"
#include "runner/save_area.h"
#include "core/fresh_state.h"

namespace fs = std::filesystem;

namespace {
// These are bits, so they add up: a hidden, read-only plain file is 32 + 2 + 1 = 35.
constexpr int kAttrReadOnly = 1, kAttrHidden = 2, kAttrFolder = 16, kAttrArchive = 32;

// The complete result of one search, gathered up front, so files created or deleted later do not
// change what find-next returns. The cursor is the index of the name handed out last, and active
// is set only when something was found.
struct FileFindList {
    std::vector<std::string> names;
    size_t cursor = 0;
    bool active = false;
};
FileFindList g_find;

// Null names and names the resolver refuses both become "", which callers must treat as "no path"
// before touching the disk.
std::string SavePath(const char* name) {
    std::string path;
    return name && LoadSave_ResolveSavePath(name, &path) ? path : "";
}
std::string BundlePath(const char* name) {
    std::string path;
    return name && LoadSave_ResolveBundlePath(name, &path) ? path : "";
}
bool InSave(const char* name) { return name && LoadSave_SaveFileExists(name); }
bool InBundle(const char* name) { return name && LoadSave_BundleFileExists(name); }

// The error_code overload keeps a missing or unreadable path from throwing; it simply counts as
// not a folder.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

size_t LastSeparator(const std::string& s) { return s.find_last_of("\\/"); }

// A name present in both the save area and the bundle is listed once. The save area is searched
// first, so its place in the list is the one kept.
void AddFound(const std::string& name) {
    if (name == "." || name == "..") return;
    for (const std::string& n : g_find.names)
        if (n == name) return;
    g_find.names.push_back(name);
}

// The entries of the pattern's folder whose names match its last part and whose attributes pass the mask.
void FindAll(const std::string& pattern, uint32_t mask) {
    if (pattern.empty()) return;
    const size_t slash = pattern.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    const std::string part = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    std::error_code ec;
    // A folder that cannot be opened sets ec, the loop is then skipped and the search adds
    // nothing. Stepping with increment(ec) likewise ends the walk on an error instead of throwing.
    fs::directory_iterator it(folder, ec), end;
    std::vector<std::string> found;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!File_MatchPattern(part.c_str(), name.c_str())) continue;
        const uint32_t a = uint32_t(File_GetAttributes(it->path().c_str())) & 0x37;
        // Folders need bit 16 in the mask. Plain files pass when the mask has no other bit than
        // 16, or when they share a bit with it. So mask 0 lists plain files only, mask 16 lists
        // files and folders, and mask 2 lists only hidden files.
        const bool pass = (a & kAttrFolder) ? (mask & kAttrFolder) != 0 : ((mask & ~uint32_t(kAttrFolder)) == 0 || (mask & a) != 0);
        if (pass) found.push_back(name);
    }
    // The order is fixed within one folder only: the sorted save-area names come first, then the
    // sorted bundle names not already listed.
    std::sort(found.begin(), found.end());  // the system gives no order; a fixed one keeps runs alike
    for (const std::string& n : found) AddFound(n);
}

void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }

// The folder part of a name, looked up on disk for a bare name (save area first), with a trailing
// separator dropped.
std::string DirOf(const char* name) {
    std::string dir = Filename_GetDir(name);
    if (dir.empty()) {
        if (InSave(name)) dir = Filename_GetDir(SavePath(name).c_str());
        else if (InBundle(name)) dir = Filename_GetDir(BundlePath(name).c_str());
    }
    // The size test keeps a lone "/" whole, since dropping its separator would turn the root into
    // an empty name.
    if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return dir;
}

// A file execute_shell may hand to the desktop: an existing file of the save area or the bundle, or an
// http, https or mailto address. The path to open, or "".
std::string ShellTarget(const char* file) {
    // The comparison is case-sensitive and looks at the start of the text only. Anything else must
    // exist as a file, and the save area wins over the bundle.
    for (const char* scheme : {"http://", "https://", "mailto:"})
        if (std::strncmp(file, scheme, std::strlen(scheme)) == 0) return file;
    if (InSave(file)) return SavePath(file);
    if (InBundle(file)) return BundlePath(file);
    return "";
}

// Handed to Program_Execute, so that timing is still pumped while a script waits for the program
// to end.
void PumpWhileWaiting() { Timing_Pump(); }
}  // namespace

void FileSystem_ResetState() { State_MakeFresh(&g_find); }

int File_GetAttributes(const char* path) {
    std::error_code ec;
    // fs::status follows symbolic links, so a link reports the attributes of what it points to.
    // The hidden bit below comes from the link's own name.
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return 0;
    int a = fs::is_directory(st) ? kAttrFolder : kAttrArchive;
    // Only the owner's write permission counts; group and other permissions do not affect the
    // read-only bit.
    if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) a |= kAttrReadOnly;
    const std::string name = fs::path(path).filename().string();
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= kAttrHidden;
    return a & 0x37;
}

bool File_MatchPattern(const char* pattern, const char* name) {
    // Iterative '*' matching with one back-track point.
    const char *star = nullptr, *resume = nullptr;
    // On a mismatch after a '*', the star swallows one more character and matching restarts behind
    // it. With "*ab" against "aab", 'b' fails on the second 'a', resume moves to index 1, and "ab"
    // then matches. Only the latest star needs remembering, because an earlier one can gain
    // nothing by taking more.
    while (*name) {
        // A '*' in the pattern is kept out of the literal comparison, so it stays a wildcard even
        // when the name contains a '*' at that place.
        if (*pattern == '?' || (*pattern && *pattern != '*' && *pattern == *name)) {
            ++pattern;
            ++name;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up here, so the match holds only if nothing but stars was left of the
    // pattern.
    return *pattern == 0;
}

std::string Filename_GetName(const char* path) {
    const std::string s = path ? path : "";
    const size_t i = LastSeparator(s);
    return i == std::string::npos ? s : s.substr(i + 1);
}

// The dot belongs to the result: "a.tar.gz" gives ".gz", and a name without a dot gives "".
std::string Filename_GetExt(const char* path) {
    const std::string s = path ? path : "";
    const size_t i = s.rfind('.');
    return i == std::string::npos ? "" : s.substr(i);
}

std::string Filename_GetDrive(const char* path) {
    if (!path) return "";
    // Testing for a letter first also guarantees that path[1] may be read, since an empty text
    // stops at path[0].
    const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    return letter && path[1] == ':' ? std::string(path, 2) : "";
}

// The last separator is not part of the result: "a/b/c.txt" gives "a/b", and a bare name gives "".
std::string Filename_GetDir(const char* path) {
    const std::string s = path ? path : "";
    const size_t i = LastSeparator(s);
    return i == std::string::npos ? "" : s.substr(0, i);
}

std::string Filename_ChangeExt(const char* path, const char* ext) {
    if (!path) return "";
    const std::string s = path, e = ext ? ext : "";
    const size_t dot = s.rfind('.');
    // With a dot present, everything from the last dot on is replaced by the extension as given:
    // "a.txt" with ".bak" gives "a.bak". Without one, a missing dot is supplied, so "a" with "bak"
    // also gives "a.bak".
    if (dot != std::string::npos) return s.substr(0, dot) + e;
    return s + (!e.empty() && e[0] != '.' ? "." : "") + e;
}

QD_BUILTIN(F_FileExists) {
    const char* name = BuiltinArgs{args, argc}.Text();
    RValue_SetReal(&result, InBundle(name) || InSave(name) ? 1 : 0);
}

QD_BUILTIN(F_FileDelete) {
    const char* name = BuiltinArgs{args, argc}.Text();
    // Only a save-area file can be deleted; a name found just in the bundle returns 0.
    RValue_SetReal(&result, InSave(name) && OS_RemoveFile(SavePath(name).c_str()) ? 1 : 0);
}

QD_BUILTIN(F_FileRename) {
    BuiltinArgs a{args, argc};
    const char* from = a.Text();
    const char* to = a.Text();
    RValue_SetReal(&result, 0);
    // The source must already exist in the save area and the target must resolve there, so a
    // bundle file can be neither moved nor replaced.
    if (!InSave(from)) return;
    const std::string source = SavePath(from), target = SavePath(to);
    if (target.empty()) return;
    RValue_SetReal(&result, std::rename(source.c_str(), target.c_str()) == 0 ? 1 : 0);
}

QD_BUILTIN(F_FileCopy) {
    BuiltinArgs a{args, argc};
    const char* from = a.TextOrEmpty();
    const char* to = a.TextOrEmpty();
    RValue_SetReal(&result, -1);
    uint32_t size = 0;
    // The whole file is read into memory, with the save area's version preferred over the
    // bundle's. The block belongs to this function and is released before the write's outcome is
    // looked at, so both outcomes free it.
    uint8_t* block = InSave(from) ? LoadSave_ReadSaveFile(from, &size) : LoadSave_ReadBundleFile(from, &size);
    if (!block) {
        DebugConsole()->Output("Unable to open source file %s\n", from);
        return;
    }
    const bool ok = LoadSave_WriteSaveFile(to, block, size);
    QD_FREE(block);
    if (!ok) {
        DebugConsole()->Output("Unable to open destination file %s\n", to);
        return;
    }
    RValue_SetReal(&result, 0);
}

QD_BUILTIN(F_FileAttributes) {
    const char* name = BuiltinArgs{args, argc}.Text();
    int bits = 0;
    if (InSave(name)) bits = File_GetAttributes(SavePath(name).c_str());
    else if (InBundle(name)) bits = File_GetAttributes(BundlePath(name).c_str());
    RValue_SetReal(&result, bits);
}

QD_BUILTIN(F_DirectoryExists) {
    const char* name = BuiltinArgs{args, argc}.Text();
    RValue_SetReal(&result, IsFolder(SavePath(name)) || IsFolder(BundlePath(name)) ? 1 : 0);
}

QD_BUILTIN(F_DirectoryCreate) {
    const std::string path = SavePath(BuiltinArgs{args, argc}.Text());
    std::error_code ec;
    if (!path.empty()) fs::create_directories(path, ec);
    // The answer comes from looking at the disk again, because create_directories returns false
    // for a folder that was already there, which counts as success here.
    RValue_SetReal(&result, IsFolder(path) ? 1 : 0);
}

namespace {
// The path with links, "." and ".." resolved and no trailing separator; empty when it cannot be resolved.
fs::path CanonicalFolder(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return {};
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

// True when `inner` is `outer` or lies inside it (both canonical).
bool WithinOrSame(const fs::path& inner, const fs::path& outer) {
    // Comparing whole path components keeps "/data/ab" from counting as inside "/data/a", which a
    // plain text prefix test would accept.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}
}  // namespace

QD_BUILTIN(F_DirectoryDestroy) {
    const std::string path = SavePath(BuiltinArgs{args, argc}.Text());
    RValue_SetUndefined(&result);
    if (!IsFolder(path)) return;
    // The save area itself is never removed, however it is spelt (a trailing separator or none, "." or
    // ".." inside, a symbolic link to it), nor a folder that holds it; only folders inside it.
    const fs::path target = CanonicalFolder(path), area = CanonicalFolder(LoadSave_SaveFolder());
    // The area is passed as the inner path: with the area at "/data/save", the target "/data"
    // contains it and is refused, while "/data/save/old" does not and goes on. A path that could
    // not be resolved is refused too.
    if (target.empty() || area.empty() || WithinOrSame(area, target)) return;
    std::error_code ec;
    fs::remove_all(path, ec);
}

QD_BUILTIN(F_FileFindFirst) {
    BuiltinArgs a{args, argc};
    const char* pattern = a.Text();
    // Going through int64_t gives a negative mask a defined result: -1 becomes all bits set.
    // Converting a negative double straight to an unsigned type is undefined.
    const uint32_t mask = uint32_t(int64_t(a.Real()));
    // The old search is dropped before the pattern is checked, so a null pattern also ends it.
    g_find = FileFindList();
    SetText(result, "");
    if (!pattern) return;
    FindAll(SavePath(pattern), mask);
    FindAll(BundlePath(pattern), mask);
    if (g_find.names.empty()) return;
    g_find.active = true;
    SetText(result, g_find.names[0]);
}

QD_BUILTIN(F_FileFindNext) {
    SetText(result, "");
    if (!g_find.active) return;
    // The cursor stops at the list's size. With names a and b, find-first returns a, the next call
    // returns b, and further calls return "".
    if (g_find.cursor < g_find.names.size()) ++g_find.cursor;
    if (g_find.cursor < g_find.names.size()) SetText(result, g_find.names[g_find.cursor]);
}

QD_BUILTIN(F_FileFindClose) {
    RValue_SetUndefined(&result);
    if (g_find.active) g_find = FileFindList();
}

QD_BUILTIN(F_FilenameName) { SetText(result, Filename_GetName(BuiltinArgs{args, argc}.Text())); }
QD_BUILTIN(F_FilenameExt) { SetText(result, Filename_GetExt(BuiltinArgs{args, argc}.Text())); }
QD_BUILTIN(F_FilenameDrive) { SetText(result, Filename_GetDrive(BuiltinArgs{args, argc}.Text())); }

QD_BUILTIN(F_FilenameDir) {
    const char* name = BuiltinArgs{args, argc}.Text();
    if (!name) return Error_Fatal("null string passed to filename_dir");
    SetText(result, DirOf(name));
}

QD_BUILTIN(F_FilenamePath) {
    const char* name = BuiltinArgs{args, argc}.Text();
    if (!name) return Error_Fatal("null string passed to filename_path");
    const std::string dir = DirOf(name);
    if (dir.empty()) return SetText(result, "");
    // The separator the path itself uses ('/' for the paths this runner makes).
    const std::string whole = Filename_GetDir(name).empty() ? std::string("/") : std::string(name);
    const size_t i = LastSeparator(whole);
    const char sep = i == std::string::npos ? '/' : whole[i];
    SetText(result, dir + sep);
}

QD_BUILTIN(F_FilenameChangeExt) {
    BuiltinArgs a{args, argc};
    const char* path = a.Text();
    const char* ext = a.TextOrEmpty();
    SetText(result, Filename_ChangeExt(path, ext));
}

QD_BUILTIN(F_EnvironmentGetVariable) {
    const char* name = BuiltinArgs{args, argc}.Text();
    const char* value = name ? OS_GetEnv(name) : nullptr;
    SetText(result, value ? value : "");
}

QD_BUILTIN(F_ExecuteProgram) {
    BuiltinArgs a{args, argc};
    const char* program = a.Text();
    const char* parameters = a.TextOrEmpty();
    const bool wait = a.Bool();
    RValue_SetReal(&result, 0);
    // The result is 0 for a successful start and -1 for a failure. The pump callback is passed in
    // either case, together with the flag that says whether to wait.
    if (Program_Execute(program, parameters, nullptr, wait ? 1 : 0, &PumpWhileWaiting)) return;
    RValue_SetReal(&result, -1);
    DebugConsole()->Output("Cannot execute %s\n", program ? program : "");
}

QD_BUILTIN(F_ExecuteShell) {
    const char* file = BuiltinArgs{args, argc}.Text();
    RValue_SetReal(&result, 0);
    if (!file) return;
    // Only the file or address itself is handed over: the arguments are not passed to the opener.
    const std::string target = ShellTarget(file);
    if (!target.empty() && Shell_Execute(target.c_str())) return;
    RValue_SetReal(&result, -1);
    DebugConsole()->Output("Cannot execute %s\n", file);
}

QD_BUILTIN(F_ParameterCount) { RValue_SetReal(&result, ParameterList_Count()); }

QD_BUILTIN(F_ParameterString) {
    const int32_t i = BuiltinArgs{args, argc}.Int();
    SetText(result, ParameterList_Get(i));
}

QD_BUILTIN(F_LoadCsv) {
    RValue_SetReal(&result, -1);
    // The argument is read straight from args, so its presence is checked first; the result is
    // already -1 if the report is made.
    const char* name = argc > 0 ? RValue_GetText(&args[0]) : nullptr;
    if (!name) return Error_Report("load_csv - parameter should be a filename", false);
    RValue_SetReal(&result, DsGrid_LoadCSV(name));
}
