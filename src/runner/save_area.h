// Files of the save area ($XDG_DATA_HOME/<game name>/, roaming: $XDG_CONFIG_HOME) and of the program's
// folder (the folder of the game file). Names accept '\' and '/'; a name that is empty, absolute, holds
// a ".." component or a drive prefix, or that reaches through a symbolic link out of its folder, is
// refused: it resolves to nothing and reads and writes nothing; a refused save name is reported on the
// debug console ("Error! not allowing save with filename '%s'."). An absolute name inside the save area
// resolves to itself; one outside both places only through the whitelists below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/os_file_write.h"

// The two folders (each with a trailing '/'); by default the save prefix of the running game and its
// working folder. Tests point them elsewhere; "" goes back to the default.
void LoadSave_SetFolders(const char* saveFolder, const char* bundleFolder);
std::string LoadSave_SaveFolder();
std::string LoadSave_BundleFolder();
// Back to the default folders.
void SaveArea_ResetState();

// The full path of a name inside the folder, of any length; false (out = "") when the name is refused or
// there is no folder.
bool LoadSave_ResolveSavePath(const char* name, std::string* out);
bool LoadSave_ResolveBundlePath(const char* name, std::string* out);
// The path of an existing file: in the save area, else in the bundle; false (out = "") when neither has it.
bool LoadSave_FindFile(const char* name, std::string* out);
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The whole file in a new block (QD_FREE) with its size; null when refused, missing or unreadable.
uint8_t* LoadSave_ReadSaveFile(const char* name, uint32_t* size);
uint8_t* LoadSave_ReadBundleFile(const char* name, uint32_t* size);
// A whole file read straight into the caller's store, with no second copy: the size of the regular file at
// a resolved path (false when missing, unreadable or of 2 GiB or more), then exactly that many bytes of it
// (false when it has fewer).
bool LoadSave_FileSize(const char* path, size_t* size);
bool LoadSave_ReadFileBytes(const char* path, uint8_t* dest, size_t size);
// Resolves a name for writing and makes its missing folders; false when refused.
bool LoadSave_PrepareSavePath(const char* name, std::string* out);
// Every file the runner writes for a game goes through LoadSave_ReplaceFile (or, written step by step,
// through a StepFile): the bytes go to a new file beside the old one, are flushed to the disk, and the
// new file is renamed over the old one, so that an end of the process at any moment leaves the old file
// or the new one, whole, never a part. A write that fails leaves the old file, removes the new one,
// names the reason on the debug console and gives false.

// Writes the bytes as the whole file at `path` (a plain path), making its missing folders. A symbolic
// link at `path` is written through: the file it names is replaced.
// With ownerOnly the file is readable and writable by its owner alone from its making on (a secret).
bool LoadSave_ReplaceFile(const char* path, const void* data, size_t size, bool ownerOnly = false);
// The same written piece by piece (a download): Begin makes the new file beside the one it replaces (false,
// said on the debug console, when it cannot); Append adds bytes and may be called from another thread
// than the one that began; Finish with keep flushes the new file and renames it over the old one,
// without keep (or after a failed append) removes it. Whole or not at all, as LoadSave_ReplaceFile.
struct ReplaceInProgress {
    OSWriteFile file;
    std::string path;   // as given, for the messages
    std::string where;  // the file replaced, links followed
    std::string made;   // the new file; empty once finished
    std::string error;
    bool failed = false;
};
bool LoadSave_BeginReplace(const char* path, ReplaceInProgress* out, bool ownerOnly = false);
bool LoadSave_AppendReplace(ReplaceInProgress* r, const void* data, size_t size);
bool LoadSave_FinishReplace(ReplaceInProgress* r, bool keep);
// LoadSave_ReplaceFile for a name in the save area; false when the name is refused.
bool LoadSave_WriteSaveFile(const char* name, const void* data, size_t size);

// A file written in whole records appended one per step (an input recording), opened created or
// emptied. Each record reaches the system whole before Append returns, so a process that is ended
// between steps, even by SIGKILL, leaves every step written; Close flushes the file to the disk. A
// record that cannot be written is said once on the debug console and ends the writing.
class StepFile {
public:
    ~StepFile() { Close(); }
    bool Open(const char* path);
    bool IsOpen() const { return m_file.fd >= 0; }
    bool Append(const void* data, size_t size);
    bool Close();
    // The system's reason for the last failure.
    const std::string& Error() const { return m_error; }

private:
    OSWriteFile m_file;
    std::string m_path, m_error;
    bool m_failed = false;
};
// A file read whole by its full path (QD_FREE); null when it cannot be read or exceeds 2 GiB.
uint8_t* LoadSave_ReadFile(const char* path, uint32_t* size);

// Paths outside the save area and the bundle that the user picked in a file dialog (exact entries) or a
// subsystem allowed (prefix entries, every path that begins with them). The read list is consulted for
// the bundle, the write list for the save area. Exact entries compare exactly (another case is another
// file here); prefix entries keep case too. Added on the main thread only.
enum class WhitelistKind { Read, Write };
void Whitelist_Add(WhitelistKind list, const char* path, bool prefix);
bool Whitelist_ContainsPrefix(WhitelistKind list, const char* path);
bool Whitelist_Match(WhitelistKind list, const char* path);
// A folder a script names for temporary saves, whitelisted for writing when it lies inside the save area
// or the system's temporary folder; false (nothing added) otherwise.
bool LoadSave_WhitelistTemporaryFolder(const char* folder);
