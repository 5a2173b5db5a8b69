// What the packer tells a game's author before the runner would: calls of names the runner's built-ins
// (for the game's kind) do not have, calls with fewer arguments than a built-in declares, indices of
// objects and assets the description does not have, and the built-in constants written by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packer/lib/asset_text.h"
#include "runner/asset_format.h"

namespace {

// Packs tiny games written as text and compares the packer's warnings, errors and output bytes
// with exact expected values. ChecksGame builds the description and PackWith writes the assembly
// beside it, parses both and builds the file. The expected messages therefore depend on which line
// each part of the generated text falls on. Questionable calls still pack and give a warning,
// while out-of-range indices and bad constants stop the packing. For constants the test goes past
// the messages and reads the operand back out of the bytecode.
class PackerChecksTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process reuse the name, which works because TearDown removes the folder
        // after each.
        dir = std::filesystem::path(::testing::TempDir()) / ("packer_checks_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Packs `description` with main.asm holding `code`; the file's bytes in *file.
    bool PackWith(const std::string& description, const std::string& code, std::string* error,
                  std::vector<std::string>* warnings, std::vector<uint8_t>* file = nullptr) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the parser opens it. Opening also truncates, so nothing of the
        // previous case's code remains.
        std::ofstream(dir / "main.asm") << code;
        packer::AssetWriter w;
        // A parse failure returns before *file is touched, so the caller's vector keeps what it
        // held. A failed Build, in contrast, stores its empty result there and is reported through
        // the return value.
        if (!packer::ParseAssetDescription(description, dir.string(), &w, error, warnings)) return false;
        std::vector<uint8_t> bytes = w.Build(error);
        if (file) *file = bytes;
        return !bytes.empty();
    }
};

// A game of one object whose global initialisation is main.asm (its line 1 is the file's line 1).
std::string ChecksGame(const std::string& header, const std::string& more = "") {
    return header + "\n[CODE init]\nasm = main.asm\n[GLOB]\ncode = init\n[OBJT oOne]\n[ROOM rMain]\n" + more;
}
constexpr const char* kNewer = "[GEN8]\nmajor_version = 2\nroom_order = 0";  // asm = main.asm is line 4
constexpr const char* kOlder = "[GEN8]\nmajor_version = 1\nroom_order = 0";

TEST_F(PackerChecksTest, CallsTheRunnerWouldRefuseOrMisreadAreWarnedWithTheirFileAndLine) {
    const struct {
        const char* what;
        const char* header;
        std::string code;
        std::string warning;  // empty: none
    } cases[] = {
        {"a misspelt built-in", kNewer, "call.i draw_selff argc=0\npopz.v\n",
         "line 5: main.asm: line 1: no built-in, script or extension function is named draw_selff: the game will not load"},
        {"fewer arguments than declared", kNewer,
         "; draw_text(10, 20) without its text\npush.i 20\nconv.i.v\npush.i 10\nconv.i.v\n"
         "loop: call.i draw_text argc=2\npopz.v\n",
         "line 5: main.asm: line 6: draw_text takes 3 arguments, the call passes 2"},
        {"no argc at all", kNewer, "call.i draw_text\npopz.v\n",
         "line 5: main.asm: line 1: draw_text takes 3 arguments, the call passes 0"},
        {"a built-in newer games have, in an older game", kOlder,
         "call.i draw_get_lighting argc=0\npopz.v\n",
         "line 5: main.asm: line 1: draw_get_lighting is not a built-in of a game of this kind ([GEN8] major_version "
         "1, info_flags 0x0): the game will not load"},
        {"a built-in older games have, in a newer game", kNewer,
         "push.i 0\nconv.i.v\ncall.i object_get_depth argc=1\npopz.v\n",
         "line 5: main.asm: line 3: object_get_depth is not a built-in of a game of this kind ([GEN8] major_version "
         "2, info_flags 0x0): the game will not load"},
        {"a correct call", kNewer, "push.s \"hi\"\nconv.s.v\ncall.i show_debug_message argc=1\npopz.v\n", ""},
        {"a variable count takes any", kNewer, "call.i choose argc=0\npopz.v\n", ""},
        {"more arguments than declared", kNewer,
         "push.i 1\nconv.i.v\npush.i 1\nconv.i.v\ncall.i abs argc=2\npopz.v\n", ""},
        {"a name in a comment", kNewer, "; call.i draw_selff argc=0\n", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        std::vector<std::string> warnings;
        // Packing must succeed in every case, as these findings are warnings and do not stop the
        // file from being written.
        ASSERT_TRUE(PackWith(ChecksGame(c.header), c.code, &error, &warnings)) << c.what << ": " << error;
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty()) << c.what << ": " << (warnings.empty() ? "" : warnings[0]);
        } else {
            // Exactly one warning is required, so a call reported twice fails as well. The
            // assertion also leaves the test before warnings[0] could be read from an empty
            // vector.
            ASSERT_EQ(warnings.size(), 1u) << c.what;
            EXPECT_EQ(warnings[0], c.warning) << c.what;
        }
    }
}

TEST_F(PackerChecksTest, ScriptsAndExtensionFunctionsAreNotBuiltInsToCheck) {
    // The second code entry uses the same main.asm, so both calls are packed twice, once in init
    // and once in scr. Neither may warn, because [SCPT] and [EXTN] declare the two names.
    const std::string game = ChecksGame(kNewer,
                                        "[CODE scr]\nasm = main.asm\n[SCPT]\nscript = my_script scr\n"
                                        "[EXTN ext]\nfile = ext.so - -\nfunction = ext_twice 1 0 ext_twice 0\n");
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(PackWith(game, "call.i my_script argc=0\npopz.v\ncall.i ext_twice argc=1\npopz.v\n", &error, &warnings))
        << error;
    // The streamed text is evaluated only when the expectation fails, and then the vector has a
    // first element.
    EXPECT_TRUE(warnings.empty()) << warnings[0];
}

TEST_F(PackerChecksTest, IndicesOutsideTheDescriptionAreErrorsUnlessTheGameIsDamagedOnPurpose) {
    const struct {
        const char* what;
        std::string more;
        std::string error;
    } cases[] = {
        {"an instance of object 5", "instance = 0 0 5 100001\n",
         "line 10: object 5 is not in the description (the description has 1 object; [PACKER] damaged = 1 writes it "
         "anyway)"},
        {"an instance of a negative object", "instance = 0 0 -7 100001\n",
         "line 10: a negative object index; the description has 1 object"},
        {"a view following object 1", "view = 1 0 0 64 48 0 0 64 48 32 32 -1 -1 1\n",
         "line 10: object 1 is not in the description (the description has 1 object; [PACKER] damaged = 1 writes it "
         "anyway)"},
        {"an object's sprite", "[OBJT oTwo]\nsprite = 0\n",
         "line 11: sprite 0 is not in the description (the description has 0 sprites; [PACKER] damaged = 1 writes "
         "it anyway)"},
        {"a sprite's frame", "[SPRT spr]\nsize = 1 1\nframe = 0 -\n",
         "line 12: TPAG item 0 is not in the description (the description has 0 TPAG items; [PACKER] damaged = 1 "
         "writes it anyway)"},
        {"a page of an item", "[TPAG]\nitem = 0 0 1 1 0 0 1 1 1 1 2\n[TXTR]\npage = 0 0 -\n",
         "line 11: texture page 2 is not in the description (the description has 1 texture page; [PACKER] damaged = "
         "1 writes it anyway)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PackWith(ChecksGame(kNewer, c.more), "", &error, nullptr)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // The same description marked as damaged on purpose is written as given.
        error.clear();
        // The [PACKER] section is appended at the end, so it leaves the earlier line numbers alone
        // and has to excuse an index that was given before it. The negative object index packs
        // this way too, although its message does not mention the setting.
        EXPECT_TRUE(PackWith(ChecksGame(kNewer, c.more) + "[PACKER]\ndamaged = 1\n", "", &error, nullptr))
            << c.what << ": " << error;
    }
    // Indices inside the description, and -1 for none, pack.
    std::string error;
    EXPECT_TRUE(PackWith(ChecksGame(kNewer, "instance = 0 0 0 100001\ninstance = 0 0 -1 100002\nview = 1 0 0 64 48 0 0 64 48 32 32 -1 -1 -1\n"),
                         "", &error, nullptr))
        << error;
}

// Where the operand of the first instruction of the first code entry's bytecode is.
size_t FirstOperandAt(const std::vector<uint8_t>& f) {
    // Chunks start after the 8-byte file header, each with a 4-byte tag, a 4-byte body length and
    // the body. The file must contain a CODE chunk, since the reads after the loop rely on having
    // stopped at one.
    size_t pos = 8;
    while (pos + 8 <= f.size() && asset::LoadU32(&f[pos]) != asset::kTagCODE) pos += 8 + asset::LoadU32(&f[pos + 4]);
    const uint32_t entry = asset::LoadU32(&f[pos + 12]);
    // The distance to the bytecode is signed and counts from the field that holds it, at entry +
    // 12. For an entry at 200 whose field holds -112, the bytecode starts at 212 - 112 = 100 and
    // the operand is at 104.
    const uint32_t bytecode = entry + 12 + uint32_t(asset::LoadI32(&f[entry + 12]));
    return bytecode + 4;
}
uint32_t FirstOperand(const std::vector<uint8_t>& f) { return asset::LoadU32(&f[FirstOperandAt(f)]); }

TEST_F(PackerChecksTest, BuiltInConstantsAreTakenByNameForTheGamesKind) {
    const struct {
        const char* header;
        const char* code;
        uint32_t operand;  // of the first instruction
        const char* error;  // empty: packs
    } cases[] = {
        {kNewer, "push.i vk_right\npopz.i\n", 39, ""},
        {kNewer, "push.i VK_Right\npopz.i\n", 39, ""},  // as the runner finds constants: case ignored
        {kNewer, "push.i c_orange\npopz.i\n", 4235519, ""},
        {kNewer, "push.i ev_gesture_tap\npopz.i\n", 0, ""},
        {kNewer, "push.e ev_other\npopz.e\n", 7, ""},
        {kOlder, "push.i ev_gesture_tap\npopz.i\n", 0, "line 5: main.asm: line 1: bad int32 'ev_gesture_tap'"},
        {kNewer, "push.i vk_nosuch\npopz.i\n", 0, "line 5: main.asm: line 1: bad int32 'vk_nosuch'"},
        {kNewer, "push.i pi\npopz.i\n", 0, "line 5: main.asm: line 1: constant pi is not a whole number"},
    };
    for (const auto& c : cases) {
        std::string error;
        std::vector<uint8_t> f;
        const bool packed = PackWith(ChecksGame(c.header), c.code, &error, nullptr, &f);
        // A non-empty expected text marks a case that must fail. Its operand is not compared,
        // because there is no file to read it from.
        if (*c.error) {
            EXPECT_FALSE(packed) << c.code;
            EXPECT_EQ(error, c.error) << c.code;
            continue;
        }
        ASSERT_TRUE(packed) << c.code << ": " << error;
        if (std::strncmp(c.code, "push.e", 6) == 0) continue;  // the immediate sits in the instruction word
        EXPECT_EQ(FirstOperand(f), c.operand) << c.code;
    }
    // A real constant is taken as a double.
    std::string error;
    std::vector<uint8_t> f;
    ASSERT_TRUE(PackWith(ChecksGame(kNewer), "push.d pi\npopz.d\n", &error, nullptr, &f)) << error;
    double pi = 0;
    // The eight operand bytes are copied because their place in the file need not be aligned for a
    // double.
    std::memcpy(&pi, &f[FirstOperandAt(f)], sizeof pi);
    // The expected value passes through float, giving about 3.14159274 instead of 3.14159265. The
    // comparison is exact, so a constant kept in full double precision would fail.
    EXPECT_EQ(pi, double(3.14159265358979323846f));
}

}  // namespace
