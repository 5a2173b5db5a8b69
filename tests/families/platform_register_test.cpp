// The platform family: stub answers and checks, the pause step, the language from LANG, the machine
// identity, addresses handed to a fake desktop opener, digests against the system's tools, and the
// pending achievement file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/crc_base64.h"
#include "core/function_registry.h"
#include "families/platform_register.h"
#include "io/file_system_builtins.h"
#include "lib/ds_builtins.h"
#include "platform/os/os_process.h"
#include "runner/save_area.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"
#include "support/values.h"

namespace {
namespace fs = std::filesystem;
using testsupport::CallByName;
using testsupport::ConsoleCapture;
using testsupport::ErrorsReturn;

// Builds a string argument for the built-ins. PlatUdid releases both its own key and the copy of
// it in the argument array, so count a copied string value as one more value to release.
RValue PlatStr(const char* s) {
    RValue v;
    RValue_InitString(&v, s);
    return v;
}
RValue PlatNum(double d) {
    RValue v;
    RValue_SetReal(&v, d);
    return v;
}
// Turns a null text into an empty string so that results compare as plain strings. That hides the
// difference between a string value without text and an empty one, so the checks that need it read
// RValue_GetText themselves.
std::string PlatTextOf(const RValue& v) {
    const char* t = RValue_GetText(&v);
    return t ? t : "";
}

// Gives each test an emptied function registry, reset platform state and a folder of its own with
// a save and a bundle half. Files are written into those halves with Write and then reached
// through the built-ins by bare name.
class PlatformFamily : public ::testing::Test {
protected:
    void SetUp() override {
        Function_FreeAll();
        Platform_ResetState();
        // The process id keeps test processes that run side by side out of each other's folder. A
        // later process can get the same id again, so whatever is left under that name is removed
        // before the folders are made.
        dir_ = fs::path(::testing::TempDir()) / ("platform_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "save");
        fs::create_directories(dir_ / "bundle");
        LoadSave_SetFolders((dir_ / "save").c_str(), (dir_ / "bundle").c_str());
        InitPushFunctions();
        QuendarFunctions_Register();
        Win8Functions_Register();
    }
    void TearDown() override {
        // The save area and the registry are reset first and the folder goes last, so nothing is
        // still set to the folder when it disappears.
        SaveArea_ResetState();
        Function_FreeAll();
        fs::remove_all(dir_);
    }
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file, so the bytes can be read as soon as this returns. An existing file is replaced, not
    // appended to.
    void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    fs::path dir_;
};

// Each row is called by name and checked by kind first, then by the field that fits the kind. For
// an undefined result the kind is the whole check, and its other columns are unused.
TEST_F(PlatformFamily, StubAnswers) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        int kind;          // VALUE_REAL, VALUE_STRING or VALUE_UNDEFINED
        double real;
        const char* text;  // null: a string value without text
    };
    const Case cases[] = {
        {"xboxlive_get_user_count", {}, VALUE_REAL, -1, ""},
        {"switch_bnvib_get_sampling_rate", {PlatNum(0)}, VALUE_REAL, -1, ""},
        {"push_get_first_local_notification", {PlatNum(0)}, VALUE_REAL, -1, ""},
        {"code_is_compiled", {}, VALUE_REAL, 1, ""},
        {"Quendar_GetDevice", {}, VALUE_REAL, -1, ""},
        {"facebook_status", {}, VALUE_STRING, 0, "IDLE"},
        {"facebook_user_id", {}, VALUE_STRING, 0, ""},
        {"url_get_domain", {PlatStr("x")}, VALUE_STRING, 0, "localhost"},
        {"extension_stubfunc_string", {}, VALUE_STRING, 0, nullptr},
        {"achievement_available", {}, VALUE_REAL, 0, ""},
        {"achievement_login", {}, VALUE_UNDEFINED, 0, ""},
        {"win8_search_disable", {}, VALUE_REAL, 0, ""},
        {"os_lock_orientation", {PlatNum(1)}, VALUE_REAL, 0, ""},
        {"ads_get_display_width", {PlatNum(0)}, VALUE_REAL, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so each call gets a fresh copy of the row's arguments.
        std::vector<RValue> args = c.args;
        RValue r = CallByName(c.name, args);
        // Only the bits under KIND_MASK are compared, so other bits in the field cannot fail a
        // row. A wrong kind ends the test here, before a number is read out of a string value or
        // the other way round.
        ASSERT_EQ(r.kind & KIND_MASK, c.kind);
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(r.val, c.real);
        } else if (c.kind == VALUE_STRING && c.text) {
            EXPECT_EQ(PlatTextOf(r), c.text);
        } else if (c.kind == VALUE_STRING) {
            // Read directly and not through PlatTextOf, which would let an empty string pass for a
            // missing text.
            EXPECT_EQ(RValue_GetText(&r), nullptr);
        }
        RValue_ReleaseToUndefined(&r);
    }
}

// Slots 0 and 4 are accepted, while -1, 5 and 7 are refused. ads_move takes its slot from the
// third argument, which is why 9, 9, 0 passes and 0, 0, 7 does not. Analytics parameters after the
// event name are read in pairs: "k", 1 is accepted even with a lone "odd" behind it, but 1, "k" is
// reported as malformed.
TEST_F(PlatformFamily, AdvertisingSlotsAndAnalyticsPairs) {
    ErrorsReturn errors;
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;  // "" when nothing is reported
    };
    const Case cases[] = {
        {"ads_disable", {PlatNum(4)}, ""},
        {"ads_disable", {PlatNum(5)}, "Illegal advertising slot number"},
        {"ads_disable", {PlatNum(-1)}, "Illegal advertising slot number"},
        {"Quendar_DisableAds", {}, "Illegal advertising slot number"},
        {"ads_move", {PlatNum(9), PlatNum(9), PlatNum(0)}, ""},
        {"ads_move", {PlatNum(0), PlatNum(0), PlatNum(7)}, "Illegal advertising slot number"},
        {"analytics_event_ext", {PlatStr("e"), PlatStr("k"), PlatNum(1), PlatStr("odd")}, ""},
        {"analytics_event_ext", {PlatStr("e"), PlatNum(1), PlatStr("k")}, "malformed analytics parameter must be string, number pair"},
        {"analytics_event_ext", {PlatStr("e")}, ""},
        {"achievement_post", {PlatStr("a")}, "Illegal argument count"},
        {"achievement_post", {PlatNum(1), PlatNum(1)}, "Illegal argument type"},
        {"achievement_post", {PlatStr("a"), PlatNum(1)}, ""},
        {"winphone_tile_cycle_images", {}, "Illegal argument count"},
        {"winphone_tile_cycle_images", {PlatStr("a"), PlatStr("b")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both places a message can land are emptied for each row, because they are joined below.
        // Text left from the row before could fail a silent row or satisfy a reporting one.
        errors.Clear();
        errors.quiet.console.Clear();
        std::vector<RValue> args = c.args;
        RValue r = CallByName(c.name, args);
        RValue_ReleaseToUndefined(&r);
        const char* last = Error_LastMessage();
        // A shown error reaches the main console; a reported one is also kept as the last message.
        const std::string got = std::string(last ? last : "") + errors.quiet.Text();
        if (*c.message) {
            // A report may carry more text around the message, so it is searched for. A row
            // without a message must leave both places completely empty.
            EXPECT_NE(got.find(c.message), std::string::npos) << got;
        } else {
            EXPECT_EQ(got, "");
        }
    }
}

// Registering a deactivation only marks it; the next Platform_Step turns the mark into the paused
// state, and the step after that clears it. Two marks before one step count as one.
TEST_F(PlatformFamily, TwoDeactivationsGiveOnePausedStep) {
    ConsoleCapture debug(ConsoleCapture::kDebug);
    auto paused = [] {
        RValue r = CallByName("os_is_paused", {});
        return r.val;
    };
    Platform_Step();
    EXPECT_EQ(debug.Text(), "");  // never deactivated: no line
    Platform_RegisterPauseEvent();
    Platform_RegisterPauseEvent();
    // Still 0 after two registrations, since the state changes in the step and not in the
    // registration.
    EXPECT_EQ(paused(), 0);
    Platform_Step();
    EXPECT_EQ(paused(), 1);
    EXPECT_EQ(debug.Text(), "Pause event has been registered for this frame\n");
    Platform_Step();
    EXPECT_EQ(paused(), 0);
    // One more step before the final comparison shows that the second registration was not saved
    // up: it would have written the "registered" line a second time.
    Platform_Step();
    EXPECT_EQ(debug.Text(),
              "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

// The language is the part before the underscore and the region the part after it, up to the dot,
// so pt_BR.UTF-8@euro gives pt and BR. An unknown language gives "--" but keeps its region, as
// zz_ZZ shows. C and POSIX have neither.
TEST_F(PlatformFamily, LanguageAndRegionFromLang) {
    const char* saved = getenv("LANG");
    // Copied at once, because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string keep = saved ? saved : "";
    struct Case {
        const char* lang;
        const char* language;
        const char* region;
    };
    const Case cases[] = {{"de_AT.UTF-8", "de", "AT"}, {"da_DK", "da", "DK"}, {"C", "--", ""},
                          {"POSIX", "--", ""},        {"zz_ZZ", "--", "ZZ"}, {"pt_BR.UTF-8@euro", "pt", "BR"},
                          {"", "--", ""}};
    for (const Case& c : cases) {
        // The variable changes from row to row within one process, so both answers have to follow
        // its current value. A code remembered from de_AT would fail at da_DK.
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(Platform_GetLanguageCode(), c.language) << c.lang;
        EXPECT_EQ(Platform_GetRegionCode(), c.region) << c.lang;
    }
    // A variable that was not set before is removed again and not left behind as an empty one. The
    // loop uses EXPECT and not ASSERT, so a failing row still gets here.
    if (saved) setenv("LANG", keep.c_str(), 1);
    else unsetenv("LANG");
}

// os_get_info answers with the number of a map, and the entry is then fetched by calling the map
// handler directly. The map itself is not freed here; the test does that with DS_FreeAll.
std::string PlatUdid() {
    RValue map = CallByName("os_get_info", {});
    RValue key = PlatStr("udid");
    RValue args[2] = {PlatNum(map.val), key};
    RValue r;
    F_ds_map_find_value(r, nullptr, nullptr, 2, args);
    // The text is copied into a std::string before the value that holds it is released.
    std::string udid = PlatTextOf(r);
    RValue_ReleaseToUndefined(&r);
    RValue_ReleaseToUndefined(&key);
    RValue_ReleaseToUndefined(&args[1]);
    return udid;
}

// The same id file must give the same 40-character answer twice, without the raw id showing in it.
// When the file cannot be found the answer is the fixed text "NOT SUPPORTED".
TEST_F(PlatformFamily, UdidIsADigestOfTheMachineId) {
    const fs::path idFile = dir_ / "machine-id";
    Write(idFile, "0123456789abcdef0123456789abcdef\n");
    Platform_SetMachineIdPath(idFile.c_str());
    const std::string first = PlatUdid(), second = PlatUdid();
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 40u);
    EXPECT_EQ(first.find("0123456789abcdef"), std::string::npos);  // never the raw id
    Platform_SetMachineIdPath((dir_ / "missing").c_str());
    EXPECT_EQ(PlatUdid(), "NOT SUPPORTED");
    // The path is kept outside the fixture, so it must not go on naming a file in the folder that
    // TearDown deletes.
    Platform_SetMachineIdPath("");
    DS_FreeAll();
}

TEST(PlatformUrl, Rewriting) {
    const std::pair<const char*, const char*> cases[] = {
        {"http:\\\\host\\\\path", "http://host/path"},
        {"//host/a", "/host/a"},
        {"https:///x", "https://x"},
        {"https://a//b///c", "https://a/b/c"},
        {"mailto:a@b.c", "mailto:a@b.c"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Platform_RewriteUrl(in), out) << in;
}

// A fake desktop opener on PATH writes its arguments, one a line, to a file.
class FakeOpener : public PlatformFamily {
protected:
    // The base set-up has to run first, since it empties and creates the folder that the script
    // and its log go into.
    void SetUp() override {
        PlatformFamily::SetUp();
        fs::create_directories(dir_ / "bin");
        log_ = dir_ / "opened.txt";
        const fs::path opener = dir_ / "bin" / "xdg-open";
        // The script collects its lines in a .part file and renames it at the end. Opened waits
        // for the final name to appear, so it cannot read a half-written log. The closing argc
        // line shows whether the address arrived in one piece.
        Write(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log_.string() +
                          ".part'; done\nprintf 'argc %s\\n' \"$#\" >> '" + log_.string() + ".part'\nmv '" +
                          log_.string() + ".part' '" + log_.string() + "'\n");
        // Without the execute bit the search along PATH would pass the script over.
        chmod(opener.c_str(), 0755);
        const char* path = getenv("PATH");
        savedPath_ = path ? path : "";
        // The folder goes in front so that this xdg-open is found before an installed one. The old
        // value stays behind it, because the script itself needs mv.
        setenv("PATH", ((dir_ / "bin").string() + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        PlatformFamily::TearDown();
    }
    // What the opener was given (waits for it; "" when it never ran).
    std::string Opened() {
        // Polls every 10 ms for at most 500 rounds, about 5 seconds, since the opener may still be
        // running when the built-in returns.
        for (int i = 0; i < 500 && !fs::exists(log_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        // Removed after reading, so that the next call waits for a new log and does not return
        // this one again.
        fs::remove(log_);
        return s.str();
    }
    fs::path log_;
    std::string savedPath_;
};

// Quotes, a semicolon, a space and $( ) would each mean something to a shell. They must arrive
// unchanged in a single argument, with only the backslashes turned into slashes.
TEST_F(FakeOpener, AddressesReachTheOpenerAsOneArgument) {
    ErrorsReturn errors;
    RValue r = CallByName("url_open", {PlatStr("https:\\\\example.org\\\\a b\";rm -rf x'$(id)")});
    EXPECT_EQ(r.val, 0);
    EXPECT_EQ(Opened(), "https://example.org/a b\";rm -rf x'$(id)\nargc 1\n");
    // The second parameter is not handed on: the opener still counts one argument.
    r = CallByName("url_open_ext", {PlatStr("mailto:a@b.c"), PlatStr("_blank")});
    EXPECT_EQ(Opened(), "mailto:a@b.c\nargc 1\n");

    Write(dir_ / "save" / "page.html", "<p>");
    r = CallByName("url_open", {PlatStr("page.html")});
    EXPECT_EQ(r.val, 0);
    // A bare name that exists in the save area is opened as a file address. The expected path is
    // made canonical because the temporary folder may itself be reached through a link.
    EXPECT_EQ(Opened(), "file:" + fs::canonical(dir_ / "save" / "page.html").string() + "\nargc 1\n");
}

// Three rows stop with 0: a name that is no known file and has no scheme, a file address,
// recognised in capitals too, and a number in place of text. The javascript address gets further,
// so it reports a failed launch and still returns 1.
TEST_F(FakeOpener, RefusedAddresses) {
    ErrorsReturn errors;
    struct Case {
        std::vector<RValue> args;
        const char* message;
        double result;
    };
    const Case cases[] = {
        {{PlatStr("nowhere.html")},
         "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included "
         "file.",
         0},
        {{PlatStr("FILE:/etc/passwd")}, "file URI protocol not support.", 0},
        {{PlatNum(3)}, "Illegal argument type", 0},
        {{PlatStr("javascript:alert(1)")}, "Could not launch openUrl", 1},
    };
    for (const Case& c : cases) {
        errors.Clear();
        std::vector<RValue> args = c.args;
        RValue r = CallByName("url_open", args);
        EXPECT_EQ(r.val, c.result) << c.message;
        EXPECT_NE(std::string(errors.Last()).find(c.message), std::string::npos) << errors.Last();
    }
    EXPECT_FALSE(fs::exists(log_));
}

// Runs the system's own tool and keeps its output up to the first space, because these tools print
// the digest, then spaces, then the file name. The digests are 32 or 40 characters long, well
// within the buffer.
std::string PlatToolDigest(const char* tool, const fs::path& file) {
    const std::string command = std::string(tool) + " '" + file.string() + "'";
    FILE* p = popen(command.c_str(), "r");
    char buffer[128] = {};
    if (!p) return "";
    const size_t n = fread(buffer, 1, sizeof buffer - 1, p);
    pclose(p);
    std::string out(buffer, n);
    return out.substr(0, out.find(' '));
}

TEST_F(PlatformFamily, DigestsAndBase64) {
    std::string bytes;
    // Since 7 is odd, i * 7 taken modulo 256 runs through all 256 byte values. The very first byte
    // is zero, so a digest that treated the file as text would stop at once and differ.
    for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i * 7));
    Write(dir_ / "save" / "data.bin", bytes);
    // The two copies of data.bin differ, so the digest tells which one was read. only.bin exists
    // in the bundle alone and covers the fallback.
    Write(dir_ / "bundle" / "data.bin", "the bundled copy");
    Write(dir_ / "bundle" / "only.bin", "bundle only");
    struct Case {
        const char* builtin;
        const char* tool;
        const char* name;
        fs::path file;
    };
    const Case cases[] = {
        {"md5_file", "md5sum", "data.bin", dir_ / "save" / "data.bin"},  // the save area first
        {"sha1_file", "sha1sum", "data.bin", dir_ / "save" / "data.bin"},
        {"md5_file", "md5sum", "only.bin", dir_ / "bundle" / "only.bin"},
        {"sha1_file", "sha1sum", "only.bin", dir_ / "bundle" / "only.bin"},
    };
    for (const Case& c : cases) {
        RValue r = CallByName(c.builtin, {PlatStr(c.name)});
        EXPECT_EQ(PlatTextOf(r), PlatToolDigest(c.tool, c.file)) << c.builtin << " " << c.name;
        RValue_ReleaseToUndefined(&r);
    }
    RValue missing = CallByName("sha1_file", {PlatStr("missing.bin")});
    EXPECT_EQ(missing.kind & KIND_MASK, VALUE_STRING);
    // A missing file gives a string value with no text, not an empty string.
    EXPECT_EQ(RValue_GetText(&missing), nullptr);

    const std::pair<const char*, const char*> encode[] = {{"", ""}, {"abc", "YWJj"}, {"ab", "YWI="}};
    for (const auto& [plain, coded] : encode) {
        EXPECT_EQ(Platform_Base64Encode(plain, std::strlen(plain)), coded);
        EXPECT_EQ(Platform_Base64Decode(coded), plain);
    }
    // A stray "=" or a space ends the decoding. The two characters before it hold 12 bits, enough
    // for the single byte "a", and what follows is ignored.
    EXPECT_EQ(Platform_Base64Decode("YW=J"), "a");
    EXPECT_EQ(Platform_Base64Decode("YW Jj"), "a");
    EXPECT_EQ(Platform_Base64Decode("AGFi"), "");  // decoded data ends at its zero byte
    // The built-in's decoder gives what the runner's own decoder gives, groups cut anywhere.
    const char* texts[] = {"", "Q", "QU", "QUI", "QUJD", "QUJDRA", "QUJDRA==", "QUJD\nRA", "QU+/", "//79",
                           "QUJDREVGR0g", "QUJ=DREVGR0g", "QUJDREVGR0gx\xC3\xA9", "YW Jj"};
    for (const char* t : texts) {
        // The buffer is zero-filled and larger than the decoded data, so the result can be read as
        // a C string. For "QUJDRA" it has 6 * 3 / 4 + 4 = 8 bytes, of which "ABCD" takes four.
        std::vector<uint8_t> reference(std::strlen(t) * 3 / 4 + 4, 0);
        Base64_Decode(t, static_cast<int64_t>(reference.size()), reference.data(), true);
        EXPECT_EQ(Platform_Base64Decode(t), reinterpret_cast<const char*>(reference.data())) << t;
    }
    // Two bytes a character, low byte first, with no byte order mark and no terminator. The UTF-8
    // pair C3 A9 is the one character U+00E9, hence E9 00.
    EXPECT_EQ(Platform_Utf16Bytes("abc"), (std::vector<uint8_t>{0x61, 0, 0x62, 0, 0x63, 0}));
    EXPECT_EQ(Platform_Utf16Bytes("\xC3\xA9"), (std::vector<uint8_t>{0xE9, 0}));
}

TEST_F(PlatformFamily, ReleaseModeSwapsTheGridHandlers) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("tkl_release_mode", &id));
    // The registry is rebuilt with the grid built-ins in place before the Quendar ones, because
    // the switch is observed through the handler recorded for ds_grid_get.
    Function_FreeAll();
    DSFunctions_Register({});
    QuendarFunctions_Register();
    // Looks the name up afresh on each use and returns the handler's address, so the test sees
    // which function is installed without needing a grid.
    auto gridGet = [] {
        int32_t gid = -1;
        BuiltinHandler h = nullptr;
        Function_Find("ds_grid_get", &gid);
        Function_Get(gid, nullptr, &h, nullptr, nullptr);
        return h;
    };
    CallByName("tkl_release_mode", {PlatNum(1)});
    EXPECT_EQ(gridGet(), F_ds_grid_get_unchecked);
    CallByName("tkl_release_mode", {PlatNum(0)});
    EXPECT_EQ(gridGet(), F_ds_grid_get);
}

// Handles count from 1, and a deleted one is given out again: the second add also gets 1. Handle 0
// is refused with a message.
TEST_F(PlatformFamily, VirtualKeyHandles) {
    ErrorsReturn errors;
    RValue first = CallByName("virtual_key_add", {PlatNum(0), PlatNum(0), PlatNum(10), PlatNum(10), PlatNum(65)});
    EXPECT_EQ(first.val, 1);
    CallByName("virtual_key_delete", {PlatNum(1)});
    EXPECT_EQ(CallByName("virtual_key_add", {PlatNum(0), PlatNum(0), PlatNum(10), PlatNum(10), PlatNum(65)}).val, 1);
    CallByName("virtual_key_hide", {PlatNum(0)});
    EXPECT_NE(std::string(errors.Last()).find("Illegal virtual key handle"), std::string::npos);
    CallByName("virtual_key_delete", {PlatNum(1)});
}

TEST_F(PlatformFamily, FolderDeletionRemovesLinksWithoutFollowingThem) {
    const fs::path tree = dir_ / "save" / "tree";
    const fs::path outside = dir_ / "outside";
    fs::create_directories(tree / "sub");
    fs::create_directories(outside);
    Write(outside / "keep.txt", "keep");
    Write(tree / "sub" / "locked.txt", "ro");
    // permissions replaces the whole mode by default, so the file is left readable by its owner
    // and nothing more. The deletion has to cope with such a file inside the tree.
    fs::permissions(tree / "sub" / "locked.txt", fs::perms::owner_read);
    // The link points to a folder outside the tree. The deletion may remove the link itself but
    // must not descend through it, which keep.txt shows by surviving.
    fs::create_directory_symlink(outside, tree / "link");
    RValue name = PlatStr("tree");
    RValue r;
    F_DirectoryDestroy(r, nullptr, nullptr, 1, &name);
    RValue_ReleaseToUndefined(&name);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

// ---- the pending achievement file ----
std::string PlatRecord(int32_t type, const std::string& name, uint32_t value) {
    std::string r;
    // A record is a four-byte type, the name with its zero byte, and a four-byte value, both
    // numbers low byte first. PlatRecord(1, "a", 100) gives 01 00 00 00 61 00 64 00 00 00, ten
    // bytes.
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>((static_cast<uint32_t>(type) >> (8 * i)) & 0xFF));
    r += name;
    r.push_back('\0');
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return r;
}

TEST_F(PlatformFamily, AchievementFileRoundTripsAndMends) {
    const fs::path file = dir_ / "save" / "playerachievementcache.dat";
    const std::string three = PlatRecord(1, "a", 100) + PlatRecord(2, "b", 0x3F000000u) + PlatRecord(7, "c", 0);
    Write(file, three);
    AchievementCache_Clear();
    AchievementCache_Load();
    ASSERT_EQ(AchievementCache_Entries().size(), 3u);
    EXPECT_EQ(AchievementCache_Entries()[1].name, "b");
    // With the loaded file gone, the bytes read back below can only come from the save.
    fs::remove(file);
    ASSERT_TRUE(AchievementCache_Save());
    std::ifstream in(file, std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compared byte for byte, so types and values have to survive unchanged, whatever their bits
    // stand for.
    EXPECT_EQ(back, three);

    // An emptied list empties its file: removed entries do not come back at the next load.
    AchievementCache_Clear();
    ASSERT_TRUE(AchievementCache_Save());
    EXPECT_EQ(fs::file_size(file), 0u);

    // Records that run past the data stop the load there.
    const std::string cut[] = {three.substr(0, three.size() - 2), PlatRecord(1, "a", 1) + std::string("\x01\0\0\0noend", 9),
                               std::string("\x01\0", 2)};
    // The first input is 28 of 30 bytes, so two ten-byte records are whole and the third lacks
    // half its value. The second has one whole record, then a name with no zero byte. The third
    // ends inside the type.
    const size_t kept[] = {2, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<AchievementEntry> e =
            AchievementCache_Parse(reinterpret_cast<const uint8_t*>(cut[i].data()), cut[i].size());
        EXPECT_EQ(e.size(), kept[i]) << i;
    }
}

TEST_F(PlatformFamily, AchievementListHoldsAtMost2049) {
    // A save area that cannot be written keeps the adds quick; the list grows all the same.
    ConsoleCapture quiet(ConsoleCapture::kAll);
    // An ordinary file takes the place of a folder, so no path below it can be created.
    Write(dir_ / "plain", "x");
    LoadSave_SetFolders((dir_ / "plain" / "save").c_str(), (dir_ / "bundle").c_str());
    const uint8_t value[4] = {0, 0, 0, 0};
    AchievementCache_Clear();
    // The bound is inclusive, so this adds one entry more than kAchievementCacheLimit. Only the
    // add after that is refused, and it leaves the size unchanged.
    for (size_t i = 0; i <= kAchievementCacheLimit; ++i) AchievementCache_Add(1, "n", value);
    EXPECT_EQ(AchievementCache_Entries().size(), kAchievementCacheLimit + 1);
    EXPECT_FALSE(AchievementCache_Add(1, "n", value));
    EXPECT_EQ(AchievementCache_Entries().size(), kAchievementCacheLimit + 1);
    // The list is not part of the fixture, so its entries are dropped here and not left for a
    // later test.
    AchievementCache_Clear();
}
}  // namespace
