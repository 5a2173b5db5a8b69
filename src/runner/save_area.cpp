#include "runner/save_area.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/fresh_state.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "platform/os/os_file_write.h"
#include "runner/asset_format.h"
#include "runner/command_line.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"

namespace fs = std::filesystem;

namespace {
// The folders tests point elsewhere; empty: the defaults.
struct WhitelistEntry {
    std::string path;
    bool prefix;
};
struct SaveAreaState {
    std::string saveFolder, bundleFolder;
    // Paths outside both places that a file dialog or a subsystem allowed, newest first.
    std::vector<WhitelistEntry> readList, writeList;
};
SaveAreaState g_saveArea;

// The name as a relative path of plain components, or false when it may not be used.
bool RelativeName(const char* name, std::string* out) {
    if (!name || !*name) return false;
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    if (s[0] == '/') return false;
    if (s.size() >= 2 && s[1] == ':') return false;  // drive prefix
    std::string rel;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        const std::string part = s.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") {
            if (!rel.empty()) rel += '/';
            rel += part;
        }
        start = end + 1;
    }
    if (rel.empty()) return false;
    *out = rel;
    return true;
}

// The path with every symbolic link on it followed, also links whose target does not exist (a write
// through a dangling link would create its target), and "." and ".." taken away. False on a read
// error or a chain of links too long to be a real one.
bool FollowLinks(const fs::path& path, fs::path* out, int depth = 0) {
    std::error_code ec;
    const fs::path whole = fs::absolute(path, ec);
    if (ec) return false;
    int links = 0;
    fs::path at = whole.root_path();
    for (const fs::path& part : whole.relative_path()) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        fs::path next = at / part;
        const fs::file_status st = fs::symlink_status(next, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) return false;
        ec.clear();
        if (fs::is_symlink(st)) {
            if (++links + depth > 40) return false;
            const fs::path target = fs::read_symlink(next, ec);
            if (ec) return false;
            if (!FollowLinks(target.is_absolute() ? target : at / target, &next, depth + links)) return false;
        }
        at = next;
    }
    *out = at;
    return true;
}

// True when `path`, with every symbolic link followed, still lies inside `folder`.
bool StaysInside(const fs::path& folder, const fs::path& path) {
    fs::path root, full;
    if (!FollowLinks(folder, &root) || !FollowLinks(path, &full)) return false;
    auto r = root.begin(), f = full.begin();
    for (; r != root.end(); ++r, ++f) {
        if (r->empty()) continue;  // the trailing separator of the folder
        if (f == full.end() || *r != *f) return false;
    }
    return true;
}

bool Resolve(const std::string& folder, const char* name, std::string* out) {
    std::string rel;
    if (folder.empty() || !RelativeName(name, &rel)) return false;
    const std::string full = (folder.back() == '/' ? folder : folder + "/") + rel;
    if (!StaysInside(folder, full)) return false;
    *out = full;
    return true;
}

std::vector<WhitelistEntry>& List(WhitelistKind list) {
    return list == WhitelistKind::Read ? g_saveArea.readList : g_saveArea.writeList;
}

// An absolute name with '\\' as '/' and "." and ".." taken away lexically; "" for a relative one.
std::string AbsoluteName(const char* name) {
    if (!name || (name[0] != '/' && name[0] != '\\')) return "";
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    return fs::path(s).lexically_normal().string();
}

// The save path of a name: a relative one inside the save area; an absolute one inside the save area
// (links followed) or allowed by the write whitelist as it is. A refused name is reported.
bool ResolveSave(const char* name, std::string* out) {
    const std::string folder = LoadSave_SaveFolder();
    if (Resolve(folder, name, out)) return true;
    const std::string full = AbsoluteName(name);
    if (!full.empty() && ((!folder.empty() && StaysInside(folder, full)) || Whitelist_Match(WhitelistKind::Write, full.c_str()))) {
        *out = full;
        return true;
    }
    DebugConsole()->Output("Error! not allowing save with filename '%s'.\n", full.empty() ? (name ? name : "") : full.c_str());
    return false;
}

// The bundle path of a name: a relative one inside the bundle, or an absolute one the read whitelist allows.
bool ResolveBundle(const char* name, std::string* out) {
    if (Resolve(LoadSave_BundleFolder(), name, out)) return true;
    const std::string full = AbsoluteName(name);
    if (full.empty() || !Whitelist_Match(WhitelistKind::Read, full.c_str())) return false;
    *out = full;
    return true;
}

bool Give(std::string&& path, bool ok, std::string* out) {
    if (out) *out = ok ? std::move(path) : std::string();
    return ok;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}
}  // namespace

void LoadSave_SetFolders(const char* saveFolder, const char* bundleFolder) {
    g_saveArea.saveFolder = saveFolder ? saveFolder : "";
    g_saveArea.bundleFolder = bundleFolder ? bundleFolder : "";
}

std::string LoadSave_SaveFolder() {
    if (!g_saveArea.saveFolder.empty()) return g_saveArea.saveFolder;
    return GetSavePrePend(Runner_GeneralHeader().gameName, (Runner_GeneralHeader().infoFlags & asset::gen8::kInfoRoamingSave) != 0);
}

std::string LoadSave_BundleFolder() {
    if (!g_saveArea.bundleFolder.empty()) return g_saveArea.bundleFolder;
    return LoadGame_WorkingFolder();
}

bool LoadSave_ResolveSavePath(const char* name, std::string* out) {
    std::string p;
    const bool ok = ResolveSave(name, &p);
    return Give(std::move(p), ok, out);
}

bool LoadSave_ResolveBundlePath(const char* name, std::string* out) {
    std::string p;
    const bool ok = ResolveBundle(name, &p);
    return Give(std::move(p), ok, out);
}

bool LoadSave_FindFile(const char* name, std::string* out) {
    if (LoadSave_SaveFileExists(name)) return LoadSave_ResolveSavePath(name, out);
    if (LoadSave_BundleFileExists(name)) return LoadSave_ResolveBundlePath(name, out);
    return Give(std::string(), false, out);
}

bool LoadSave_SaveFileExists(const char* name) {
    std::string p;
    return ResolveSave(name, &p) && IsFile(p);
}

bool LoadSave_BundleFileExists(const char* name) {
    std::string p;
    return ResolveBundle(name, &p) && IsFile(p);
}

uint8_t* LoadSave_ReadFile(const char* path, uint32_t* size) {
    if (size) *size = 0;
    if (!path || !IsFile(path)) return nullptr;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    const std::streamoff n = in.tellg();
    if (n < 0 || n > 0x7FFFFFFF) return nullptr;
    in.seekg(0);
    uint8_t* data = static_cast<uint8_t*>(QD_ALLOC(size_t(n) + 1, false));
    if (n > 0 && !in.read(reinterpret_cast<char*>(data), n)) {
        QD_FREE(data);
        return nullptr;
    }
    data[n] = 0;
    if (size) *size = uint32_t(n);
    return data;
}

bool LoadSave_FileSize(const char* path, size_t* size) {
    *size = 0;
    if (!path || !IsFile(path)) return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff n = in ? std::streamoff(in.tellg()) : -1;
    if (n < 0 || n > 0x7FFFFFFF) return false;
    *size = size_t(n);
    return true;
}

bool LoadSave_ReadFileBytes(const char* path, uint8_t* dest, size_t size) {
    std::ifstream in(path, std::ios::binary);
    return in && (size == 0 || in.read(reinterpret_cast<char*>(dest), std::streamsize(size)));
}

uint8_t* LoadSave_ReadSaveFile(const char* name, uint32_t* size) {
    std::string p;
    if (size) *size = 0;
    return ResolveSave(name, &p) ? LoadSave_ReadFile(p.c_str(), size) : nullptr;
}

uint8_t* LoadSave_ReadBundleFile(const char* name, uint32_t* size) {
    std::string p;
    if (size) *size = 0;
    return ResolveBundle(name, &p) ? LoadSave_ReadFile(p.c_str(), size) : nullptr;
}

bool LoadSave_PrepareSavePath(const char* name, std::string* out) {
    const std::string folder = LoadSave_SaveFolder();
    std::string p;
    bool ok = ResolveSave(name, &p);
    if (ok) {
        std::error_code ec;
        fs::create_directories(fs::path(p).parent_path(), ec);
        // The folders just made (or found) must not have led out of the area (a whitelisted path is
        // used where it is).
        ok = StaysInside(folder, p) || Whitelist_Match(WhitelistKind::Write, p.c_str());
    }
    return Give(std::move(p), ok, out);
}

bool LoadSave_BeginReplace(const char* path, ReplaceInProgress* out, bool ownerOnly) {
    *out = ReplaceInProgress{};
    if (!path || !*path) return false;
    out->path = path;
    std::error_code ec;
    // A link is written through, also one whose target does not exist yet: the file it names is the one
    // replaced (or made), the link stays. A missing file is no link: its status error is not one.
    fs::path target(path);
    int links = 0;
    while (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path to = fs::read_symlink(target, ec);
        if (ec || ++links > 40) {
            DebugConsole()->Output("Unable to write %s: %s\n", path,
                                   ec ? ec.message().c_str() : "Too many levels of symbolic links");
            return false;
        }
        target = to.is_absolute() ? to : target.parent_path() / to;
    }
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    out->where = target.string();
    std::string error;
    if (!OS_CreateFileBeside(out->where.c_str(), &out->file, &out->made, &error, ownerOnly)) {
        DebugConsole()->Output("Unable to write %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

bool LoadSave_AppendReplace(ReplaceInProgress* r, const void* data, size_t size) {
    if (r->failed || r->file.fd < 0) return false;
    if (!OS_WriteAll(r->file, data, size, &r->error)) r->failed = true;
    return !r->failed;
}

bool LoadSave_FinishReplace(ReplaceInProgress* r, bool keep) {
    if (r->made.empty()) return false;
    std::string& error = r->error;
    bool ok = keep && !r->failed && OS_SyncFile(r->file, &error);
    ok = OS_CloseFile(&r->file, ok ? &error : nullptr) && ok;
    ok = ok && OS_ReplaceFile(r->made.c_str(), r->where.c_str(), &error);
    if (!ok) {
        OS_RemoveFile(r->made.c_str());
        if (keep) DebugConsole()->Output("Unable to write %s: %s\n", r->path.c_str(), error.c_str());
    }
    r->made.clear();
    return ok;
}

bool LoadSave_ReplaceFile(const char* path, const void* data, size_t size, bool ownerOnly) {
    if (!path || !*path || (size && !data)) return false;
    ReplaceInProgress r;
    if (!LoadSave_BeginReplace(path, &r, ownerOnly)) return false;
    LoadSave_AppendReplace(&r, data, size);
    return LoadSave_FinishReplace(&r, true);
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size) {
    std::string p;
    if (!LoadSave_PrepareSavePath(name, &p)) return false;
    return LoadSave_ReplaceFile(p.c_str(), data, size);
}

bool StepFile::Open(const char* path) {
    Close();
    m_path = path ? path : "";
    m_failed = false;
    return OS_OpenForWriting(m_path.c_str(), &m_file, &m_error);
}

bool StepFile::Append(const void* data, size_t size) {
    if (m_file.fd < 0 || m_failed) return false;
    if (OS_WriteAll(m_file, data, size, &m_error)) return true;
    // Said once: the steps after a failed one are not written (a gap would shift every later step).
    m_failed = true;
    DebugConsole()->Output("Unable to write %s: %s\n", m_path.c_str(), m_error.c_str());
    return false;
}

bool StepFile::Close() {
    if (m_file.fd < 0) return true;
    bool ok = OS_SyncFile(m_file, &m_error);
    ok = OS_CloseFile(&m_file, ok ? &m_error : nullptr) && ok;
    if (!ok && !m_failed) DebugConsole()->Output("Unable to write %s: %s\n", m_path.c_str(), m_error.c_str());
    return ok;
}

void SaveArea_ResetState() { State_MakeFresh(&g_saveArea); }

void Whitelist_Add(WhitelistKind list, const char* path, bool prefix) {
    if (!path || !*path) return;
    auto& l = List(list);
    l.insert(l.begin(), WhitelistEntry{path, prefix});
}

bool Whitelist_ContainsPrefix(WhitelistKind list, const char* path) {
    if (!path) return false;
    for (const WhitelistEntry& e : List(list))
        if (e.prefix && std::strncmp(path, e.path.c_str(), e.path.size()) == 0) return true;
    return false;
}

bool Whitelist_Match(WhitelistKind list, const char* path) {
    if (!path) return false;
    // Exact entries compare exactly: on a case-sensitive file system another case is another file.
    for (const WhitelistEntry& e : List(list))
        if (e.prefix ? std::strncmp(path, e.path.c_str(), e.path.size()) == 0 : e.path == path) return true;
    return false;
}

bool LoadSave_WhitelistTemporaryFolder(const char* folder) {
    const std::string full = AbsoluteName(folder);
    if (full.empty()) return false;
    std::error_code ec;
    const fs::path temporary = fs::temp_directory_path(ec);
    const std::string save = LoadSave_SaveFolder();
    const bool inside = (!save.empty() && StaysInside(save, full)) || (!ec && StaysInside(temporary, full));
    if (!inside) return false;
    Whitelist_Add(WhitelistKind::Write, (full.back() == '/' ? full : full + "/").c_str(), true);
    return true;
}
