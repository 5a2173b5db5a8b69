// Extension packages read from EXTN chunks the writer makes: the tables preparation builds, which
// package wins a name, the dropped "QuendarGames" packages, the 16 kept argument types, calls through
// the bound functions of dll_echo.so, and bodies that do not hold together.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/dll_calls.h"
#include "io/extensions.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_format.h"
#include "runner/save_area.h"
#include "support/console_capture.h"
#include "support/values.h"

namespace fs = std::filesystem;
using packer::ExtensionFileSpec;
using packer::ExtensionFunctionSpec;
using packer::ExtensionPackageSpec;
using testsupport::Num;
using testsupport::Str;

namespace {
// Each test starts from a fresh folder pair and reset extension state. The usual path is Load,
// then lookups by name, then Extension_Prepare, then kinds and calls by id.
class Extensions : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart. Tests within one
        // process share the path, so leftovers are removed before the folders are made.
        root = fs::temp_directory_path() / ("qd_ext_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "game");
        fs::copy_file(fs::path(QD_BINARY_DIR) / "tests/dll_echo.so", root / "game/dll_echo.so");
        LoadSave_SetFolders((root / "save/").c_str(), (root / "game/").c_str());
        Extensions_ResetState();
    }
    void TearDown() override {
        Extensions_ResetState();
        LoadSave_SetFolders("", "");
        fs::remove_all(root);
    }
    // Builds a file holding the packages and reads its EXTN chunk.
    bool Load(const std::vector<ExtensionPackageSpec>& packages) {
        // The built bytes stay in the member, so a test can patch them and run LoadChunk again
        // without the writer.
        packer::AssetWriter w;
        packer::AddExtensions(w, packages);
        file = w.Build();
        return LoadChunk();
    }
    // Walks the chunks by tag and length up to EXTN. The loader gets the whole file as well as the
    // body because the offsets stored in the body count from the start of the file.
    bool LoadChunk() {
        uint32_t pos = asset::kFormHeaderSize;
        while (pos + asset::kChunkHeaderSize <= file.size()) {
            uint32_t tag, length;
            std::memcpy(&tag, &file[pos], 4);
            std::memcpy(&length, &file[pos + 4], 4);
            if (tag == asset::kTagEXTN)
                return Extension_Load(file.data(), uint32_t(file.size()), &file[pos + asset::kChunkHeaderSize], length);
            // The stored length leaves out the header: with an 8-byte header, a 20-byte body moves
            // the position by 28.
            pos += asset::kChunkHeaderSize + length;
        }
        // Returning false alone would look like a refused body to a caller that expects refusal,
        // so a missing chunk is recorded as a failure of its own.
        ADD_FAILURE() << "no EXTN chunk";
        return false;
    }
    static ExtensionPackageSpec Package(const std::string& name, std::vector<ExtensionFunctionSpec> functions) {
        ExtensionPackageSpec p;
        p.name = name;
        ExtensionFileSpec f;
        f.fileName = "dll_echo.so";
        f.functions = std::move(functions);
        p.files.push_back(f);
        return p;
    }
    // Argument type 0 is a real and 1 a string. The result type is 1 for a string, and the default
    // 2 goes with the real-result exports.
    static ExtensionFunctionSpec Function(const std::string& name, int32_t id, const std::string& external,
                                          std::vector<int32_t> types = {}, int32_t returnType = 2) {
        ExtensionFunctionSpec f;
        f.name = name;
        f.id = id;
        f.externalName = external;
        f.argTypes = std::move(types);
        f.returnType = returnType;
        return f;
    }
    fs::path root;
    std::vector<uint8_t> file;
    testsupport::ConsoleCapture consoles{testsupport::ConsoleCapture::kAll};
};

TEST_F(Extensions, NoPackagesGiveOneEmptyEntry) {
    ASSERT_TRUE(Load({}));
    EXPECT_EQ(Extension_PackageCount(), 0);
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_MaxId(), 0);
    EXPECT_EQ(Extension_Kind(0), -1);
    EXPECT_EQ(Extension_DllIndex(0), -1);
    RValue result = Num(5);
    EXPECT_FALSE(Extension_Call(0, 0, nullptr, &result));
    EXPECT_EQ(result.val, 5);  // untouched
    EXPECT_EQ(Extension_FindFunction("anything"), -1);
}

TEST_F(Extensions, PackagesBindTheirFunctionsByIdAndTheFirstWinsAName) {
    // An absent package still takes a slot: the count below is 4 and index 1 gives null.
    ExtensionPackageSpec absent;
    absent.absent = true;
    ASSERT_TRUE(Load({
        Package("First", {Function("add", 3, "mix_rr_r", {0, 0}), Function("show", 1, "mix_sr_s", {1, 0}, 1)}),
        absent,
        Package("Second", {Function("add", 5, "mix_r_r", {0}), Function("count", 2, "echo_init_count")}),
        Package("QuendarGames", {Function("hidden", 9, "mix_r_r", {0})}),
    }));
    ASSERT_EQ(Extension_PackageCount(), 4);
    EXPECT_EQ(Extension_Package(1), nullptr);
    EXPECT_EQ(Extension_FindFunction("add"), 3);
    EXPECT_EQ(Extension_FindFunction("count"), 2);
    EXPECT_EQ(Extension_FindFunction("hidden"), -1);
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_Package(3), nullptr);  // dropped
    EXPECT_EQ(Extension_MaxId(), 5);
    // Indexed by id: 0 and 4 belong to no function. Id 5 is bound although its name "add" went to
    // id 3, so losing a name does not lose the id.
    const int32_t kinds[] = {-1, 0, 0, 0, -1, 0};
    for (int32_t id = 0; id <= 5; ++id) EXPECT_EQ(Extension_Kind(id), kinds[id]) << id;
    EXPECT_EQ(Extension_Kind(9), -1);

    std::vector<RValue> two = {Num(2), Num(10)};
    RValue result;
    ASSERT_TRUE(Extension_Call(3, 2, two.data(), &result));
    // The echo weights by position, so 2 and 10 give 22, while swapped arguments would give 14.
    EXPECT_EQ(result.val, 2 + 2 * 10);
    std::vector<RValue> mixed = {Str("hi"), Num(0.5)};
    ASSERT_TRUE(Extension_Call(1, 2, mixed.data(), &result));
    EXPECT_STREQ(RValue_GetText(&result), "s<hi>r<0.5>");
    // Another argument count than declared: 0 without a call.
    ASSERT_TRUE(Extension_Call(3, 1, two.data(), &result));
    // The result held text from the call before, so 0 shows that it was overwritten, and the call
    // still counts as handled.
    EXPECT_EQ(result.val, 0);
    // Three ids without a function: a gap in the table, one below it and one just past the highest
    // id, 5.
    EXPECT_FALSE(Extension_Call(4, 0, nullptr, &result));
    EXPECT_FALSE(Extension_Call(-1, 0, nullptr, &result));
    EXPECT_FALSE(Extension_Call(6, 0, nullptr, &result));
}

TEST_F(Extensions, SeventeenArgumentTypesKeepSixteenAndTheBindingIsRefused) {
    std::vector<int32_t> types(17, 0);
    // The 17th type differs from the others, so ArgType(16) giving 2 shows that neither this 1 nor
    // a neighbouring 0 is read back.
    types[16] = 1;
    ASSERT_TRUE(Load({Package("P", {Function("wide", 0, "real16_r", types)})}));
    const CExtensionFunction& f = Extension_Package(0)->files[0].functions[0];
    EXPECT_EQ(f.argCount, 17);
    EXPECT_EQ(f.ArgType(15), 0);
    EXPECT_EQ(f.ArgType(16), 2);  // past the 16 kept
    ASSERT_TRUE(Extension_Prepare());
    // The id keeps its kind although no library function is bound to it, which is why the call
    // below succeeds with 0 instead of returning false.
    EXPECT_EQ(Extension_Kind(0), 0);
    EXPECT_EQ(Extension_DllIndex(0), -1);
    EXPECT_NE(consoles.Text().find("has too many parameters (limit 16) - has 17"), std::string::npos);
    RValue result;
    // As many arguments as declared, so the 0 does not come from a count mismatch. Sixteen ones
    // reaching real16_r would have given 136.
    std::vector<RValue> args(17, Num(1));
    ASSERT_TRUE(Extension_Call(0, 17, args.data(), &result));
    EXPECT_EQ(result.val, 0);
}

TEST_F(Extensions, IdsNoTableCanHoldAreNotBound) {
    ASSERT_TRUE(Load({Package("P", {Function("neg", -4, "mix_r_r", {0}), Function("huge", 0x7FFFFFF0, "mix_r_r", {0}),
                                    Function("ok", 1, "mix_r_r", {0})})}));
    EXPECT_EQ(Extension_FindFunction("neg"), -1);
    EXPECT_EQ(Extension_FindFunction("huge"), -1);
    ASSERT_TRUE(Extension_Prepare());
    // Neither refused id stretches the table: the highest id is that of "ok", which binds normally
    // beside them.
    EXPECT_EQ(Extension_MaxId(), 1);
    EXPECT_EQ(Extension_Kind(1), 0);
}

TEST_F(Extensions, BodiesThatDoNotHoldTogetherAreRefused) {
    ASSERT_TRUE(Load({Package("P", {Function("f", 0, "mix_rr_r", {0, 0})})}));
    const std::vector<uint8_t> good = file;
    // The EXTN body's offset in the file.
    uint32_t body = 0;
    // Finds the body again by hand, since the patches need its offset. Zero can stand for "not
    // found" because the form header comes first.
    for (uint32_t pos = asset::kFormHeaderSize; pos + 8 <= good.size();) {
        uint32_t tag, length;
        std::memcpy(&tag, &good[pos], 4);
        std::memcpy(&length, &good[pos + 4], 4);
        if (tag == asset::kTagEXTN) body = pos + 8;
        pos += 8 + length;
    }
    ASSERT_NE(body, 0u);
    auto word = [&](uint32_t at) {
        uint32_t v;
        std::memcpy(&v, &file[at], 4);
        return v;
    };
    auto set = [&](uint32_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    // Follows the first entry at each level: the body holds a count and then package offsets, a
    // package has its file count at 12 and first file offset at 16, and a file record has its
    // function count at 16 and first function offset at 20.
    const uint32_t package = word(body + 4);
    const uint32_t fileRecord = word(package + 16);
    const uint32_t function = word(fileRecord + 20);
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
    };
    // Each case damages one word. Some values also probe 32-bit arithmetic: 0xFFFFFFF0 + 16 wraps
    // to 0, as does 0x40000000 entries of 4 bytes. The last case leaves two bytes before the end
    // of the file, too few for a terminated name.
    const Case cases[] = {
        {"package count past the chunk", body, 1000},
        {"package offset past the file", body + 4, 0xFFFFFFF0u},
        {"file count past the file", package + 12, 0x40000000u},
        {"file offset past the file", package + 16, uint32_t(good.size())},
        {"text offset past the file", package, 0x7FFFFFFFu},
        {"function count past the file", fileRecord + 16, 0x10000000u},
        {"function offset 0", fileRecord + 20, 0},
        {"argument count past the file", function + 20, 0x20000000u},
        {"name text without its terminator", function, uint32_t(good.size() - 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file = good;
        set(c.at, c.value);
        EXPECT_FALSE(LoadChunk());
        // The first case follows a good load of one package, so a refused load must also clear
        // what was there before.
        EXPECT_EQ(Extension_PackageCount(), 0);
    }
    // The undamaged bytes load again, so the refusals came from the patches and leave nothing
    // behind that blocks a later load.
    file = good;
    EXPECT_TRUE(LoadChunk());
    // Two bytes cannot hold the 4-byte package count, even though the file itself goes on past
    // them.
    EXPECT_FALSE(Extension_Load(file.data(), uint32_t(file.size()), &file[body], 2));
}
}  // namespace
