// The platform family's handlers and its three tables, in registration order. Most rows answer fixed
// values on this platform (the services they stand for do not exist here); the rows that do work read
// the OS, the clipboard, the save area and the input and display state.
#include "families/platform_register.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/timing.h"
#include "core/value.h"
#include "draw/fn_graphic.h"
#include "draw/fn_gui_display.h"
#include "draw/room_views.h"
#include "draw/window_ops.h"
#include "families/array_literal.h"
#include "gfx/vertex_buffers.h"
#include "gfx/view_mapping.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "io/digest.h"
#include "lib/ds_builtins.h"
#include "platform/os/os_env.h"
#include "platform/os/os_process.h"
#include "platform/window/platform_window.h"
#include "runner/async_queue.h"
#include "runner/command_line.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"
#include "world/builtins.h"

namespace platform_family {
// Read by the two post handlers and by F_PlatAchievementAvailable. QuendarFunctions_Register sets
// it back to false, so a value set before registration does not last.
bool g_achievementsAvailable = false;

// Makes a value of string kind with no string behind it. This differs from the empty string of
// F_PlatEmptyText: the kind says text, but pRefString is null, so code that reads such a value
// must allow for the null pointer.
void SetNoText(RValue& result) {
    // The old value has to be let go before its kind and pointer are overwritten; afterwards
    // nothing would know what it held.
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_STRING;
    result.pRefString = nullptr;
}

// The index is compared with argc first, so an absent argument counts as not a string and args is
// not read past its end. The mask drops the bits of kind that do not belong to the type itself.
bool IsString(const RValue* args, int argc, int i) {
    return i < argc && (args[i].kind & KIND_MASK) == VALUE_STRING;
}
// The number test of the checked calls. A value of another kind fails even if it could be
// converted, so a text such as "5" is not taken for a number.
bool IsReal(const RValue* args, int argc, int i) { return i < argc && (args[i].kind & KIND_MASK) == VALUE_REAL; }

// Reads the arguments named by the signature in order ('n' a number, 't' a text, 'f' a flag) and drops
// their values: the stubs of services this platform lacks still check what they are given.
void ReadArgs(const RValue* args, int argc, const char* signature) {
    // The reader is a cursor: each read moves on to the next argument, which is why the letters
    // must stand in argument order. For "tnn" it reads a text at index 0 and numbers at 1 and 2.
    BuiltinArgs a{args, argc};
    for (const char* s = signature; *s; ++s) {
        // A letter other than 'n' or 't' falls through to the flag read, so a mistyped signature
        // is not noticed here.
        if (*s == 'n') a.Real();
        else if (*s == 't') a.Text();
        else a.Bool();
    }
}

// An advertising slot is 0 to 4.
void SlotCheck(const RValue* args, int argc, int index) {
    // At places the cursor on the wanted argument and Has tells whether the call supplied it. The
    // later Int then reads from that same place, so the two steps belong together.
    BuiltinArgs a{args, argc};
    if (!a.At(index).Has()) {
        Error_Report("Illegal advertising slot number", false);
        return;
    }
    const int32_t slot = a.Int();
    // Slots 0 and 4 pass, -1 and 5 are reported. The function returns nothing, so a caller goes on
    // after a bad slot; F_PlatAdsDisplaySize still sets its answer of 0.
    if (slot < 0 || slot > 4) Error_Report("Illegal advertising slot number", false);
}

// Compares the first six characters without regard to case. "FILE:/a" matches, while "file:a"
// fails at the sixth character, where the slash is expected.
bool BeginsFileScheme(const std::string& text) {
    static const char kScheme[] = "file:/";
    // Without this test the loop could index past the end of a shorter text.
    if (text.size() < 6) return false;
    for (size_t i = 0; i < 6; ++i) {
        char c = text[i];
        // Lowers ASCII capitals by hand, so the result does not depend on the locale: 'F' is 70
        // and becomes 102, which is 'f'. Other characters are compared as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != kScheme[i]) return false;
    }
    return true;
}

// Prints the line and nothing more. A handler that owes the script an answer has to set its result
// itself.
void WinphoneMessage() { DebugConsole()->Output("Windows Phone functionality not supported on this platform\n"); }

// Reads a whole file into memory, hashes it in one step and answers the digest as hexadecimal
// text. The Digest type has to offer Update and HexDigest, as Md5 and Sha1 do.
template <typename Digest>
void DigestFile(RValue& result, const char* name) {
    Digest d;
    uint32_t size = 0;
    uint8_t* data = nullptr;
    // The save area is asked before the bundle, so a file the game has saved hides a bundled one
    // of the same name. A null name skips both lookups and leaves data null.
    if (name && LoadSave_SaveFileExists(name)) data = LoadSave_ReadSaveFile(name, &size);
    else if (name && LoadSave_BundleFileExists(name)) data = LoadSave_ReadBundleFile(name, &size);
    // One test covers a null name, a file found in neither place and a read that gave no buffer.
    // The script then gets a string value without text, which it can tell from a digest.
    if (!data) {
        SetNoText(result);
        return;
    }
    d.Update(data, size);
    // The buffer from the loader belongs to this function, and the digest has taken in the bytes
    // by now. The early return above has no buffer to free.
    QD_FREE(data);
    // The temporary string lives until the end of the whole statement, so the pointer from c_str
    // stays valid for the duration of the call.
    RValue_SetString(&result, d.HexDigest().c_str());
}

// The in-memory counterpart of DigestFile. The size is in bytes and is given by the caller, so
// zero bytes inside the data are hashed like others. The hexadecimal text has 32 characters for
// MD5 and 40 for SHA-1.
template <typename Digest>
std::string DigestBytes(const void* data, size_t size) {
    Digest d;
    d.Update(static_cast<const uint8_t*>(data), size);
    return d.HexDigest();
}

// Names which of the three input queries a check is about, so that DeviceButton can hold the rules
// for button numbers once for all three built-ins.
enum class ButtonState { Down, Pressed, Released };

// Maps the state to its input query. It does no range checks: DeviceButton has already refused
// devices out of range and passes buttons 1 to 3.
bool ButtonIs(ButtonState state, int button, int device) {
    switch (state) {
    case ButtonState::Down: return IO_MouseButtonDown(button, device);
    case ButtonState::Pressed: return IO_MouseButtonPressed(button, device);
    case ButtonState::Released: return IO_MouseButtonReleased(button, device);
    }
    // Each named state returns inside the switch, so this line answers for a value outside the
    // enumeration and gives the function a result on every path.
    return false;
}

// Device-aware button checks: 1-3 the button, 0 none of them, -1 any; devices 0-9.
double DeviceButton(BuiltinArgs a, ButtonState state) {
    // The device is the first argument and the button the second. The initialisers in one
    // declaration run from left to right, so swapping the two names would swap the arguments.
    const int device = a.Int(), button = a.Int();
    // A device out of range answers 0 before the button is looked at, so even "no button" (0) is
    // not true for it.
    if (device < 0 || device >= kIODeviceCount) return 0.0;
    if (button >= 1 && button <= 3) return ButtonIs(state, button, device) ? 1.0 : 0.0;
    if (button == 0 || button == -1) {
        // The three buttons are joined once and read two ways. With just button 2 down, any is
        // true, so -1 answers 1 and 0 answers 0; with none down it is the reverse.
        const bool any = ButtonIs(state, 1, device) || ButtonIs(state, 2, device) || ButtonIs(state, 3, device);
        return (button == 0 ? !any : any) ? 1.0 : 0.0;
    }
    // Other button numbers, such as 4 or -2, are no error and answer 0.
    return 0.0;
}
}  // namespace platform_family

using namespace platform_family;

// ---- line 1: virtual keys ----
QD_BUILTIN(F_PlatVirtualKeyAdd) {
    BuiltinArgs a{args, argc};
    // The values are read into named variables first because declarators are evaluated from left
    // to right. Written straight into the call below, the reads could run in any order and mix up
    // the arguments.
    const int x = a.Int(), y = a.Int(), w = a.Int(), h = a.Int(), key = a.Int();
    // The script gets the value of IO_AddVirtualKey as it is.
    RValue_SetReal(&result, IO_AddVirtualKey(x, y, w, h, key));
}
// The delete, show and hide handlers each pass one whole number on to the input state and leave
// the result as it came.
QD_BUILTIN(F_PlatVirtualKeyDelete) { IO_VirtualKeyDelete(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_PlatVirtualKeyShow) { IO_VirtualKeyShow(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_PlatVirtualKeyHide) { IO_VirtualKeyHide(BuiltinArgs{args, argc}.Int()); }

// ---- stubs by answer ----
QD_BUILTIN(F_PlatNothing) {}
// The handlers of this group are each shared by many rows of the tables below. Changing an answer
// here changes it for each row that names the handler, so a different answer for one row needs a
// handler of its own.
QD_BUILTIN(F_PlatZero) { RValue_SetReal(&result, 0); }
QD_BUILTIN(F_PlatMinusOne) { RValue_SetReal(&result, -1); }
QD_BUILTIN(F_PlatOne) { RValue_SetReal(&result, 1); }
// A real string of length 0, for rows whose callers expect text they can use directly.
QD_BUILTIN(F_PlatEmptyText) { RValue_SetString(&result, ""); }
// A string value without a string, as SetNoText makes it; extension_stubfunc_string answers this
// way.
QD_BUILTIN(F_PlatNoText) { SetNoText(result); }
// Gives the same answer as F_PlatMinusOne but serves the whole kUnsupportedPlatformFunctions
// table, which AddStubRows registers with this one handler. It reads no arguments, so the
// differing counts in that table don't matter to it.
QD_BUILTIN(F_UnsupportedPlatformStub) { RValue_SetReal(&result, -1); }
// The one handler behind each row of kWin8Functions. It prints its line at every call and does not
// look at the arguments.
QD_BUILTIN(F_Win8Stub) {
    DebugConsole()->Output("Windows8 functionality not supported\n");
    RValue_SetReal(&result, 0);
}

// Defines a handler that reads its arguments and leaves the result as it came, for built-ins
// without an answer.
#define PLAT_READ_STUB(name, signature) \
    QD_BUILTIN(name) { ReadArgs(args, argc, signature); }
// As above, but with 0 as the answer. The result is set after the arguments have been read.
#define PLAT_ZERO_STUB(name, signature) \
    QD_BUILTIN(name) {                   \
        ReadArgs(args, argc, signature); \
        RValue_SetReal(&result, 0);      \
    }
// The letters at the end of each name repeat its signature, and T7 stands for seven texts. Name
// and signature are written separately, so they have to be kept in step by hand.
PLAT_READ_STUB(F_PlatReadNT, "nt")
PLAT_READ_STUB(F_PlatReadT, "t")
PLAT_READ_STUB(F_PlatReadNNN, "nnn")
PLAT_READ_STUB(F_PlatReadTT, "tt")
PLAT_READ_STUB(F_PlatReadTTT, "ttt")
PLAT_READ_STUB(F_PlatReadNN, "nn")
PLAT_READ_STUB(F_PlatReadTTTT, "tttt")
PLAT_READ_STUB(F_PlatReadF, "f")
PLAT_ZERO_STUB(F_PlatZeroTNNN, "tnnn")
PLAT_ZERO_STUB(F_PlatZeroTTNNT, "ttnnt")
PLAT_ZERO_STUB(F_PlatZeroT, "t")
PLAT_ZERO_STUB(F_PlatZeroNN, "nn")
PLAT_ZERO_STUB(F_PlatZeroTTNN, "ttnn")
PLAT_ZERO_STUB(F_PlatZeroTNN, "tnn")
PLAT_ZERO_STUB(F_PlatZeroT7, "ttttttt")
PLAT_ZERO_STUB(F_PlatZeroTTTTN, "ttttn")
PLAT_ZERO_STUB(F_PlatZeroN, "n")
#undef PLAT_READ_STUB
#undef PLAT_ZERO_STUB

QD_BUILTIN(F_PlatMapLeaderboard) { ReadArgs(args, argc, argc == 3 ? "ttn" : "tt"); }

// ---- line 2: achievements ----
namespace platform_family {
// Exactly a name (a string) and a number (a real), else the report; true when the call may go on.
bool AchievementArgs(const RValue* args, int argc) {
    // The count is tested before the kinds, so a call with one argument gets the count message and
    // not the type message.
    if (argc != 2) {
        Error_Report("Illegal argument count", false);
        return false;
    }
    // Both kinds have to be right: ("level", 5) passes, while ("level", "5") and (5, 5) are
    // reported.
    if (!IsString(args, argc, 0) || !IsReal(args, argc, 1)) {
        Error_Report("Illegal argument type", false);
        return false;
    }
    return true;
}
}  // namespace platform_family

// Without an achievement service on this platform, a checked post has nowhere to go.
QD_BUILTIN(F_PlatAchievementPost) {
    // Set before the checks, so a refused call answers 0 as well.
    RValue_SetReal(&result, 0);
    // The argument check stands on the left of the && so that it runs, with its reports, even
    // while the flag is false. With the operands swapped, bad arguments would pass without a
    // report whenever achievements are unavailable.
    if (AchievementArgs(args, argc) && g_achievementsAvailable) BuiltinArgs{args, argc}.At(1).Float();
}
QD_BUILTIN(F_PlatAchievementPostScore) {
    RValue_SetReal(&result, 0);
    // Same order as in F_PlatAchievementPost, but the second argument is read as a whole number.
    if (AchievementArgs(args, argc) && g_achievementsAvailable) BuiltinArgs{args, argc}.At(1).Int();
}
// Shows scripts the flag as 1 or 0.
QD_BUILTIN(F_PlatAchievementAvailable) { RValue_SetReal(&result, g_achievementsAvailable ? 1 : 0); }
QD_BUILTIN(F_PlatAchievementEvent) {
    // The text is read for the sake of its check and then dropped; the line printed next does not
    // contain it.
    ReadArgs(args, argc, "t");
    MainConsole()->Output("Calling F_Quendar_AchievementEvent\n");
    RValue_SetReal(&result, 0);
}

// ---- line 3: cloud ----
namespace platform_family {
// The common start of the two cloud saves. It sets the answer to 0 before testing anything, so a
// caller that stops on false has already answered.
bool CloudArgs(RValue& result, const RValue* args, int argc) {
    RValue_SetReal(&result, 0);
    if (argc != 2) {
        Error_Report("Illegal argument count", false);
        return false;
    }
    if (!IsString(args, argc, 0) && !IsString(args, argc, 1)) {
        Error_Report("Illegal argument type", false);
        return false;
    }
    return true;
}
}  // namespace platform_family

// The platform's cloud service does nothing here: the answer is the id its request would carry.
QD_BUILTIN(F_PlatCloudFileSave) {
    if (!CloudArgs(result, args, argc)) return;
    // TextOrEmpty is used so that the name can go to the file lookups and into the %s below
    // without a null check.
    const char* name = BuiltinArgs{args, argc}.TextOrEmpty();
    uint32_t size = 0;
    uint8_t* data = nullptr;
    // Same order of places as in DigestFile: the save area first, then the bundle.
    if (LoadSave_SaveFileExists(name)) data = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name)) data = LoadSave_ReadBundleFile(name, &size);
    // Reached with null data when the file is in neither place or could not be read. The return
    // keeps the 0 that CloudArgs has set, so the script gets no request id.
    if (!data) {
        DebugConsole()->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    // The contents are not used: reading them shows that the file can be opened, and the buffer is
    // then given back at once.
    QD_FREE(data);
    // The id is asked for after the read has succeeded, so a failed save takes none from the
    // queue.
    RValue_SetReal(&result, AsyncQueue_NextId());
}
QD_BUILTIN(F_PlatCloudStringSave) {
    // The text itself is not read. A call that passes the argument check gets an id, a refused one
    // keeps 0.
    if (CloudArgs(result, args, argc)) RValue_SetReal(&result, AsyncQueue_NextId());
}
// Has no arguments to check, so each call answers with an id.
QD_BUILTIN(F_PlatCloudSynchronise) { RValue_SetReal(&result, AsyncQueue_NextId()); }

// ---- line 4: addresses ----
QD_BUILTIN(F_PlatUrlOpen) {
    // 0 is the answer of each path but one: the launch step at the end changes it to 1 when it
    // fails. The reports for count, type and address leave it at 0.
    RValue_SetReal(&result, 0);
    // The handler stands behind the plain, _ext and _full names, which declare 1, 2 and 3
    // arguments. The address is the first one, and the others are not read.
    if (argc < 1 || argc > 3) {
        Error_Report("Illegal argument count", false);
        return;
    }
    if (!IsString(args, argc, 0)) {
        Error_Report("Illegal argument type", false);
        return;
    }
    const std::string text = BuiltinArgs{args, argc}.TextOrEmpty();
    // Begins as the script's own text and is replaced below when that text names a file of the
    // game whose path can be resolved.
    std::string address = text;
    const size_t colon = text.find(':');
    // No colon means no protocol, and a colon at index 1 means a drive letter. "readme.txt" and
    // "c:/readme.txt" are therefore treated as file names, while "mailto:" has its colon at index
    // 6 and goes on as an address.
    if (colon == std::string::npos || colon == 1) {
        std::string path;
        // A saved file is preferred to a bundled one of the same name. A name found in neither
        // place is taken for an address without its protocol and is reported as such.
        if (LoadSave_SaveFileExists(text.c_str())) LoadSave_ResolveSavePath(text.c_str(), &path);
        else if (LoadSave_BundleFileExists(text.c_str())) LoadSave_ResolveBundlePath(text.c_str(), &path);
        else {
            Error_Report("Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                         "saved or included file.",
                         false);
            return;
        }
        // The resolved path is absolute, so "file:" and it make the "file:/" address of the file.
        if (!path.empty()) address = "file:" + path;
    } else if (BeginsFileScheme(text)) {
        // A script may not write a file address itself. The one way to open a file is the branch
        // above, where the name has to be found in the save area or the bundle first.
        Error_Report("file URI protocol not support.", false);
        return;
    }
    // The rewriting comes before the permission test, so the test sees the very text that will be
    // handed to the opener. Testing the address first would leave the effect of the rewriting
    // unchecked.
    const std::string target = Platform_RewriteUrl(address);
    // Only web and mail addresses and files of the game go to the desktop's opener, as one argument.
    if (!Platform_UrlAllowed(target) || !Shell_Execute(target.c_str())) {
        // Both a target that is not allowed and an opener that does not start arrive here, so the
        // script can't tell the two apart: each gives this line, the report and the answer 1.
        DebugConsole()->Output("OpenURL: the desktop's opener was not started.\n");
        Error_Report("Could not launch openUrl", false);
        RValue_SetReal(&result, 1);
    }
}
// The answer is the same for each call, and the declared argument is not read.
QD_BUILTIN(F_PlatUrlGetDomain) { RValue_SetString(&result, "localhost"); }

// ---- line 5: advertising and ratings ----
QD_BUILTIN(F_PlatAdsDisable) { SlotCheck(args, argc, 0); }
// Serves both the width and the height row, since an advertisement that does not exist has the
// size 0 either way. A bad slot is reported but still answered.
QD_BUILTIN(F_PlatAdsDisplaySize) {
    SlotCheck(args, argc, 0);
    RValue_SetReal(&result, 0);
}
// The slot is the third argument of this call, hence index 2; the two before it are not read.
QD_BUILTIN(F_PlatAdsMove) { SlotCheck(args, argc, 2); }

// ---- line 6: OS and machine queries ----
QD_BUILTIN(F_PlatGetTimer) { RValue_SetReal(&result, static_cast<double>(Timing_Time())); }
QD_BUILTIN(F_PlatGetConfig) {
    // The name may be null in the header, and the empty string then stands in for it.
    const char* name = Runner_GeneralHeader().configName;
    RValue_SetString(&result, name ? name : "");
}
QD_BUILTIN(F_PlatGetLanguage) { RValue_SetString(&result, Platform_GetLanguageCode().c_str()); }
QD_BUILTIN(F_PlatGetRegion) { RValue_SetString(&result, Platform_GetRegionCode().c_str()); }

namespace platform_family {
// The machine's identity for a game: a SHA-1 of the machine id and the game's name, so the raw id never
// reaches a script; "NOT SUPPORTED" when the machine has no id.
std::string MachineUdid() {
    std::string id;
    // The machine id is written into the string, and the text "NOT SUPPORTED" in it marks a
    // machine without one.
    Platform_GetMachineGuid(&id);
    // The marker has to be returned before the hashing; hashed, it would look like a proper
    // identity.
    if (id == "NOT SUPPORTED") return id;
    const char* game = Runner_GeneralHeader().gameName;
    // The line break keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would
    // give the same key. The same machine gives a different result for each game name, and a null
    // name counts as empty.
    const std::string keyed = id + "\n" + (game ? game : "");
    std::string udid = DigestBytes<Sha1>(keyed.data(), keyed.size());
    // A SHA-1 in hexadecimal has 40 characters, so this limit leaves it whole.
    if (udid.size() > 2047) udid.resize(2047);
    return udid;
}
}  // namespace platform_family

// The adapter keys have no source here before a device reports them: empty and 0, as before a device.
QD_BUILTIN(F_PlatGetInfo) {
    // The handle is kept twice: as the real number that is answered to the script, and as the
    // integer index that the map calls take.
    const double map = DsMap_CreateLocked();
    const int32_t index = static_cast<int32_t>(map);
    DsMap_AddStringLocked(index, "video_adapter_description", "");
    static const char* const kNumbers[] = {
        "video_adapter_vendorid", "video_adapter_deviceid", "video_adapter_subsysid", "video_adapter_revision",
        "video_adapter_dedicatedvideomemory", "video_adapter_dedicatedsystemmemory",
        "video_adapter_sharedsystemmemory", "video_d3d11_device", "video_d3d11_context"};
    // The nine number keys are all entered with 0, so a script finds each key in the map and need
    // not test for it.
    for (const char* key : kNumbers) DsMap_AddRealLocked(index, key, 0);
    DsMap_AddStringLocked(index, "udid", MachineUdid().c_str());
    // Each call makes a new map and hands its handle over. Nothing here destroys it, so that is up
    // to the script.
    RValue_SetReal(&result, map);
}
QD_BUILTIN(F_PlatNetworkConnected) { RValue_SetReal(&result, OS_IsNetworkConnected() ? 1 : 0); }

// ---- line 7: display ----
QD_BUILTIN(F_PlatDpiX) {
    // 96 is the starting value for both directions and remains the answer if the call leaves the
    // variables as they are.
    float x = 96, y = 96;
    PlatformWindow_GetDpi(&x, &y);
    RValue_SetReal(&result, x);
}
QD_BUILTIN(F_PlatDpiY) {
    float x = 96, y = 96;
    // The window gives both values in one call, so the horizontal one is fetched too and dropped.
    PlatformWindow_GetDpi(&x, &y);
    RValue_SetReal(&result, y);
}

// ---- line 9: device mice ----
QD_BUILTIN(F_PlatMouseCheck) { RValue_SetReal(&result, DeviceButton(BuiltinArgs{args, argc}, ButtonState::Down)); }
// The pressed and released checks follow the same rules for device and button as the down check;
// the state passed on is the whole difference.
QD_BUILTIN(F_PlatMouseCheckPressed) { RValue_SetReal(&result, DeviceButton(BuiltinArgs{args, argc}, ButtonState::Pressed)); }
QD_BUILTIN(F_PlatMouseCheckReleased) { RValue_SetReal(&result, DeviceButton(BuiltinArgs{args, argc}, ButtonState::Released)); }
QD_BUILTIN(F_PlatMouseX) {
    int32_t x = 0, y = 0;
    // The conversion yields both coordinates together, and this handler answers x and drops y. The
    // zeros remain if the call writes nothing.
    GR_Window_DeviceMouseToRoom(BuiltinArgs{args, argc}.Int(), &x, &y);
    RValue_SetReal(&result, x);
}
QD_BUILTIN(F_PlatMouseY) {
    int32_t x = 0, y = 0;
    // The same conversion as for x, with y answered. A script that reads both runs it twice.
    GR_Window_DeviceMouseToRoom(BuiltinArgs{args, argc}.Int(), &x, &y);
    RValue_SetReal(&result, y);
}
QD_BUILTIN(F_PlatMouseRawX) {
    const int device = BuiltinArgs{args, argc}.Int();
    // The range test keeps a bad device number away from the input state and answers 0 for it.
    // That is also a possible coordinate, so a script can't recognise the error by the value.
    RValue_SetReal(&result, device >= 0 && device < kIODeviceCount ? IO_GetDeviceWindowX(device) : 0);
}
QD_BUILTIN(F_PlatMouseRawY) {
    const int device = BuiltinArgs{args, argc}.Int();
    // The same range rule as for the raw x.
    RValue_SetReal(&result, device >= 0 && device < kIODeviceCount ? IO_GetDeviceWindowY(device) : 0);
}
QD_BUILTIN(F_PlatMouseXToGui) {
    const int device = BuiltinArgs{args, argc}.Int();
    // Unlike the raw coordinates, a device out of range sets no answer at all here: the result
    // stays as it came.
    if (device < 0 || device >= kIODeviceCount) return;
    float gx = 0, gy = 0;
    // Both window coordinates go in even though one comes back to the script, because the
    // conversion works on a point.
    GUI_WindowToGUI(static_cast<float>(IO_GetDeviceWindowX(device)), static_cast<float>(IO_GetDeviceWindowY(device)),
                    &gx, &gy);
    // Rounds down and not towards zero: -0.5 becomes -1, where a cast would give 0. Positions left
    // of the GUI origin thus stay negative.
    RValue_SetReal(&result, std::floor(gx));
}
QD_BUILTIN(F_PlatMouseYToGui) {
    const int device = BuiltinArgs{args, argc}.Int();
    // Same rule as for x: no answer for a device out of range.
    if (device < 0 || device >= kIODeviceCount) return;
    float gx = 0, gy = 0;
    GUI_WindowToGUI(static_cast<float>(IO_GetDeviceWindowX(device)), static_cast<float>(IO_GetDeviceWindowY(device)),
                    &gx, &gy);
    // Rounded down like x, so both coordinates of a point follow one rule on either side of the
    // origin.
    RValue_SetReal(&result, std::floor(gy));
}

// ---- line 10: social ----
QD_BUILTIN(F_PlatFacebookStatus) { RValue_SetString(&result, "IDLE"); }

// ---- line 11: pause and focus ----
QD_BUILTIN(F_PlatIsPaused) { RValue_SetReal(&result, Platform_IsPaused() ? 1 : 0); }
QD_BUILTIN(F_PlatWindowHasFocus) { RValue_SetReal(&result, PlatformWindow_HasFocus() ? 1 : 0); }

// ---- line 12: Base64 and digests ----
QD_BUILTIN(F_PlatBase64Encode) {
    const char* text = BuiltinArgs{args, argc}.TextOrEmpty();
    // The length is counted up to the terminating zero, so the text's bytes are encoded without
    // the terminator.
    RValue_SetString(&result, Platform_Base64Encode(text, std::char_traits<char>::length(text)).c_str());
}
QD_BUILTIN(F_PlatBase64Decode) {
    // The decoded data is handed on as a C string, so what the script receives ends at the first
    // zero byte in it.
    RValue_SetString(&result, Platform_Base64Decode(BuiltinArgs{args, argc}.TextOrEmpty()).c_str());
}
QD_BUILTIN(F_PlatMd5Utf8) {
    const char* text = BuiltinArgs{args, argc}.TextOrEmpty();
    // Hashes the bytes of the text as they are stored, without the terminating zero.
    RValue_SetString(&result, DigestBytes<Md5>(text, std::char_traits<char>::length(text)).c_str());
}
QD_BUILTIN(F_PlatMd5Unicode) {
    // Converts the text to UTF-16 before hashing. The letter A is one byte in UTF-8 but a two-byte
    // unit here, so the two MD5 built-ins give different digests for the same text.
    const std::vector<uint8_t> units = Platform_Utf16Bytes(BuiltinArgs{args, argc}.TextOrEmpty());
    // The vector holds bytes and not 16-bit units, so its size is already the byte count that
    // DigestBytes wants.
    RValue_SetString(&result, DigestBytes<Md5>(units.data(), units.size()).c_str());
}
QD_BUILTIN(F_PlatSha1Utf8) {
    const char* text = BuiltinArgs{args, argc}.TextOrEmpty();
    // Counterpart of F_PlatMd5Utf8 with the other digest: the stored bytes, terminator left out.
    RValue_SetString(&result, DigestBytes<Sha1>(text, std::char_traits<char>::length(text)).c_str());
}
QD_BUILTIN(F_PlatSha1Unicode) {
    // The same UTF-16 conversion as for MD5, so both digests of a text are taken over the same
    // bytes.
    const std::vector<uint8_t> units = Platform_Utf16Bytes(BuiltinArgs{args, argc}.TextOrEmpty());
    RValue_SetString(&result, DigestBytes<Sha1>(units.data(), units.size()).c_str());
}
// Text is used and not TextOrEmpty because DigestFile handles a null name itself and answers it
// with a value without text.
QD_BUILTIN(F_PlatMd5File) { DigestFile<Md5>(result, BuiltinArgs{args, argc}.Text()); }
QD_BUILTIN(F_PlatSha1File) { DigestFile<Sha1>(result, BuiltinArgs{args, argc}.Text()); }

// ---- line 13: power, orientation, analytics ----
QD_BUILTIN(F_PlatAnalyticsEventExt) {
    // The first argument stands before the pairs. With argc 5 there are 2 pairs, at indices 1-2
    // and 3-4; with argc 4 there is 1, and the odd last argument is not looked at. With argc 0 the
    // division of -1 by 2 gives 0, so the loop does not run.
    const int pairs = (argc - 1) / 2;
    for (int p = 0; p < pairs; ++p) {
        // In each pair the string comes first and the number second. For p = 1 the indices are 3
        // and 4.
        if (!IsString(args, argc, 1 + 2 * p) || !IsReal(args, argc, 2 + 2 * p)) {
            // The first bad pair ends the check, so one call shows at most one message however
            // many pairs are wrong.
            Error_Show("malformed analytics parameter must be string, number pair", false);
            return;
        }
    }
}

// ---- line 14: Windows Phone tiles ----
QD_BUILTIN(F_PlatWinphoneMessage) { WinphoneMessage(); }
// The same message as F_PlatWinphoneMessage, but with an answer of 0.
QD_BUILTIN(F_PlatWinphoneWideContent) {
    WinphoneMessage();
    RValue_SetReal(&result, 0);
}
// Each tile handler takes exactly one string. A right call prints the general message, a wrong one
// its own usage line, and both answer 0. The usage must be a string literal, because the compiler
// joins it with the text around it.
#define PLAT_WINPHONE(name, usage)                                                \
    QD_BUILTIN(name) {                                                            \
        if (argc == 1 && IsString(args, argc, 0)) WinphoneMessage();              \
        else DebugConsole()->Output("incorrect arguments to " usage "\n");        \
        RValue_SetReal(&result, 0);                                               \
    }
// The second argument is the call as a script would write it, and it appears in the console when
// the arguments are wrong.
PLAT_WINPHONE(F_PlatTileTitle, "winphone_tile_title( title )")
PLAT_WINPHONE(F_PlatTileBackTitle, "winphone_tile_back_title( title )")
PLAT_WINPHONE(F_PlatTileBackContent, "winphone_tile_back_content( content )")
PLAT_WINPHONE(F_PlatTileBackContentWide, "winphone_tile_back_content_wide( content )")
PLAT_WINPHONE(F_PlatTileFrontImage, "winphone_tile_front_image( filename )")
PLAT_WINPHONE(F_PlatTileFrontImageSmall, "winphone_tile_front_image_small( filename )")
PLAT_WINPHONE(F_PlatTileFrontImageWide, "winphone_tile_front_image_wide( filename )")
PLAT_WINPHONE(F_PlatTileBackImage, "winphone_tile_back_image( filename )")
PLAT_WINPHONE(F_PlatTileBackImageWide, "winphone_tile_back_image_wide( filename )")
PLAT_WINPHONE(F_PlatTileIconImage, "winphone_tile_icon_image( filename )")
PLAT_WINPHONE(F_PlatTileSmallIconImage, "winphone_tile_small_icon_image( filename )")
PLAT_WINPHONE(F_PlatTileSmallBackgroundImage, "winphone_tile_small_background_image( filename )")
#undef PLAT_WINPHONE
QD_BUILTIN(F_PlatTileCycleImages) {
    RValue_SetReal(&result, 0);
    // Takes one to nine arguments, as the usage line says. The kind is tested for the first one;
    // the rest are not looked at.
    if (argc >= 1 && argc <= 9 && IsString(args, argc, 0)) {
        WinphoneMessage();
        return;
    }
    // A refused call leaves a usage line in the console and also raises a report, whereas the
    // single-argument tile handlers print their line alone.
    DebugConsole()->Output(
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    Error_Report("Illegal argument count", false);
}

// ---- line 15: the runner itself ----
// Release mode drops the grid's bounds checks and swaps in the vertex writers that skip the format checks.
QD_BUILTIN(F_PlatReleaseMode) {
    // Treats the number as a flag with its limit at one half: 0.5 and 1 turn release mode on, 0.4
    // and 0 turn it off.
    const bool release = BuiltinArgs{args, argc}.Real() >= 0.5;
    // The two calls take opposite senses. The grid handlers are told whether to check, so the flag
    // is inverted, while the vertex functions are told whether to skip. Both have to be switched
    // together to stay in the same mode.
    DS_SelectGridHandlers(!release);
    VertexFunctions_SetReleaseMode(release);
}
QD_BUILTIN(F_PlatApplicationGetPosition) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    GR_D3D_GetAppSurfaceRect(&l, &t, &r, &b);
    // The order is left, top, right, bottom, so a script finds the right edge at index 2. These
    // are edges and not a width and height. An int32_t fits in a double exactly.
    const double values[4] = {double(l), double(t), double(r), double(b)};
    MakeRealArrayResult(result, 4, values);
}
QD_BUILTIN(F_PlatPlayerRun) {
    BuiltinArgs a{args, argc};
    // The game's name is the first argument and the save folder the second; the row declares 4,
    // and the other two are not read.
    const std::string game = a.TextOrEmpty();
    const std::string folder = a.TextOrEmpty();
    std::string gamePath, savePath;
    // The bundle is used when the name exists there and not in the save area. A name found in
    // neither place is resolved in the save area, so the path may point to a file that does not
    // exist.
    if (LoadSave_SaveFileExists(game.c_str()) || !LoadSave_BundleFileExists(game.c_str()))
        LoadSave_ResolveSavePath(game.c_str(), &gamePath);
    else
        LoadSave_ResolveBundlePath(game.c_str(), &gamePath);
    // The folder is resolved in the save area in either case, wherever the game file was found.
    LoadSave_ResolveSavePath(folder.c_str(), &savePath);
    // Without a path there is nothing to launch, so the running game goes on and no request is
    // left behind.
    if (gamePath.empty()) return;
    // The three values are matched by position: the game to start, the file of the game now
    // running, and the save folder. Two of them swapped would still compile.
    CommandLine_RequestRelaunch({gamePath, Runner_GameFilePath(), savePath});
    DebugConsole()->Output("Launching game from qdg_player_run..\n");
    // The end of the game comes last, after the relaunch request is stored, so that the request is
    // in place when the game closes.
    Direct_GameEnd();
}
// The sense is turned round: the first run answers 0, a later one 1.
QD_BUILTIN(F_PlatPlayerRestarted) { RValue_SetReal(&result, Runner_FirstRun() ? 0 : 1); }
QD_BUILTIN(F_PlatLaunchArgs) { RValue_SetString(&result, Runner_StartupSettings().launchArgs.c_str()); }

namespace {
// A run of built-ins that share one handler and flag: each row a name and a declared count.
struct StubRow {
    // Points to a string literal in the tables below, which stays valid for the whole run.
    const char* name;
    int32_t argc;
};
// Saves repeating the handler and the flag in tables of hundreds of rows. The span lets tables of
// any length be passed without a separate count.
void AddStubRows(std::span<const StubRow> rows, BuiltinHandler handler, uint8_t flag) {
    // Rows are added from first to last, so their place in the table decides their place in the
    // registration.
    for (const StubRow& row : rows) Function_Add(row.name, handler, row.argc, flag);
}

// Many handlers stand here twice, under a Quendar_ name and a plain one, so a change to a handler
// reaches both names. The same handler can also carry different counts, as F_PlatUrlOpen does with
// 1, 2 and 3. The two rows with -1 have handlers that look at argc themselves. Rows without a
// fourth value keep the default flag.
const BuiltinRow kQuendarFunctions[] = {
    // virtual keys
    {"Quendar_AddVirtualKey", F_PlatVirtualKeyAdd, 5},
    {"Quendar_DeleteVirtualKey", F_PlatVirtualKeyDelete, 1},
    {"Quendar_ShowVirtualKey", F_PlatVirtualKeyShow, 1},
    {"Quendar_HideVirtualKey", F_PlatVirtualKeyHide, 1},
    {"virtual_key_add", F_PlatVirtualKeyAdd, 5},
    {"virtual_key_delete", F_PlatVirtualKeyDelete, 1},
    {"virtual_key_show", F_PlatVirtualKeyShow, 1},
    {"virtual_key_hide", F_PlatVirtualKeyHide, 1},
    // achievements
    {"Quendar_LoginAchievements", F_PlatNothing, 0},
    {"Quendar_LogoutAchievements", F_PlatNothing, 0},
    {"Quendar_PostAchievement", F_PlatAchievementPost, 2},
    {"Quendar_PostScore", F_PlatAchievementPostScore, 2},
    {"Quendar_AchievementsAvailable", F_PlatAchievementAvailable, 0},
    {"achievement_available", F_PlatAchievementAvailable, 0},
    {"achievement_post_score", F_PlatAchievementPostScore, 2},
    {"achievement_post", F_PlatAchievementPost, 2},
    {"achievement_increment", F_PlatAchievementPost, 2},
    {"achievement_event", F_PlatAchievementEvent, 1},
    {"achievement_login", F_PlatNothing, 0},
    {"achievement_logout", F_PlatNothing, 0},
    {"achievement_reset", F_PlatNothing, 0},
    {"achievement_show_achievements", F_PlatNothing, 0},
    {"achievement_show", F_PlatReadNT, 2},
    {"achievement_show_leaderboards", F_PlatNothing, 0},
    {"achievement_load_friends", F_PlatNothing, 0},
    {"achievement_load_leaderboard", F_PlatZeroTNNN, 4},
    {"achievement_get_pic", F_PlatReadT, 1},
    {"achievement_get_info", F_PlatZeroT, 1},
    {"achievement_load_progress", F_PlatZero, 0},
    {"achievement_send_challenge", F_PlatZeroTTNNT, 5},
    {"achievement_get_challenges", F_PlatNothing, 0},
    {"achievement_show_challenge_notifications", F_PlatReadNNN, 3},
    // cloud
    {"cloud_file_save", F_PlatCloudFileSave, 2, 1},
    {"cloud_string_save", F_PlatCloudStringSave, 2, 1},
    {"cloud_synchronise", F_PlatCloudSynchronise, 0, 1},
    // addresses
    {"Quendar_OpenURL", F_PlatUrlOpen, 1},
    {"Quendar_OpenURL_ext", F_PlatUrlOpen, 2},
    {"Quendar_OpenURL_full", F_PlatUrlOpen, 3},
    {"url_open", F_PlatUrlOpen, 1},
    {"url_open_ext", F_PlatUrlOpen, 2},
    {"url_open_full", F_PlatUrlOpen, 3},
    {"url_get_domain", F_PlatUrlGetDomain, 1},
    // advertising, ratings, clickables
    {"Quendar_EnableAds", F_PlatReadNN, 5},
    {"Quendar_DisableAds", F_PlatAdsDisable, 0},
    {"Quendar_LeaveRating", F_PlatReadTTTT, 4},
    {"ads_enable", F_PlatReadNNN, 3},
    {"ads_disable", F_PlatAdsDisable, 1},
    {"ads_event", F_PlatReadT, 1},
    {"ads_event_preload", F_PlatReadT, 1},
    {"ads_get_display_width", F_PlatAdsDisplaySize, 1},
    {"ads_get_display_height", F_PlatAdsDisplaySize, 1},
    {"ads_move", F_PlatAdsMove, 3},
    {"ads_interstitial_available", F_PlatZero, 0},
    {"ads_interstitial_display", F_PlatZero, 0},
    {"ads_engagement_available", F_PlatZero, 1},
    {"ads_engagement_launch", F_PlatNothing, 1},
    {"ads_engagement_active", F_PlatZero, 1},
    {"ads_setup", F_PlatReadT, 2},
    {"ads_set_reward_callback", F_PlatNothing, 1},
    {"clickable_add", F_PlatNothing, 6},
    {"clickable_add_ext", F_PlatNothing, 8},
    {"clickable_change", F_PlatNothing, 4},
    {"clickable_change_ext", F_PlatNothing, 5},
    {"clickable_delete", F_PlatNothing, 1},
    {"clickable_exists", F_PlatNothing, 1},
    {"clickable_set_style", F_PlatNothing, 2},
    {"shop_leave_rating", F_PlatReadTTTT, 4},
    // OS and machine
    {"Quendar_GetTimer", F_PlatGetTimer, 0},
    {"Quendar_GetPlatform", F_PlatZero, 0},
    {"Quendar_GetDevice", F_PlatMinusOne, 0},
    {"Quendar_GetCPUDetails", F_PlatZero, 0},
    {"Quendar_GetConfig", F_PlatGetConfig, 0},
    {"Quendar_GetSessionKey", F_PlatZero, 0},
    {"get_timer", F_PlatGetTimer, 0},
    {"os_get_config", F_PlatGetConfig, 0},
    {"os_get_info", F_PlatGetInfo, 0},
    {"os_get_language", F_PlatGetLanguage, 0},
    {"os_get_region", F_PlatGetRegion, 0},
    {"os_request_permission", F_PlatZero, 1},
    {"os_check_permission", F_PlatZero, 1},
    {"code_is_compiled", F_PlatOne, 0},
    // display and GUI
    {"display_get_dpi_x", F_PlatDpiX, 0},
    {"display_get_dpi_y", F_PlatDpiY, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2},
    {"display_set_gui_maximize", F_DisplaySetGuiMaximise, 2},
    // the old social-gaming service
    {"Quendar_OF_StartDashboard", F_PlatNothing, 0},
    {"Quendar_OF_AddAchievement", F_PlatReadTT, 2},
    {"Quendar_OF_AddLeaderboard", F_PlatMapLeaderboard, 3},
    {"Quendar_OF_SendChallenge", F_PlatReadTTT, 3},
    {"Quendar_OF_SendInvite", F_PlatReadT, 1},
    {"Quendar_OF_SendSocial", F_PlatReadTTT, 3},
    {"Quendar_OF_SetURL", F_PlatReadT, 1},
    {"Quendar_OF_AcceptChallenge", F_PlatEmptyText, 0},
    {"Quendar_OF_IsOnline", F_PlatZero, 0},
    {"Quendar_OF_SendChallengeResult", F_PlatReadNT, 2},
    {"openfeint_start", F_PlatNothing, 0},
    {"achievement_map_achievement", F_PlatReadTT, 2},
    {"achievement_map_leaderboard", F_PlatMapLeaderboard, 3},
    {"openfeint_send_challenge", F_PlatReadTTT, 3},
    {"openfeint_send_invite", F_PlatReadT, 1},
    {"openfeint_send_social", F_PlatReadTTT, 3},
    {"openfeint_set_url", F_PlatReadT, 1},
    {"openfeint_accept_challenge", F_PlatEmptyText, 0},
    {"achievement_login_status", F_PlatZero, 0},
    {"openfeint_send_result", F_PlatReadNT, 2},
    // device mice, tilt, keypad
    {"Quendar_MouseCheckButton", F_PlatMouseCheck, 2},
    {"Quendar_MouseCheckButtonPressed", F_PlatMouseCheckPressed, 2},
    {"Quendar_MouseCheckButtonReleased", F_PlatMouseCheckReleased, 2},
    {"Quendar_MouseX", F_PlatMouseX, 1},
    {"Quendar_MouseY", F_PlatMouseY, 1},
    {"Quendar_MouseXRaw", F_PlatMouseRawX, 1},
    {"Quendar_MouseYRaw", F_PlatMouseRawY, 1},
    {"Quendar_GetTiltX", F_PlatZero, 0},
    {"Quendar_GetTiltY", F_PlatZero, 0},
    {"Quendar_GetTiltZ", F_PlatZero, 0},
    {"Quendar_IsKeypadOpen", F_PlatZero, 0},
    {"device_mouse_check_button", F_PlatMouseCheck, 2},
    {"device_mouse_check_button_pressed", F_PlatMouseCheckPressed, 2},
    {"device_mouse_check_button_released", F_PlatMouseCheckReleased, 2},
    {"device_mouse_x", F_PlatMouseX, 1},
    {"device_mouse_y", F_PlatMouseY, 1},
    {"device_mouse_raw_x", F_PlatMouseRawX, 1},
    {"device_mouse_raw_y", F_PlatMouseRawY, 1},
    {"device_mouse_x_to_gui", F_PlatMouseXToGui, 1},
    {"device_mouse_y_to_gui", F_PlatMouseYToGui, 1},
    {"device_get_tilt_x", F_PlatZero, 0},
    {"device_get_tilt_y", F_PlatZero, 0},
    {"device_get_tilt_z", F_PlatZero, 0},
    {"device_is_keypad_open", F_PlatZero, 0},
    // social network
    {"facebook_init", F_PlatZero, 0},
    {"facebook_login", F_PlatZeroNN, 2},
    {"facebook_status", F_PlatFacebookStatus, 0},
    {"facebook_graph_request", F_PlatZeroTTNN, 4},
    {"facebook_dialog", F_PlatZeroTNN, 3},
    {"facebook_logout", F_PlatZero, 0},
    {"facebook_user_id", F_PlatEmptyText, 0},
    {"facebook_accesstoken", F_PlatEmptyText, 0},
    {"facebook_launch_offerwall", F_PlatZero, 1},
    {"facebook_post_message", F_PlatZeroT7, 7},
    {"facebook_send_invite", F_PlatZeroTTTTN, 5},
    {"facebook_check_permission", F_PlatZero, 1},
    {"facebook_request_read_permissions", F_PlatZero, 1},
    {"facebook_request_publish_permissions", F_PlatZero, 1},
    // pause and focus
    {"Quendar_OSPauseEvent", F_PlatIsPaused, 0},
    {"os_is_paused", F_PlatIsPaused, 0},
    {"window_has_focus", F_PlatWindowHasFocus, 0},
    // Base64 and digests
    {"base64_encode", F_PlatBase64Encode, 1},
    {"base64_decode", F_PlatBase64Decode, 1},
    {"md5_string_unicode", F_PlatMd5Unicode, 1},
    {"md5_string_utf8", F_PlatMd5Utf8, 1},
    {"md5_file", F_PlatMd5File, 1},
    {"sha1_string_unicode", F_PlatSha1Unicode, 1},
    {"sha1_string_utf8", F_PlatSha1Utf8, 1},
    {"sha1_file", F_PlatSha1File, 1},
    // network, power, orientation, analytics
    {"os_is_network_connected", F_PlatNetworkConnected, 0},
    {"os_powersave_enable", F_PlatReadF, 1},
    {"os_lock_orientation", F_PlatZeroN, 1},
    {"analytics_event", F_PlatReadT, 1},
    {"analytics_event_ext", F_PlatAnalyticsEventExt, -1},
    // Windows Phone tiles
    {"winphone_tile_title", F_PlatTileTitle, 1},
    {"winphone_tile_count", F_PlatWinphoneMessage, 1},
    {"winphone_tile_back_title", F_PlatTileBackTitle, 1},
    {"winphone_tile_back_content", F_PlatTileBackContent, 1},
    {"winphone_tile_back_content_wide", F_PlatTileBackContentWide, 1},
    {"winphone_tile_front_image", F_PlatTileFrontImage, 1},
    {"winphone_tile_front_image_small", F_PlatTileFrontImageSmall, 1},
    {"winphone_tile_front_image_wide", F_PlatTileFrontImageWide, 1},
    {"winphone_tile_back_image", F_PlatTileBackImage, 1},
    {"winphone_tile_back_image_wide", F_PlatTileBackImageWide, 1},
    {"winphone_tile_background_color", F_PlatWinphoneMessage, 1},
    {"winphone_tile_background_colour", F_PlatWinphoneMessage, 1},
    {"winphone_tile_icon_image", F_PlatTileIconImage, 1},
    {"winphone_tile_small_icon_image", F_PlatTileSmallIconImage, 1},
    {"winphone_tile_wide_content", F_PlatWinphoneWideContent, 2},
    {"winphone_tile_cycle_images", F_PlatTileCycleImages, -1},
    {"winphone_tile_small_background_image", F_PlatTileSmallBackgroundImage, 1},
    // the runner, the application surface, launching games
    {"tkl_release_mode", F_PlatReleaseMode, 1, 1},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, 1},
    {"application_get_position", F_PlatApplicationGetPosition, 0},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, 1},
    {"qdg_player_run", F_PlatPlayerRun, 4},
    {"qdg_player_restarted", F_PlatPlayerRestarted, 0},
    {"qdg_player_launch_args", F_PlatLaunchArgs, 0},
    {"extension_stubfunc_real", F_PlatZero, 0},
    {"extension_stubfunc_string", F_PlatNoText, 0},
};

// Console, cross-play and other platforms' services, all answering -1.
const StubRow kUnsupportedPlatformFunctions[] = {
    {"ps4_share_screenshot_enable", 1},
    {"ps4_share_video_enable", 1},
    {"video_open", 1},
    {"video_close", 0},
    {"video_draw", 0},
    {"video_set_volume", 1},
    {"uwp_was_terminated", 0},
    {"uwp_is_suspending", 0},
    {"uwp_is_constrained", 0},
    {"uwp_suspend", 0},
    {"uwp_show_help", 1},
    {"uwp_check_privilege", 3},
    {"matchmaking_reset_create_params", 0},
    {"matchmaking_add_create_param", 2},
    {"matchmaking_session_create", 2},
    {"matchmaking_session_get_users", 1},
    {"matchmaking_session_get_owner", 1},
    {"matchmaking_session_set_closed", 1},
    {"matchmaking_session_set_open", 1},
    {"matchmaking_session_set_hidden", 1},
    {"matchmaking_reset_find_params", 0},
    {"matchmaking_add_find_param", 3},
    {"matchmaking_session_find", 0},
    {"matchmaking_session_join", 1},
    {"matchmaking_session_leave", 1},
    {"matchmaking_session_update", 1},
    {"matchmaking_start", 2},
    {"matchmaking_stop", 0},
    {"matchmaking_session_invite_start", 1},
    {"matchmaking_send_invites_no_ui", 4},
    {"matchmaking_send_invites", 3},
    {"matchmaking_tick_invites", 0},
    {"matchmaking_join_invite", 1},
    {"psn_get_leaderboard_score_range", 4},
    {"psn_default_user_name", 0},
    {"psn_name_for_pad", 1},
    {"psn_unlock_trophy", 2},
    {"psn_get_trophy_unlock_state", 1},
    {"psn_init_np_libs", 3},
    {"psn_exit_np_libs", 0},
    {"psn_get_leaderboard_score", 2},
    {"psn_post_leaderboard_score", 3},
    {"psn_post_leaderboard_score_comment", 4},
    {"psn_check_np_availability", 2},
    {"psn_tick_error_dialog", 0},
    {"psn_get_friends_scores", 4},
    {"psn_name_for_user", 1},
    {"psn_default_user", 0},
    {"psn_user_for_pad", 1},
    {"psn_set_content_restriction", 1},
    {"psn_load_modules", 0},
    {"psn_get_avatar_url", 1},
    {"psn_get_tus_data", 2},
    {"psn_set_tus_data", 4},
    {"psn_get_tus_variable", 2},
    {"psn_set_tus_variable", 3},
    {"psn_delete_tus_data", 2},
    {"psn_content_restriction_add", 2},
    {"psn_net_check", 1},
    {"psn_setup_trophies", 0},
    {"psn_tick", 0},
    {"psn_init_trophy", 1},
    {"psn_np_status", 1},
    {"psn_show_error_dialog", 1},
    {"psn_check_free_space", 2},
    {"xboxone_get_user_count", 0},
    {"xboxone_get_user", 1},
    {"xboxone_get_activating_user", 1},
    {"xboxone_user_is_active", 1},
    {"xboxone_user_is_guest", 1},
    {"xboxone_user_is_signed_in", 1},
    {"xboxone_user_is_remote", 1},
    {"xboxone_gamedisplayname_for_user", 1},
    {"xboxone_appdisplayname_for_user", 1},
    {"xboxone_user_id_for_user", 1},
    {"xboxone_agegroup_for_user", 1},
    {"xboxone_gamerscore_for_user", 1},
    {"xboxone_reputation_for_user", 1},
    {"xboxone_user_for_pad", 1},
    {"xboxone_pad_count_for_user", 1},
    {"xboxone_pad_for_user", 2},
    {"xboxone_sponsor_for_user", 2},
    {"xboxone_show_account_picker", 2},
    {"xboxone_sprite_add_from_gamerpicture", 4},
    {"xboxone_show_profile_card_for_user", 2},
    {"xboxone_generate_player_session_id", 0},
    {"xboxone_set_savedata_user", 1},
    {"xboxone_get_savedata_user", 0},
    {"xboxone_get_file_error", 0},
    {"xboxone_was_terminated", 0},
    {"xboxone_is_suspending", 0},
    {"xboxone_is_constrained", 0},
    {"xboxone_suspend", 0},
    {"xboxone_show_help", 1},
    {"xboxone_check_privilege", 3},
    {"xboxone_fire_event", -1},
    {"xboxone_get_stats_for_user", -1},
    {"xboxone_stats_setup", 2},
    {"xboxone_stats_set_stat_real", 3},
    {"xboxone_stats_set_stat_int", 3},
    {"xboxone_stats_set_stat_string", 3},
    {"xboxone_stats_delete_stat", 2},
    {"xboxone_stats_get_stat", 2},
    {"xboxone_stats_get_stat_names", 1},
    {"xboxone_stats_add_user", 1},
    {"xboxone_stats_remove_user", 1},
    {"xboxone_stats_flush_user", 2},
    {"xboxone_stats_get_leaderboard", 6},
    {"xboxone_stats_get_social_leaderboard", 7},
    {"xboxone_achievements_set_progress", 3},
    {"xboxone_set_rich_presence", 3},
    {"xboxone_matchmaking_create", 4},
    {"xboxone_matchmaking_find", 3},
    {"xboxone_matchmaking_start", 1},
    {"xboxone_matchmaking_stop", 1},
    {"xboxone_matchmaking_session_get_users", 1},
    {"xboxone_matchmaking_session_leave", 1},
    {"xboxone_matchmaking_send_invites", 3},
    {"xboxone_matchmaking_set_joinable_session", 2},
    {"xboxone_matchmaking_join_invite", 4},
    {"xboxone_matchmaking_join_session", 3},
    {"xboxone_matchmaking_set_find_timeout", 1},
    {"xboxone_chat_add_user_to_channel", 2},
    {"xboxone_chat_remove_user_from_channel", 2},
    {"xboxone_chat_set_muted", 1},
    {"xboxone_set_service_configuration_id", 1},
    {"xboxone_read_player_leaderboard", 4},
    {"xboxlive_get_user_count", 0},
    {"xboxlive_get_user", 1},
    {"xboxlive_get_activating_user", 1},
    {"xboxlive_user_is_active", 1},
    {"xboxlive_user_is_guest", 1},
    {"xboxlive_user_is_signed_in", 1},
    {"xboxlive_user_is_signing_in", 1},
    {"xboxlive_user_is_remote", 1},
    {"xboxlive_gamedisplayname_for_user", 1},
    {"xboxlive_appdisplayname_for_user", 1},
    {"xboxlive_gamertag_for_user", -1},
    {"xboxlive_user_id_for_user", 1},
    {"xboxlive_agegroup_for_user", 1},
    {"xboxlive_gamerscore_for_user", 1},
    {"xboxlive_reputation_for_user", 1},
    {"xboxlive_user_for_pad", 1},
    {"xboxlive_pad_count_for_user", 1},
    {"xboxlive_pad_for_user", 2},
    {"xboxlive_sponsor_for_user", 2},
    {"xboxlive_show_account_picker", 2},
    {"xboxlive_sprite_add_from_gamerpicture", 4},
    {"xboxlive_show_profile_card_for_user", 2},
    {"xboxlive_generate_player_session_id", 0},
    {"xboxlive_read_player_leaderboard", 4},
    {"xboxlive_set_savedata_user", 1},
    {"xboxlive_get_savedata_user", 0},
    {"xboxlive_get_file_error", 0},
    {"xboxlive_fire_event", -1},
    {"xboxlive_get_stats_for_user", -1},
    {"xboxlive_stats_setup", 2},
    {"xboxlive_stats_set_stat_real", 3},
    {"xboxlive_stats_set_stat_int", 3},
    {"xboxlive_stats_set_stat_string", 3},
    {"xboxlive_stats_delete_stat", 2},
    {"xboxlive_stats_get_stat", 2},
    {"xboxlive_stats_get_stat_names", 1},
    {"xboxlive_stats_add_user", 1},
    {"xboxlive_stats_remove_user", 1},
    {"xboxlive_stats_flush_user", 2},
    {"xboxlive_stats_get_leaderboard", 6},
    {"xboxlive_stats_get_social_leaderboard", 7},
    {"xboxlive_achievements_set_progress", 3},
    {"xboxlive_set_rich_presence", 3},
    {"xboxlive_matchmaking_create", -1},
    {"xboxlive_matchmaking_find", -1},
    {"xboxlive_matchmaking_start", 1},
    {"xboxlive_matchmaking_stop", 1},
    {"xboxlive_matchmaking_session_get_users", 1},
    {"xboxlive_matchmaking_session_leave", 1},
    {"xboxlive_matchmaking_send_invites", 3},
    {"xboxlive_matchmaking_set_joinable_session", 2},
    {"xboxlive_matchmaking_join_invite", 4},
    {"xboxlive_matchmaking_join_session", 3},
    {"xboxlive_matchmaking_set_find_timeout", 1},
    {"xboxlive_chat_add_user_to_channel", 2},
    {"xboxlive_chat_remove_user_from_channel", 2},
    {"xboxlive_chat_set_muted", 2},
    {"xboxlive_set_service_configuration_id", 1},
    {"switch_get_operation_mode", 0},
    {"switch_get_performance_mode", 0},
    {"switch_set_performance_config", 2},
    {"switch_get_performance_config", 1},
    {"switch_language_get_desired_language", 0},
    {"switch_set_local_network_mode", 1},
    {"switch_controller_vibration_permitted", 0},
    {"switch_controller_show_strap_guide", 0},
    {"switch_controller_support_show", 0},
    {"switch_controller_support_set_defaults", 0},
    {"switch_controller_support_set_all", 8},
    {"switch_controller_support_set_show_explain_text", 1},
    {"switch_controller_support_set_show_identification_colors", 1},
    {"switch_controller_support_set_show_identification_colours", 1},
    {"switch_controller_support_set_left_justify", 1},
    {"switch_controller_support_set_permit_joycon_dual", 1},
    {"switch_controller_support_set_singleplayer_only", 1},
    {"switch_controller_support_set_maintain_connections", 1},
    {"switch_controller_support_set_player_min", 1},
    {"switch_controller_support_set_player_max", 1},
    {"switch_controller_support_set_explain_text", 2},
    {"switch_controller_support_get_player_count", 0},
    {"switch_controller_support_get_selected_id", 0},
    {"switch_controller_joycon_set_holdtype", 1},
    {"switch_controller_joycon_get_holdtype", 0},
    {"switch_controller_joycon_left_connected", 1},
    {"switch_controller_joycon_right_connected", 1},
    {"switch_controller_set_supported_styles", 1},
    {"switch_controller_get_supported_styles", 0},
    {"switch_controller_vibrate_hd", 6},
    {"switch_controller_acceleration", 2},
    {"switch_controller_angular_velocity", 2},
    {"switch_controller_direction", 2},
    {"switch_controller_angle", 2},
    {"switch_controller_set_handheld_activation_mode", 1},
    {"switch_controller_get_handheld_activation_mode", 0},
    {"switch_controller_is_at_rest", 1},
    {"switch_screenshot_disable", 0},
    {"switch_screenshot_enable", 0},
    {"switch_screenshot_set_orientation", 1},
    {"switch_recording_enable", 0},
    {"switch_recording_disable", 0},
    {"switch_save_data_mount", 1},
    {"switch_save_data_commit", 0},
    {"switch_save_data_unmount", 0},
    {"switch_theme_set", 1},
    {"switch_add_ssl_certificate", 2},
    {"switch_accounts_get_accounts", 0},
    {"switch_accounts_get_nickname", 1},
    {"switch_accounts_open_user", 1},
    {"switch_accounts_close_user", 1},
    {"switch_accounts_login_user", 1},
    {"switch_accounts_is_user_open", 1},
    {"switch_accounts_select_account", 3},
    {"switch_irsensor_set_mode", 2},
    {"switch_irsensor_get_ambient_noise_level", 1},
    {"switch_irsensor_common_config_set_all", 5},
    {"switch_irsensor_common_config_set_exposure_time", 2},
    {"switch_irsensor_common_config_set_light_target", 2},
    {"switch_irsensor_common_config_set_gain", 2},
    {"switch_irsensor_common_config_is_negative_image_used", 2},
    {"switch_irsensor_cluster_config_set_defaults", 1},
    {"switch_irsensor_cluster_config_set_window_of_interest", 5},
    {"switch_irsensor_cluster_config_set_object_pixel_count_min", 2},
    {"switch_irsensor_cluster_config_set_object_pixel_count_max", 2},
    {"switch_irsensor_cluster_config_set_object_intensity_min", 2},
    {"switch_irsensor_cluster_config_set_external_light_filtering", 2},
    {"switch_irsensor_cluster_create_state_buffer", 1},
    {"switch_irsensor_moment_config_set_defaults", 1},
    {"switch_irsensor_moment_config_set_window_of_interest", 5},
    {"switch_irsensor_moment_config_set_preprocess", 2},
    {"switch_irsensor_moment_config_set_preprocess_intensity_threshold", 2},
    {"switch_irsensor_moment_create_state_buffer", 1},
    {"switch_irsensor_image_config_set_defaults", 1},
    {"switch_irsensor_image_config_set_format", 2},
    {"switch_irsensor_image_config_set_orig_format", 2},
    {"switch_irsensor_image_config_set_trimming_format", 2},
    {"switch_irsensor_image_config_set_trimming_start", 3},
    {"switch_irsensor_image_config_set_external_light_filtering", 2},
    {"switch_irsensor_image_create_state_buffers", 1},
    {"switch_irsensor_hand_config_set_mode", 2},
    {"switch_irsensor_hand_create_state_buffers", 1},
    {"switch_bnvib_load", 1},
    {"switch_bnvib_unload", 1},
    {"switch_bnvib_get_value", 2},
    {"switch_bnvib_is_looping", 1},
    {"switch_bnvib_get_loop_end_position", 1},
    {"switch_bnvib_get_loop_interval", 1},
    {"switch_bnvib_get_loop_start_position", 1},
    {"switch_bnvib_get_length", 1},
    {"switch_bnvib_get_sampling_rate", 1},
};

// The rows need a name and a count and nothing else, as AddStubRows supplies F_Win8Stub and the
// flag 0 for all of them. Win8Functions_Register adds this table separately from the two above.
const StubRow kWin8Functions[] = {
    {"win8_livetile_tile_notification", 4},
    {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1},
    {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1},
    {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6},
    {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3},
    {"win8_share_screenshot", 2},
    {"win8_share_file", 3},
    {"win8_share_url", 3},
    {"win8_share_text", 3},
    {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3},
    {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4},
    {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1},
    {"win8_search_enable", 1},
    {"win8_search_disable", 0},
    {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0},
    {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1},
    {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1},
    {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1},
    {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1},
    {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};
}  // namespace

// Defined ahead of the small table below, which takes its address. The message goes out at each
// call, and the arguments are not read.
QD_BUILTIN(F_PlatPushLocal) {
    DebugConsole()->Output("Push notification functionality not supported on this platform\n");
    RValue_SetReal(&result, 0);
}

namespace {
// The first row prints a message and answers 0. The other three answer -1 without a word, so a
// script that looks for the first or next notification gets the same -1 each time.
const BuiltinRow kPushFunctions[] = {
    {"push_local_notification", F_PlatPushLocal, 4},
    {"push_get_first_local_notification", F_PlatMinusOne, 1},
    {"push_get_next_local_notification", F_PlatMinusOne, 1},
    {"push_cancel_local_notification", F_PlatMinusOne, 1},
};
}  // namespace

void InitPushFunctions() {
    // Written before the rows are added, so the line appears even if adding them should stop.
    QuietConsole()->Output("InitPushFunctions...");
    Function_AddRows(kPushFunctions);
}

// Prepares the achievement state first and then adds the tables. The Windows 8 and push tables are
// not part of it; they have registration functions of their own.
void QuendarFunctions_Register() {
    // The clearing comes before the loading so that no entries of an earlier load remain. The
    // other way round, the entries just loaded would be thrown away.
    AchievementCache_Clear();
    AchievementCache_Load();
    // Reset at each registration, so the post handlers drop their values and achievement_available
    // answers 0 from here on until something sets the flag.
    g_achievementsAvailable = false;
    Function_AddRows(kQuendarFunctions);
    // Each of these rows gets the flag 1, unlike the Windows 8 rows, which get 0.
    AddStubRows(kUnsupportedPlatformFunctions, F_UnsupportedPlatformStub, 1);
    // Runs after both tables are in, so its registrations follow theirs.
    ScriptObject_RegisterSpecials();
}

// A separate entry point, so the caller decides whether and when these names are added relative to
// the other families.
void Win8Functions_Register() { AddStubRows(kWin8Functions, F_Win8Stub, 0); }

// ---- the misc family's window, process and clipboard rows ----
QD_BUILTIN(F_WindowHandle) {
    // The result may hold something already, so it is released before the kind and the pointer are
    // written by hand.
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_PTR;
    // The native handle is answered as a pointer value and not as a number, so it keeps its full
    // width. The window still owns what it points to.
    result.ptr = PlatformWindow_Native();
}
// No Direct3D device exists here: a pointer value of none.
QD_BUILTIN(F_WindowDevice) {
    RValue_ReleaseToUndefined(&result);
    result.kind = VALUE_PTR;
    // The kind is still a pointer, so a script gets the same type of value as from window_handle,
    // with null in it.
    result.ptr = nullptr;
}
// The number goes to the operating system layer as it is, without a range test here, and the
// script gets no answer.
QD_BUILTIN(F_SetProgramPriority) { OS_SetProgramPriority(BuiltinArgs{args, argc}.Int()); }
// An absent or empty text arrives as the empty string, so the title call need not deal with null.
QD_BUILTIN(F_SetApplicationTitle) { PlatformWindow_SetTitle(BuiltinArgs{args, argc}.TextOrEmpty()); }
QD_BUILTIN(F_ClipboardHasText) { RValue_SetReal(&result, PlatformWindow_HasClipboardText() ? 1 : 0); }
QD_BUILTIN(F_ClipboardGetText) {
    // A clipboard without text gives a string value with no string in it, so this case stays
    // distinct from an ordinary text.
    if (!PlatformWindow_HasClipboardText()) {
        SetNoText(result);
        return;
    }
    // The clipboard is asked a second time here, after the test above. The returned string is a
    // temporary that lives until the call is done.
    RValue_SetString(&result, PlatformWindow_GetClipboard().c_str());
}
QD_BUILTIN(F_ClipboardSetText) {
    // Text is used because a null has to be told from an empty text: the empty one is set on the
    // clipboard, the null one is refused.
    const char* text = BuiltinArgs{args, argc}.Text();
    if (!text) {
        // 0 marks the refusal. After a text has been set the result is left as it came, so success
        // has no answer of its own.
        RValue_SetReal(&result, 0);
        return;
    }
    PlatformWindow_SetClipboard(text);
}
