// The packer's text description, written and read back by the loader; the packer program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/game_load.h"
#include "support/asset_test_support.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "core/vm_opcodes.h"
#include "packer/lib/asset_text.h"
#include "runner/asset_format.h"
#include "runner/language.h"
#include "runner/load_game.h"
#include "runner/options.h"
#include "core/timing.h"

using namespace asset_test;

namespace {

// Builds asset files from text descriptions and checks them in two ways: by loading them with the
// runner's loader and asking its global tables, and by following the offsets in the raw bytes. The
// loader tests share process-wide state, so the fixtures install the registries before each test
// and unload the game before releasing them. Error tests compare whole messages, including the
// line of the description or assembly file. The assembly tests add a temporary folder for their
// sources and small readers that walk chunks and variable chains. One test runs the packer program
// itself and loads what it wrote.
const std::string kFixture = std::string(QD_SOURCE_DIR) + "/tests/fixtures/min_game.txt";

// Reads through stream buffer iterators, which skip no whitespace, so line breaks survive and
// reported line numbers stay right. A file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class PackerTest : public ::testing::Test {
protected:
    void SetUp() override { LoaderRegistries::Install(); }
    void TearDown() override {
        // The game is unloaded first, while the registries it was loaded with are still installed.
        UnloadGameData();
        LoaderRegistries::Release();
    }
};

TEST_F(PackerTest, DescriptionRoundTripsThroughTheLoader) {
    packer::AssetWriter w;
    std::string error;
    // The second argument is the folder against which file names inside the description are
    // resolved.
    ASSERT_TRUE(packer::ParseAssetDescription(ReadText(kFixture), QD_SOURCE_DIR "/tests/fixtures", &w, &error))
        << error;
    ASSERT_TRUE(LoadBoth(w.Build(&error))) << error;
    EXPECT_STREQ(Runner_GeneralHeader().gameName, "Min Game");
    EXPECT_EQ(Runner_GeneralHeader().gameId, 77u);
    EXPECT_EQ(Runner_GeneralHeader().infoFlags, 0x20u);
    EXPECT_FLOAT_EQ(Runner_GeneralHeader().gameSpeed, 30.0f);
    EXPECT_EQ(Timing_GetSleepMargin(), 2);
    ASSERT_EQ(Runner_GameOptions().constantCount, 1);
    EXPECT_STREQ(Runner_GameOptions().constantValues[0], "A \"quoted\" title");
    EXPECT_STREQ(Language_Text(0, 0), "Hello there");
    EXPECT_STREQ(Strings_Get(0), "first string");
    uint32_t len;
    const uint8_t* code = Code_GetBytecode(0, &len);
    // The entry must exist before its words are read, so a null pointer ends the test here.
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(len, 16u);
    // The loader has replaced the file's reference with the runtime slot of x, counted from
    // VARIABLE_SLOT_BASE. The bits of 0xA0000000 at the top of the word must still be there.
    EXPECT_EQ(asset::LoadU32(code + 4), 0xA0000000u | uint32_t(VARIABLE_SLOT_BASE + Variable_LookupSlotByName("x")));
    EXPECT_EQ(asset::LoadU32(code + 12), 0u);  // show_debug_message is function 0
    EXPECT_EQ(AssetFile_Tables().globCount, 1u);
}

TEST_F(PackerTest, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"[GEN8]\nbogus = 1\n", "line 2: unknown GEN8 key bogus"},
        {"game_id = 1\n", "line 1: value before the first section"},
        {"[GEN8]\ngame_id = abc\n", "line 2: game_id: 'abc' is not a number"},
        {"[SCPT]\nscript = s nocode\n", "line 2: no code entry named nocode"},
        {"[OPTN]\nconstant = \"open\n", "line 2: unclosed quote"},
        {"[WHAT]\n", "line 1: unknown section [WHAT]"},
        {"[CODE a]\nhex = 0\n", "line 2: hex bytes come in pairs: 0"},
        {"[CODE a]\nfile = no/such.bin\n", "line 2: cannot read ./no/such.bin"},
    };
    for (const Case& c : cases) {
        // A fresh writer for each case keeps what a failed parse had already added out of the next
        // one.
        packer::AssetWriter w;
        std::string error;
        EXPECT_FALSE(packer::ParseAssetDescription(c.text, ".", &w, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    packer::AssetWriter w;
    std::string error;
    // This description parses, and the mistake shows only in Build. The entry is 4 bytes long, so
    // an instruction at offset 0 leaves no room for the reference word that would follow at offset
    // 4.
    ASSERT_TRUE(packer::ParseAssetDescription("[CODE a]\nhex = 00000000\nvar_ref = 0 x\n", ".", &w, &error));
    EXPECT_TRUE(w.Build(&error).empty());
    EXPECT_EQ(error, "reference to x lies outside the bytecode of a");
}

TEST_F(PackerTest, RawChunksAndOrder) {
    packer::AssetWriter w;
    std::string error;
    ASSERT_TRUE(packer::ParseAssetDescription(
        "[CHUNK SPRT]\nu32 = 1 2\nstring = name\nhex = aabb\n[ORDER]\nchunks = SPRT GEN8\n", ".", &w, &error))
        << error;
    const std::vector<uint8_t> f = w.Build();
    ASSERT_GE(f.size(), 32u);
    EXPECT_EQ(asset::LoadU32(&f[8]), asset::kTagSPRT);
    // The body is two numbers (8 bytes), a string reference (4) and two hex bytes, 14 in all. The
    // length leaves out the chunk's own 8-byte header.
    EXPECT_EQ(asset::LoadU32(&f[12]), 14u);
    // The body starts at 16 and the two numbers fill 16 to 23, so the string reference is at 24.
    // It holds the file offset of the text itself, and the text's length is in the word just
    // before.
    const uint32_t nameAt = asset::LoadU32(&f[24]);
    EXPECT_STREQ(reinterpret_cast<const char*>(&f[nameAt]), "name");
    EXPECT_EQ(asset::LoadU32(&f[nameAt - 4]), 4u);
    // The next chunk begins at 16 + 14 = 30, directly after the body, with no padding to a
    // multiple of four.
    EXPECT_EQ(asset::LoadU32(&f[16 + 14]), asset::kTagGEN8);
}

TEST_F(PackerTest, ProgramWritesTheFile) {
    const std::string out = ::testing::TempDir() + "packer_test.win";
    const std::string cmd = std::string(QD_BINARY_DIR) + "/tools/packer " + kFixture + " " + out;
    ASSERT_EQ(system(cmd.c_str()), 0);
    // The written file is taken through the loading steps one by one: read it, scan the header
    // chunks, then process the data chunks.
    ASSERT_TRUE(GameData_LoadFile(out.c_str()));
    EXPECT_TRUE(ScanHeaderChunks(GameData_Data(), GameData_Size()));
    EXPECT_TRUE(ProcessDataChunks(GameData_Data(), GameData_Size()));
    EXPECT_STREQ(Runner_GeneralHeader().gameName, "Min Game");
    // A missing description must give a non-zero exit status. The program's error output is
    // discarded to keep the test log quiet.
    const std::string bad = std::string(QD_BINARY_DIR) + "/tools/packer /no/such.txt " + out + " 2>/dev/null";
    EXPECT_NE(system(bad.c_str()), 0);
}

// ---- assembly source for code entries ----

// The body of the first chunk with this tag (file offset), or 0.
uint32_t ChunkBody(const std::vector<uint8_t>& f, uint32_t tag, uint32_t* length = nullptr) {
    // Each step passes the 8-byte chunk header and the body, so a chunk at 8 with length 14 leads
    // to the next at 30. The result 0 can mean "not found" because no body starts before offset
    // 16; *length is then left unchanged.
    for (uint32_t p = 8; p + 8 <= f.size(); p += 8 + asset::LoadU32(&f[p + 4]))
        if (asset::LoadU32(&f[p]) == tag) {
            if (length) *length = asset::LoadU32(&f[p + 4]);
            return p + 8;
        }
    return 0;
}
// The offset must point at the characters of a zero-terminated string, not at the length word
// before them.
std::string TextAt(const std::vector<uint8_t>& f, uint32_t at) { return reinterpret_cast<const char*>(&f[at]); }

struct VariRecord {
    // In the file, scope=global becomes kind -5 and scope=local kind -7. For a local the id is its
    // slot in the code entry.
    int32_t kind, id;
    std::vector<uint32_t> places;  // file offsets of the instructions on its chain
};

// VARI records by "name kind id", with their chains walked (28-bit distances).
std::map<std::string, VariRecord> ReadVari(const std::vector<uint8_t>& f, int32_t counts[3]) {
    uint32_t len = 0;
    const uint32_t b = ChunkBody(f, asset::kTagVARI, &len);
    std::map<std::string, VariRecord> out;
    for (int i = 0; i < 3; ++i) counts[i] = asset::LoadI32(&f[b + 4 * i]);
    // Three counts take the first 12 bytes, then come records of 20 bytes: name offset, kind, id,
    // number of uses and offset of the first use.
    for (uint32_t p = 12; p + 20 <= len; p += 20) {
        VariRecord r{asset::LoadI32(&f[b + p + 4]), asset::LoadI32(&f[b + p + 8]), {}};
        uint32_t at = asset::LoadU32(&f[b + p + 16]);
        // The use count ends the walk, not a marker in the chain. A record with no uses keeps an
        // empty list.
        for (uint32_t n = asset::LoadU32(&f[b + p + 12]); n > 0; --n) {
            r.places.push_back(at);
            // The distance to the next use is in the word after the instruction, below four bits
            // that belong to something else. With 0xA0000018 at an instruction at 400, the next
            // one is at 424.
            at += asset::LoadU32(&f[at + 4]) & 0x0FFFFFFF;
        }
        out[TextAt(f, asset::LoadU32(&f[b + p])) + " " + std::to_string(r.kind) + " " + std::to_string(r.id)] = r;
    }
    return out;
}

// Adds to the loader fixture a temporary folder from which asm files are read. The base is set up
// first and torn down last. Pack returns false both when the description is refused and when Build
// gives no bytes, with the reason in *error.
class PackerAsmTest : public PackerTest {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        PackerTest::SetUp();
        dir = std::filesystem::path(::testing::TempDir()) / ("packer_asm_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        PackerTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    bool Pack(const std::string& description, std::vector<uint8_t>* file, std::string* error) {
        packer::AssetWriter w;
        if (!packer::ParseAssetDescription(description, dir.string(), &w, error)) return false;
        *file = w.Build(error);
        return !file->empty();
    }
};

TEST_F(PackerAsmTest, AssemblyBuildsStringsVariableRecordsChainsAndLocals) {
    // Two entries: a local "i" in different slots, a global, an instance variable, a built-in
    // variable, an argument read by its number, and calls by name.
    Write("a.asm",
          ".builtin argument_count\n"
          "push.s \"hi\"\nconv.s.v\npop.v.v $g$ scope=global\n"
          "push.i 1\nconv.i.v\npop.v.v $i$ scope=local\n"
          "push.l.v $i$\npush.v $x$\nadd.v.v\npopz.v\n"
          "push.v $argument_count$\npopz.v\n"
          "call.i scr_b argc=0\npopz.v\n");
    Write("b.asm",
          ".args 2\n"
          "push.i 2\nconv.i.v\npop.v.v $j$ scope=local\n"
          "push.i 3\nconv.i.v\npop.v.v $i$ scope=local\n"
          "push.v $a$ scope=-13 id=1\npush.g.v $g$\nadd.v.v\npopz.v\n"
          "push.s \"hi\"\nconv.s.v\ncall.i show_debug_message argc=1\npopz.v\n");
    const std::string description =
        "[STRG]\nstring = first\n"
        "[CODE tkl_a]\nasm = a.asm\n[CODE tkl_b]\nasm = b.asm\n"
        "[SCPT]\nscript = scr_b tkl_b\n[GLOB]\ncode = tkl_a\n";
    std::vector<uint8_t> f;
    std::string error;
    ASSERT_TRUE(Pack(description, &f, &error)) << error;

    int32_t counts[3];
    const auto vari = ReadVari(f, counts);
    EXPECT_EQ(counts[0], 1);  // g
    EXPECT_EQ(counts[1], 1);  // x (the argument read by number names no variable)
    // Entry a has one local and b has two. The count is the larger of these, not their sum of 3.
    EXPECT_EQ(counts[2], 2);  // tkl_b: j, i
    ASSERT_TRUE(vari.count("g -5 0")) << vari.size();
    EXPECT_EQ(vari.at("g -5 0").places.size(), 2u);  // pop in a, push.g in b: one chain over both entries
    ASSERT_TRUE(vari.count("i -7 0"));
    ASSERT_TRUE(vari.count("i -7 1"));  // the same name in another slot is its own record
    // These are the pop and the push.l in a, where i is the first local and gets slot 0. In b it
    // comes after j, so it gets slot 1 and has a single use.
    EXPECT_EQ(vari.at("i -7 0").places.size(), 2u);
    EXPECT_EQ(vari.at("i -7 1").places.size(), 1u);
    EXPECT_TRUE(vari.count("j -7 0"));
    EXPECT_TRUE(vari.count("x -1 0"));
    EXPECT_TRUE(vari.count("argument_count -6 -6"));  // built-ins are found by name at load
    // Map keys start with the variable's name and a space, so this prefix would find a record
    // named a of whatever kind and id.
    for (const auto& [key, r] : vari) EXPECT_NE(key.substr(0, 2), "a ") << "an argument read by number is on no chain";

    // The string operands hold the file's string-table index of their text (0 is "first").
    uint32_t strgLen = 0;
    const uint32_t strg = ChunkBody(f, asset::kTagSTRG, &strgLen);
    const uint32_t codeBody = ChunkBody(f, asset::kTagCODE);
    const uint32_t entryA = asset::LoadU32(&f[codeBody + 4]);
    // As the stored distance counts from its own field, 12 is added to the entry's offset before
    // the distance itself.
    const uint32_t bytecodeA = entryA + 12 + asset::LoadI32(&f[entryA + 12]);
    // The first instruction of a is push.s, so the word after it is the string index of "hi".
    const uint32_t hiIndex = asset::LoadU32(&f[bytecodeA + 4]);
    // The table's offsets follow a 4-byte count and point at each string's length word, so 4 more
    // bytes lead to the text.
    EXPECT_EQ(TextAt(f, asset::LoadU32(&f[strg + 4 + 4 * hiIndex]) + 4), "hi");
    EXPECT_EQ(TextAt(f, asset::LoadU32(&f[strg + 4]) + 4), "first");
    // Argument word and locals of b; its argument read keeps its number.
    const uint32_t entryB = asset::LoadU32(&f[codeBody + 8]);
    // The 2 comes from the .args line of b.asm; the next half-word is its number of locals, j and
    // i.
    EXPECT_EQ(asset::LoadU16(&f[entryB + 8]), 2u);
    EXPECT_EQ(asset::LoadU16(&f[entryB + 10]), 2u);

    // Loaded by the runner's loader: every chain patched, the scripts and functions found by name.
    // The built-in variable the file names is registered, and the scripts' names come from SCPT.
    BuiltinVariable_Add("argument_count", nullptr, nullptr);
    ASSERT_TRUE(LoadBoth(f, Engine_ChunkReaders()));
    EXPECT_FALSE(LoaderRegistries::FatalRaised());
}

TEST_F(PackerAsmTest, AssemblyErrorsNameTheFileAndItsLine) {
    Write("bad.asm", "push.i 1\nfrobnicate.v\n");
    // This source is valid on its own, so the last two cases can fail only through how the
    // description uses it.
    Write("ok.asm", "push.i 1\npopz.i\n");
    // A mistake inside an assembly file is reported with the name as written and both line
    // numbers. A file that cannot be read is reported with its full path, which is why that text
    // is built from dir.
    struct Case {
        std::string text, error;
    } cases[] = {
        {"[CODE a]\nasm = bad.asm\n", "line 2: bad.asm: line 2: unknown instruction 'frobnicate.v'"},
        {"[CODE a]\nasm = none.asm\n", "line 2: cannot read " + (dir / "none.asm").string()},
        {"[CODE a]\nasm = ok.asm\nhex = 00000000\n", "line 2: asm cannot be combined with hex or file in one code entry"},
        {"[CODE a]\nasm = ok.asm\nasm = ok.asm\n", "line 3: one asm file per code entry"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f;
        std::string error;
        EXPECT_FALSE(Pack(c.text, &f, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
