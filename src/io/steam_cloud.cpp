// Cloud files and the two-stage workshop publish (share the file and its preview, then publish).
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/console.h"
#include "io/steam.h"
#include "io/steam_builtins.h"
#include "io/steam_internal.h"
#include "runner/save_area.h"
#include "core/fresh_state.h"

namespace {
// State of the one publish that can run at a time. The built-in fills it and the share results
// read it later, so the four texts are kept here as copies: the built-in has long returned when
// the last share answers.
struct PublishState {
    bool inProgress = false;
    // Remembers that one share failed until the other has answered too, so a good second result
    // can't hide a bad first one.
    bool shareFailed = false;
    // Shares still without a result: 1 when there is no preview, 2 when there is one.
    int32_t sharesOutstanding = 0;
    std::string file, preview, title, description;
};
PublishState g_Publish;
// Owned here from init to shutdown and bound again for each publish, unlike the holders of
// Steam_BindOnce, which free themselves.
std::unique_ptr<SteamCallResult<RemoteStoragePublishFileResult_t>> g_PublishHolder;

// Usable only while Steam is started, because the interfaces are cleared to null at shutdown; the
// built-ins therefore test that first.
ISteamRemoteStorage* Storage() { return Steam_Interfaces().remoteStorage; }

// Handler of the second stage. It must return true, since false would make the holder delete
// itself while g_PublishHolder still owns it.
bool OnPublishResult(SteamCallResult<RemoteStoragePublishFileResult_t>&, const RemoteStoragePublishFileResult_t& r,
                     bool ioFailure) {
    if (r.m_eResult == kSteamResultOK && !ioFailure)
        MainConsole()->Output("workshop publish success\n");
    else
        MainConsole()->Output("Error publishing to workshop - error code %d\n", r.m_eResult);
    // Cleared on success and on failure alike, or a failed publish would block the next one.
    g_Publish.inProgress = false;
    return true;  // the module's own holder stays for the next publish
}

// First stage for one of the two files. Both results run the same handler, and the one that brings
// the counter to 0 decides what follows. With a preview the counter starts at 2: the first result
// leaves 1 and just ends, the second leaves 0 and starts the publish.
void SharePartOfPublish(const char* name) {
    Steam_BindOnce<RemoteStorageFileShareResult_t>(
        Storage()->FileShare(name),
        [](SteamCallResult<RemoteStorageFileShareResult_t>&, const RemoteStorageFileShareResult_t& r, bool ioFailure) {
            if (ioFailure) {
                MainConsole()->Output("File share failed: IO Failure\n");
                g_Publish.shareFailed = true;
            } else if (r.m_eResult != kSteamResultOK) {
                MainConsole()->Output("File share failed with error: %d\n", r.m_eResult);
                g_Publish.shareFailed = true;
            } else {
                MainConsole()->Output("File share success\n");
            }
            // A failed share counts down as well, so the last answer is recognised whatever the
            // outcome of the first. Returning false frees this call's own holder.
            if (--g_Publish.sharesOutstanding > 0) return false;
            // With one share failed nothing is published; the state is opened again for a new
            // attempt.
            if (g_Publish.shareFailed) {
                g_Publish.inProgress = false;
                return false;
            }
            const SSteamInterfaces& i = Steam_Interfaces();
            // The texts come from g_Publish because they must outlive the built-in that was given
            // them. The long-lived holder takes the call, and OnPublishResult ends the publish.
            g_PublishHolder->Bind(Storage()->PublishWorkshopFile(g_Publish.file.c_str(), g_Publish.preview.c_str(),
                                                                 i.utils->GetAppID(), g_Publish.title.c_str(),
                                                                 g_Publish.description.c_str(), 0, nullptr, 0));
            return false;
        });
}

// The cloud write: the old cloud copy let go, the bytes written, the file synced on every platform.
bool CloudWrite(const char* name, const void* data, int32_t size) {
    Storage()->FileForget(name);
    // A failed write ends here, before the platforms are set, and the built-in then gives 0.
    if (!Storage()->FileWrite(name, data, size)) return false;
    Storage()->SetSyncPlatforms(name, -1);
    return true;
}

// True means the answer -1 is already in `result`, so the caller must return at once without
// touching Storage().
bool CloudOff(RValue& result) {
    if (Steam_IsInitialised()) return false;
    RValue_SetReal(&result, -1);
    return true;
}

// Reads the first argument only: each call starts a new reader at the front of `args`.
const char* CloudName(int argc, RValue* args) { return BuiltinArgs{args, argc}.TextOrEmpty(); }
}  // namespace

// Run by Steam_StartAPI once the interfaces are there. The holder is made unbound; the end of a
// publish's first stage binds it.
void Steam_RemoteStorage_Init() {
    g_PublishHolder = std::make_unique<SteamCallResult<RemoteStoragePublishFileResult_t>>(OnPublishResult);
    State_MakeFresh(&g_Publish);
}

// Must run before SteamCallResults_FreeAll, which deletes each holder in the live list. The reset
// takes this one off that list; otherwise it would be deleted there and a second time by the
// unique_ptr.
void Steam_RemoteStorage_Shutdown() {
    g_PublishHolder.reset();
    State_MakeFresh(&g_Publish);
}

// The yes-or-no queries here give 1 or 0, and -1 when Steam isn't started, so a script testing for
// true must tell 1 from -1.
QD_BUILTIN(F_steam_is_cloud_enabled_for_app) {
    if (CloudOff(result)) return;
    RValue_SetReal(&result, Storage()->IsCloudEnabledForApp() ? 1 : 0);
}
QD_BUILTIN(F_steam_is_cloud_enabled_for_account) {
    if (CloudOff(result)) return;
    RValue_SetReal(&result, Storage()->IsCloudEnabledForAccount() ? 1 : 0);
}

// A failed quota query gives 0 for both.
QD_BUILTIN(F_steam_get_quota_total) {
    if (CloudOff(result)) return;
    uint64_t total = 0, available = 0;
    // Set back to 0 by hand, so that nothing a failed query may have left in the variable gets
    // out.
    if (!Storage()->GetQuota(&total, &available)) total = 0;
    // A real holds whole numbers exactly up to 2 to the power 53, far above a cloud quota in
    // bytes.
    RValue_SetReal(&result, double(total));
}
QD_BUILTIN(F_steam_get_quota_free) {
    if (CloudOff(result)) return;
    uint64_t total = 0, available = 0;
    if (!Storage()->GetQuota(&total, &available)) available = 0;
    RValue_SetReal(&result, double(available));
}

QD_BUILTIN(F_steam_file_exists) {
    if (CloudOff(result)) return;
    RValue_SetReal(&result, Storage()->FileExists(CloudName(argc, args)) ? 1 : 0);
}
QD_BUILTIN(F_steam_file_persisted) {
    if (CloudOff(result)) return;
    RValue_SetReal(&result, Storage()->FilePersisted(CloudName(argc, args)) ? 1 : 0);
}
QD_BUILTIN(F_steam_file_size) {
    if (CloudOff(result)) return;
    RValue_SetReal(&result, Storage()->GetFileSize(CloudName(argc, args)));
}
QD_BUILTIN(F_steam_file_delete) {
    if (CloudOff(result)) return;
    RValue_SetReal(&result, Storage()->FileDelete(CloudName(argc, args)) ? 1 : 0);
}

QD_BUILTIN(F_steam_file_write) {
    if (CloudOff(result)) return;
    BuiltinArgs a{args, argc};
    const char* name = a.TextOrEmpty();
    const char* text = a.TextOrEmpty();
    const int32_t size = a.Int();
    // Never more bytes than the text holds: a larger size is cut to the text's length.
    const size_t length = strlen(text);
    // The sign is tested before the cast, because -1 as a size_t would be huge and pass for the
    // whole text. For "hello", a size of 10 gives 5, a size of 3 gives 3 and a size of -1 gives 0.
    const int32_t taken = size < 0 ? 0 : int32_t(std::min<size_t>(size_t(size), length));
    RValue_SetReal(&result, CloudWrite(name, text, taken) ? 1 : 0);
}

// Copies a local file to the cloud under a name of its own; the bytes go through memory in one
// block.
QD_BUILTIN(F_steam_file_write_file) {
    if (CloudOff(result)) return;
    BuiltinArgs a{args, argc};
    const char* cloudName = a.TextOrEmpty();
    const char* localName = a.TextOrEmpty();
    std::string path;
    // The save area is asked first, so a saved file hides a bundled one of the same name. `path`
    // is filled by whichever side has the file.
    const bool found = (LoadSave_SaveFileExists(localName) && LoadSave_ResolveSavePath(localName, &path)) ||
                       (LoadSave_BundleFileExists(localName) && LoadSave_ResolveBundlePath(localName, &path));
    if (!found) {
        MainConsole()->Output("Failed to find local file %s\n", localName);
        return RValue_SetReal(&result, 0);
    }
    size_t size = 0;
    std::vector<uint8_t> block;
    // The order matters: the size is read, then limited, then the block is grown, and only then
    // are the bytes read into it. The limit keeps size + 1 and the later cast to int32_t within
    // range.
    if (!LoadSave_FileSize(path.c_str(), &size) || size > size_t(INT32_MAX) - 1 ||
        (block.resize(size + 1), !LoadSave_ReadFileBytes(path.c_str(), block.data(), size))) {
        MainConsole()->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return RValue_SetReal(&result, 0);
    }
    // The extra zero byte closes the block but isn't counted in the size handed to CloudWrite.
    block[size] = 0;
    RValue_SetReal(&result, CloudWrite(cloudName, block.data(), int32_t(size)) ? 1 : 0);
}

// Gives a string in every case: failures give the empty string, not -1 or 0.
QD_BUILTIN(F_steam_file_read) {
    if (!Steam_IsInitialised()) return RValue_SetString(&result, "");
    const char* name = CloudName(argc, args);
    if (!Storage()->FileExists(name)) {
        MainConsole()->Output("File read failed: file does not exist\n");
        return RValue_SetString(&result, "");
    }
    const int32_t size = Storage()->GetFileSize(name);
    if (size <= 0) return RValue_SetString(&result, "");
    std::vector<char> block(size_t(size) + 1, 0);
    // A read that returns fewer bytes than the file's size counts as failed; no partial text is
    // given.
    if (Storage()->FileRead(name, block.data(), size) != size) return RValue_SetString(&result, "");
    block[size_t(size)] = 0;
    // The text is passed without a length, so it ends at the first zero byte: a file holding "ab",
    // a zero and "cd" reads as "ab".
    RValue_SetString(&result, block.data());
}

// Gives 1 once the request is made, not once the file is shared. The later result reaches the
// console only.
QD_BUILTIN(F_steam_file_share) {
    if (CloudOff(result)) return;
    const char* name = CloudName(argc, args);
    if (!Steam_Interfaces().user->BLoggedOn()) {
        MainConsole()->Output("File share failed: must be logged on\n");
        return RValue_SetReal(&result, 0);
    }
    if (!Storage()->FileExists(name)) {
        MainConsole()->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return RValue_SetReal(&result, 0);
    }
    MainConsole()->Output("Uploading %s to cloud...\n", name);
    Steam_BindOnce<RemoteStorageFileShareResult_t>(
        Storage()->FileShare(name),
        [](SteamCallResult<RemoteStorageFileShareResult_t>&, const RemoteStorageFileShareResult_t& r, bool ioFailure) {
            if (ioFailure)
                MainConsole()->Output("File share failed : IO Failure\n");
            else if (r.m_eResult != kSteamResultOK)
                MainConsole()->Output("File share failed with error: %d\n", r.m_eResult);
            else
                MainConsole()->Output("File share success\n");
            return false;
        });
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_steam_publish_workshop_file) {
    if (CloudOff(result)) return;
    BuiltinArgs a{args, argc};
    // The arguments are copied into strings first, then moved on into g_Publish only when the
    // checks below have passed, so a refused call leaves a running publish untouched.
    const std::string file = a.TextOrEmpty();
    const std::string preview = a.TextOrEmpty();
    const std::string title = a.TextOrEmpty();
    const std::string description = a.TextOrEmpty();
    if (g_Publish.inProgress) {
        MainConsole()->Output("Workshop publish already in progress...\n");
        return RValue_SetReal(&result, 0);
    }
    // Both files must already be in the cloud, as sharing works on cloud names. The addresses are
    // compared, not the texts, so that only an empty preview is skipped; an empty file name is
    // still checked.
    for (const std::string* n : {&file, &preview}) {
        if (n == &preview && preview.empty()) continue;
        if (!Storage()->FileExists(n->c_str())) {
            MainConsole()->Output("Write file \"%s\" to remote storage first\n", n->c_str());
            return RValue_SetReal(&result, 0);
        }
    }
    if (!Steam_Interfaces().user->BLoggedOn()) {
        MainConsole()->Output("Workshop publish error - user must be logged on\n");
        return RValue_SetReal(&result, 0);
    }
    MainConsole()->Output("workshop publish - uploading to cloud...\n");
    g_Publish.inProgress = true;
    g_Publish.shareFailed = false;
    // The full count is set before the first share is asked for, so the first result can't take
    // the counter to 0 while the second share is still to come.
    g_Publish.sharesOutstanding = preview.empty() ? 1 : 2;
    g_Publish.file = file;
    g_Publish.preview = preview;
    g_Publish.title = title;
    g_Publish.description = description;
    SharePartOfPublish(file.c_str());
    if (!preview.empty()) SharePartOfPublish(preview.c_str());
    // 1 says the uploads were asked for; how the publish ends is told on the console.
    RValue_SetReal(&result, 1);
}
