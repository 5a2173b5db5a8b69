// The loader against files made by the writer: container, passes, dispatch, header rows, options,
// languages, code chains, opcode remapping and texture pages.
#include <gtest/gtest.h>

#include <cstring>

#include "support/asset_test_support.h"
#include "core/run_state.h"
#include "packer/lib/asset_writer.h"
#include "runner/asset_format.h"
#include "runner/command_line.h"
#include "runner/language.h"
#include "runner/load_game.h"
#include "runner/options.h"
#include "runner/shell_state.h"
#include "core/variable_ids.h"
#include "core/timing.h"

using namespace asset_test;
using packer::AssetWriter;

namespace {

// Fixture for loads that go through process-wide state. Each test starts with the registries
// installed, the debug console captured in debug_ and start-up settings at their defaults.
// TearDown undoes this even when an ASSERT ends the test early. Tests that load several files in a
// row unload between them where leftovers could satisfy the next check.
class AssetFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoaderRegistries::Install();
        // The old console is saved before it is replaced. debug_ dies with the fixture, so the
        // global pointer must be put back before then.
        saved_ = DebugConsole();
        Console_SetDebug(&debug_);
        // Settings outlive a test, and one test here turns inAWindow on, so each test begins from
        // a default-built set.
        CommandLine_SetSettings(StartupSettings{});
    }
    void TearDown() override {
        // The console goes back first, so whatever the unload prints no longer lands in debug_.
        Console_SetDebug(saved_);
        UnloadGameData();
        LoaderRegistries::Release();
    }
    CaptureConsole debug_;
    tagIConsole* saved_ = nullptr;
};

// push.v of a variable (operand top bits 0xA) and a call of a function, newer encoding.
const std::vector<uint8_t> kPushVar = {0xFF, 0xFF, 0x05, 0xC0, 0x00, 0x00, 0x00, 0xA0};
// Like kPushVar, this is two little-endian words: the instruction with its opcode in the last
// byte, then at +4 the operand that the loader patches. At 8 bytes each, the pieces are easy to
// place in reference lists.
const std::vector<uint8_t> kCall = {0x00, 0x00, 0x02, 0xD9, 0x00, 0x00, 0x00, 0x00};

// Joins the pieces in order. With 8-byte pieces, piece i starts at 8 * i, which is where the 0, 8
// and 16 in the varRefs and funcRefs lists come from.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Returns the body of the first chunk with this tag, or nullptr. The walk starts at 8, past the
// container's own tag and length, and the loop condition keeps both words of a chunk header
// readable. The result points into hay, so it is lost if the vector reallocates.
const uint8_t* Find(const std::vector<uint8_t>& hay, uint32_t tag) {
    for (size_t p = 8; p + 8 <= hay.size();) {
        uint32_t t, l;
        memcpy(&t, &hay[p], 4);
        memcpy(&l, &hay[p + 4], 4);
        if (t == tag) return &hay[p + 8];
        // The length word counts the body alone, so the 8 bytes of tag and length are added to
        // reach the next chunk.
        p += 8 + l;
    }
    return nullptr;
}

// Versions are left at the writer's defaults, and these alone must give the newer mode and the new
// bytecode. The room order is unsorted on purpose: 3, 1, 2 must come back in file order.
TEST_F(AssetFileTest, MinimalFileLoadsAndKeepsHeaderFields) {
    AssetWriter w;
    w.header.gameName = "Min";
    w.header.configName = "Release";
    w.header.gameId = 4242;
    w.header.windowWidth = 320;
    w.header.windowHeight = 200;
    w.header.infoFlags = 0x8001;
    w.header.roomOrder = {3, 1, 2};
    w.header.gameSpeed = 30.0f;
    ASSERT_TRUE(LoadBoth(w.Build()));
    EXPECT_STREQ(Runner_GeneralHeader().gameName, "Min");
    EXPECT_STREQ(Runner_GeneralHeader().configName, "Release");
    EXPECT_EQ(Runner_GeneralHeader().gameId, 4242u);
    EXPECT_EQ(Runner_GeneralHeader().windowWidth, 320);
    EXPECT_EQ(Runner_GeneralHeader().infoFlags, 0x8001u);
    ASSERT_EQ(Runner_GeneralHeader().roomOrderCount, 3u);
    EXPECT_EQ(GeneralHeader_RoomOrder(0), 3u);
    EXPECT_EQ(GeneralHeader_RoomOrder(2), 2u);
    EXPECT_TRUE(Runner_NewerMode());
    EXPECT_TRUE(Runner_NewBytecode());
    EXPECT_TRUE(Runner_GeneralHeader().hasGameSpeed);
    EXPECT_DOUBLE_EQ(Run_GameSpeed(), 30.0);
    // The name is a pointer into the loaded file, not a copy, so it is good only until the data is
    // unloaded.
    EXPECT_TRUE(GameData_Contains(Runner_GeneralHeader().gameName));
}

// Each bytecode-version row puts the room order (and later fields) elsewhere; the writer and the
// loader must agree on every row, and the version-gated fields must appear only from their row on.
TEST_F(AssetFileTest, HeaderFieldsForEachBytecodeVersionRow) {
    // The list has the versions on both sides of each gate tested below. Version 12, for example,
    // must give width 800 and feature bits 0x4, but app id 0, no game speed and old bytecode.
    for (int v : {6, 8, 9, 10, 11, 12, 13, 14, 15, 17}) {
        SCOPED_TRACE(v);
        AssetWriter w;
        w.header.bytecodeVersion = uint8_t(v);
        w.header.majorVersion = 2;
        w.header.roomOrder = {7, 5};
        w.header.windowWidth = 800;
        w.header.featureBits = 0x4;
        w.header.steamAppId = 99;
        w.header.gameSpeed = 50.0f;
        ASSERT_TRUE(LoadBoth(w.Build()));
        EXPECT_EQ(Runner_GeneralHeader().bytecodeVersion, v);
        ASSERT_EQ(Runner_GeneralHeader().roomOrderCount, 2u);
        EXPECT_EQ(GeneralHeader_RoomOrder(0), 7u);
        EXPECT_EQ(GeneralHeader_RoomOrder(1), 5u);
        EXPECT_EQ(Runner_GeneralHeader().windowWidth, v >= 8 ? 800 : 0);
        // A missing field does not always read as zero: without a feature mask all 64 bits are
        // set, while a missing app id is 0.
        EXPECT_EQ(Runner_GeneralHeader().featureBits, v >= 12 ? 0x4ull : ~0ull);
        EXPECT_EQ(Runner_GeneralHeader().steamAppId, v >= 13 ? 99u : 0u);
        EXPECT_EQ(Runner_GeneralHeader().hasGameSpeed, v >= 14);
        EXPECT_EQ(Runner_NewBytecode(), v >= 15);
        EXPECT_EQ(Runner_NewerMode(), v >= 8);  // older headers have no major version
        // Unloading here keeps the fields of one row from satisfying the checks of the next.
        UnloadGameData();
    }
}

// Bytecode version 14 is enough for a game speed in the row test above, where the major version is
// 2. With major version 1 the same row must have none, so both conditions count.
TEST_F(AssetFileTest, OlderMajorVersionSetsNoGameSpeed) {
    AssetWriter w;
    w.header.bytecodeVersion = 14;
    w.header.majorVersion = 1;
    ASSERT_TRUE(LoadBoth(w.Build()));
    EXPECT_FALSE(Runner_NewerMode());
    EXPECT_FALSE(Runner_GeneralHeader().hasGameSpeed);
}

TEST_F(AssetFileTest, GenlHeaderReadInBothPassesWithFormat700) {
    AssetWriter w;
    w.header.tag = asset::kTagGENL;
    w.header.gameName = "Legacy";
    int formatSeenByBuiltins = 0;
    // The callback is a plain function pointer, so its lambda can't capture the local. The static
    // pointer carries the address in, and it must be set before the load that runs the callback.
    static int* seen;
    seen = &formatSeenByBuiltins;
    // Runs inside LoadBoth and records the format at that moment. Reading it after the load would
    // not show whether it was set before the built-ins were registered.
    void (*families)() = [] { *seen = Runner_HeaderFormat(); };
    ASSERT_TRUE(LoadBoth(w.Build(), AssetFile_ShellReaders(), families));
    EXPECT_EQ(formatSeenByBuiltins, 700);  // the built-ins are registered for the format they run under
    EXPECT_EQ(Runner_HeaderFormat(), 700);
    EXPECT_STREQ(Runner_GeneralHeader().gameName, "Legacy");
    // A GEN8 header is the newer format from the start.
    AssetWriter n;
    ASSERT_TRUE(LoadBoth(n.Build(), AssetFile_ShellReaders(), families));
    EXPECT_EQ(formatSeenByBuiltins, 800);
    EXPECT_EQ(Runner_HeaderFormat(), 800);
}

// The setting must be in place before the load, which applies it to both places. Info flags 0x41
// become 0x40 and option bits 0x11 lose bit 0 but keep bit 4, so just the lowest bit may change.
TEST_F(AssetFileTest, InAWindowClearsFullScreenFlagAndOption) {
    StartupSettings inAWindow = Runner_StartupSettings();
    inAWindow.inAWindow = true;
    CommandLine_SetSettings(inAWindow);
    AssetWriter w;
    w.header.infoFlags = 0x1 | 0x40;
    w.writeOptions = true;
    w.options.bits = 0x1 | 0x10;
    ASSERT_TRUE(LoadBoth(w.Build()));
    EXPECT_EQ(Runner_GeneralHeader().infoFlags, 0x40u);
    EXPECT_FALSE(Runner_GameOptions().Bit(0));
    EXPECT_TRUE(Runner_GameOptions().Bit(4));
}

TEST_F(AssetFileTest, OptionsNewAndOldLayoutsReadTheSameOptions) {
    for (bool newer : {true, false}) {
        SCOPED_TRACE(newer);
        AssetWriter w;
        w.writeOptions = true;
        w.options.newLayout = newer;
        w.options.bits = (1u << 2) | (1u << 15) | (1u << 21) | (1u << 23);
        w.options.valueA = 7;
        w.options.windowColour = 0x123456;
        w.options.resolution = 3;
        w.options.optionText = "opt";
        // Names starting with @@ are settings that the loader takes out of the list, so five
        // constants go in and three stay, in their order. 4294967295 is 0xFFFFFFFF and does not
        // fit a signed 32-bit number. VersionMajor and VersionMinor are both kept as constants and
        // read as numbers.
        w.options.constants = {{"@@SleepMargin", "4"}, {"VersionMajor", "2"}, {"@@DrawColour", "4294967295"},
                               {"VersionMinor", "5"}, {"MY_CONST", "hello"}};
        // Values unlike those in the file, set anew for each layout, so that the 4 and 0xFFFFFFFF
        // seen later can only come from this load.
        Timing_SetSleepMargin(10);
        Options_SetDrawColour(0);
        ASSERT_TRUE(LoadBoth(w.Build()));
        const GameOptions& o = Runner_GameOptions();
        // Given by the game: the load hands it to the drawing (the start-up test sees it there).
        EXPECT_EQ(o.drawColour, 0xFFFFFFFFu);
        EXPECT_TRUE(o.drawColourGiven);
        EXPECT_TRUE(o.Bit(2));
        EXPECT_TRUE(o.Bit(15));
        EXPECT_TRUE(o.Bit(21));
        EXPECT_TRUE(o.Bit(23));
        // Bit 4 is on by default, as the next test shows, so false here proves that the file's
        // bits replace the defaults instead of being added to them.
        EXPECT_FALSE(o.Bit(4));
        EXPECT_EQ(o.valueA, 7);
        EXPECT_EQ(o.windowColour, 0x123456u);
        EXPECT_EQ(o.resolution, 3);
        EXPECT_STREQ(o.optionText, "opt");
        EXPECT_EQ(Timing_GetSleepMargin(), 4);
        EXPECT_TRUE(Options_Get().sleepMarginFromGame);
        EXPECT_EQ(o.drawColour, 0xFFFFFFFFu);
        ASSERT_EQ(o.constantCount, 3);
        EXPECT_STREQ(o.constantNames[0], "VersionMajor");
        EXPECT_STREQ(o.constantNames[2], "MY_CONST");
        EXPECT_STREQ(o.constantValues[2], "hello");
        EXPECT_EQ(o.versionMajor, 2);
        EXPECT_EQ(o.versionMinor, 5);
        UnloadGameData();
    }
}

// A version the reader does not know is no load failure: the whole chunk is left unused and the
// defaults stand. Both values written here differ from the defaults (bit 4 on, valueA 100), so a
// partial read would show.
TEST_F(AssetFileTest, OptionsNewLayoutOtherVersionKeepsDefaults) {
    AssetWriter w;
    w.writeOptions = true;
    w.options.version = 3;
    w.options.bits = 0;  // would switch the cursor off
    w.options.valueA = 1;
    ASSERT_TRUE(LoadBoth(w.Build()));
    EXPECT_TRUE(Runner_GameOptions().Bit(4));
    EXPECT_EQ(Runner_GameOptions().valueA, 100);
    EXPECT_EQ(Runner_GameOptions().valueD, 255);
}

TEST_F(AssetFileTest, LanguagesTablesAndEmptyCounts) {
    AssetWriter w;
    w.writeLanguages = true;
    w.languageEntries = {"title", "hello"};
    w.languages = {{"English", "GB", {"Title", "Hello"}}, {"Deutsch", "DE", {"Titel", "Hallo"}}};
    ASSERT_TRUE(LoadBoth(w.Build()));
    EXPECT_EQ(Language_Tables().current, 0);
    EXPECT_EQ(Language_Tables().languageCount, 2);
    EXPECT_STREQ(Language_Tables().regions[1], "DE");
    // Both indexes are 1, the second language and the second entry, so this call does not show
    // which argument is which.
    EXPECT_STREQ(Language_Text(1, 1), "Hallo");
    EXPECT_STREQ(Language_Tables().entryNames[0], "title");
    UnloadGameData();

    // An entry name without any language counts as no table at all: the entry count is 0 too, and
    // current is -1 where a filled table starts at 0.
    AssetWriter none;
    none.writeLanguages = true;
    none.languageEntries = {"title"};
    ASSERT_TRUE(LoadBoth(none.Build()));
    EXPECT_EQ(Language_Tables().current, -1);
    EXPECT_EQ(Language_Tables().languageCount, 0);
    EXPECT_EQ(Language_Tables().entryCount, 0);
}

TEST_F(AssetFileTest, VariableAndFunctionChainsArePatched) {
    AssetWriter w;
    w.variGlobals = 1;
    w.variInstances = 3;
    w.variLocals = 2;
    w.AddVariable({"x", -1, 0});
    // Each counted variable has a record of its own.
    w.AddVariable({"y", -1, 1});
    w.AddVariable({"z", -1, 2});
    // The index handed out while writing must still find the same string after the load, which the
    // end of the test checks along with an index out of range.
    const uint32_t s = w.StringIndex("hello");
    // x is used at 0 and 16 with a call between them at 8, and again in B. The references to x
    // form one chain across both entries, so the walk has to skip other instructions and cross
    // from one entry to the next.
    int a = w.AddCode({.name = "A", .bytecode = Concat({kPushVar, kCall, kPushVar}),
                       .varRefs = {{0, "x"}, {16, "x"}}, .funcRefs = {{8, "instance_create"}}});
    int b = w.AddCode({.name = "B", .bytecode = Concat({kPushVar, kCall}), .varRefs = {{0, "x"}},
                       .funcRefs = {{8, "instance_create"}}});
    ASSERT_TRUE(LoadBoth(w.Build()));
    EXPECT_EQ(Variable_GlobalCount(), 1);
    EXPECT_EQ(Variable_InstanceCount(), 3);
    // The lookup gives a slot among the instance names. Bytecode holds that slot plus
    // VARIABLE_SLOT_BASE.
    const int xid = VARIABLE_SLOT_BASE + Variable_LookupSlotByName("x");
    EXPECT_EQ(xid, VARIABLE_SLOT_BASE + 0);
    uint32_t len;
    const uint8_t* ca = Code_GetBytecode(a, &len);
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(len, 24u);
    // Only the low bits of the operand are replaced. The top bits 0xA that kPushVar came with have
    // to survive the patch.
    EXPECT_EQ(asset::LoadU32(ca + 4), 0xA0000000u | uint32_t(xid));
    EXPECT_EQ(asset::LoadU32(ca + 20), 0xA0000000u | uint32_t(xid));
    EXPECT_EQ(asset::LoadU32(ca + 12), 1u);  // instance_create
    const uint8_t* cb = Code_GetBytecode(b, &len);
    EXPECT_EQ(asset::LoadU32(cb + 4), 0xA0000000u | uint32_t(xid));
    EXPECT_EQ(asset::LoadU32(cb + 12), 1u);
    EXPECT_STREQ(Strings_Get(s), "hello");
    EXPECT_EQ(Strings_Get(999), nullptr);
}

// With script objects (info flag 0x8000) slots 0 and 1 have roles of their own in every script object:
// the instance names a file numbers 0 and 1 move past its instance count, their chains with them, and the
// role slots stay free; without the flag nothing moves.
TEST_F(AssetFileTest, ScriptObjectGamesMoveInstanceNamesOffTheRoleSlots) {
    const struct {
        uint32_t infoFlags;
        int x, y, z, instances;
    } rows[] = {
        {0x0, 0, 1, 2, 3},
        {0x8000, 3, 4, 2, 5},
    };
    // Both rows build the same file apart from the flag. With it, x goes from 0 to 3 + 0 and y
    // from 1 to 3 + 1, z stays at 2, and the count grows from 3 to 5.
    for (const auto& r : rows) {
        AssetWriter w;
        w.header.infoFlags = r.infoFlags;
        w.variInstances = 3;
        w.AddVariable({"x", -1, 0});
        w.AddVariable({"y", -1, 1});
        w.AddVariable({"z", -1, 2});
        int a = w.AddCode({.name = "A", .bytecode = Concat({kPushVar, kPushVar, kPushVar}),
                           .varRefs = {{0, "x"}, {8, "y"}, {16, "z"}}});
        ASSERT_TRUE(LoadBoth(w.Build())) << r.infoFlags;
        EXPECT_EQ(Variable_InstanceCount(), r.instances) << r.infoFlags;
        EXPECT_EQ(Variable_LookupSlotByName("x"), r.x) << r.infoFlags;
        EXPECT_EQ(Variable_LookupSlotByName("y"), r.y) << r.infoFlags;
        EXPECT_EQ(Variable_LookupSlotByName("z"), r.z) << r.infoFlags;
        uint32_t len;
        const uint8_t* code = Code_GetBytecode(a, &len);
        ASSERT_NE(code, nullptr);
        // The bytecode must follow the move: an operand still holding the file's own number would
        // reach a role slot.
        EXPECT_EQ(asset::LoadU32(code + 4), 0xA0000000u | uint32_t(VARIABLE_SLOT_BASE + r.x)) << r.infoFlags;
        EXPECT_EQ(asset::LoadU32(code + 12), 0xA0000000u | uint32_t(VARIABLE_SLOT_BASE + r.y)) << r.infoFlags;
        EXPECT_EQ(asset::LoadU32(code + 20), 0xA0000000u | uint32_t(VARIABLE_SLOT_BASE + r.z)) << r.infoFlags;
        UnloadGameData();
    }
}

TEST_F(AssetFileTest, ArgumentsNameMapsToItsFixedId) {
    AssetWriter w;
    w.AddVariable({"arguments", -6, -6});
    w.AddCode({.name = "A", .bytecode = kPushVar, .varRefs = {{0, "arguments"}}});
    ASSERT_TRUE(LoadBoth(w.Build()));
    uint32_t len;
    // `arguments` is instance slot 10000000 of the name map: its references get that slot's id.
    EXPECT_EQ(Variable_LookupSlotByName("arguments"), VARIABLE_ID_ARGUMENTS);
    // The record says -6, yet the operand gets the fixed id: for this name the number in the file
    // is not used as a slot. The base is added as for other instance names.
    EXPECT_EQ(asset::LoadU32(Code_GetBytecode(0, &len) + 4), 0xA0000000u | uint32_t(VARIABLE_SLOT_BASE + VARIABLE_ID_ARGUMENTS));
}

TEST_F(AssetFileTest, UnknownVariableOrFunctionIsFatalOnLoad) {
    // A name resolved at load that is neither a variable of the file nor a built-in.
    AssetWriter w;
    w.AddCode({.name = "A", .bytecode = kPushVar, .varRefs = {{0, "nosuch"}}});
    EXPECT_FALSE(LoadBoth(w.Build()));
    EXPECT_TRUE(LoaderRegistries::FatalRaised());
    EXPECT_STREQ(AssetFile_LastFatal(), "Error on load\nUnable to find variable nosuch\n");
    UnloadGameData();

    // The first load has left a fatal raised, so the registries are installed again before the
    // second one.
    LoaderRegistries::Install();
    AssetWriter f;
    f.AddCode({.name = "A", .bytecode = kCall, .funcRefs = {{0, "no_function"}}});
    EXPECT_FALSE(LoadBoth(f.Build()));
    EXPECT_TRUE(LoaderRegistries::FatalRaised());
    EXPECT_STREQ(AssetFile_LastFatal(), "Error on load\nUnable to find function no_function\n");
}

TEST_F(AssetFileTest, VariBodyUnder32BytesIsIgnoredAnd32DefinesArguments) {
    for (uint32_t len : {31u, 32u}) {
        LoaderRegistries::Install();
        AssetWriter w;
        packer::Body& b = w.AddChunk("VARI");
        // The body is nothing but zeros and holds no name, so `arguments` can only come from the
        // loader accepting the chunk. Both lengths must load without failure.
        b.Zeros(len);
        ASSERT_TRUE(LoadBoth(w.Build()));
        // Only the 32-byte body defines `arguments` among the instance names, at its fixed id.
        EXPECT_EQ(Variable_LookupSlotByName("arguments"), len == 31 ? -1 : VARIABLE_ID_ARGUMENTS) << len;
        UnloadGameData();
    }
}

TEST_F(AssetFileTest, OldBytecodeChainsAndOpcodeRemap) {
    AssetWriter w;
    w.header.bytecodeVersion = 14;
    // 0x48 (old opcode 8 with an operand of type 2), 0x12 (old 18, a comparison), old 0x1F.
    std::vector<uint8_t> code = {0x00, 0x00, 0x02, 0x48, 0x11, 0x22, 0x33, 0x44,  // 0x48 + operand
                                 0x00, 0x00, 0x00, 0x12,                          // 0x12
                                 0xFF, 0xFF, 0x05, 0xC0, 0x00, 0x00, 0x00, 0x00,  // push var (old 0x00|0xC0)
                                 0x00, 0x00, 0x00, 0x9F};                         // old 31
    w.AddCode({.name = "A", .bytecode = code, .varRefs = {{12, "y"}}});
    w.AddVariable({"a"});  // an older VARI body under 32 bytes would be ignored
    w.AddVariable({"b"});
    ASSERT_TRUE(LoadBoth(w.Build()));
    uint32_t len;
    const uint8_t* c = Code_GetBytecode(0, &len);
    // The low five bits are the opcode and the top three stay: 0x48 is 0x40 with opcode 8, which
    // becomes 12, giving 0x4C.
    EXPECT_EQ(c[3], 0x4C);
    // The operand's last byte is 0x44. A walk that took it for an instruction would turn opcode 4
    // into 8 and leave 0x48 there, so the operand has to be stepped over by its type.
    EXPECT_EQ(asset::LoadU32(c + 4), 0x44332211u);  // operand untouched
    EXPECT_EQ(c[11], 0x15);
    // Old 17 to 22 all become 21, and the second byte of the word then tells them apart: 18 - 16 =
    // 2.
    EXPECT_EQ(c[9], 2);
    EXPECT_EQ(c[15], 0xC0);
    // The reference is at 12, so its operand is at 16. Just the low 28 bits are compared, leaving
    // out the top four.
    EXPECT_EQ(asset::LoadU32(c + 16) & 0x0FFFFFFFu, uint32_t(Variable_FindId("y")));
    EXPECT_EQ(c[23], 0x9F);
}

TEST_F(AssetFileTest, RemapTableCoversEveryOldOpcode) {
    for (uint32_t old = 0; old < 32; ++old) {
        // The top bits are 0x80, without the 0x40 that announces an operand, so one 4-byte word is
        // a complete instruction for each opcode.
        uint8_t word[4] = {0, 0, 0, uint8_t(0x80 | old)};
        ASSERT_TRUE(RemapOldOpcodes(word, 4));
        // 0 and 31 stay, 1 to 16 move up by four, 17 to 22 fall together on 21, and 23 to 30 move
        // down by one. So 16 gives 20, 22 gives 21 and 23 gives 22.
        const uint32_t expect = old == 0 ? 0 : old <= 16 ? old + 4 : old <= 22 ? 21 : old <= 30 ? old - 1 : 31;
        EXPECT_EQ(word[3] & 0x1F, expect) << old;
        EXPECT_EQ(word[3] & 0xE0, 0x80);
        if (expect == 21) { EXPECT_EQ(word[1], old - 16); }
    }
    uint8_t truncated[4] = {0, 0, 0x03, 0x40};  // says an 8-byte operand follows
    // The remap works in place, so an operand reaching past the buffer must be reported instead of
    // being stepped over.
    EXPECT_FALSE(RemapOldOpcodes(truncated, 4));
}

TEST_F(AssetFileTest, UnknownChunkFailsTheLoadButTheWalkGoesOn) {
    AssetWriter w;
    w.AddChunk("ZZZZ").U32(1);
    w.writeLanguages = true;
    w.languageEntries = {"e"};
    w.languages = {{"en", "US", {"x"}}};
    // LANG has to come after ZZZZ, or its tables would prove nothing about the walk going on.
    w.SetChunkOrder({"GEN8", "ZZZZ", "LANG"});
    EXPECT_FALSE(LoadBoth(w.Build()));
    // The number is the tag read as an integer: Z is 0x5A, and 0x5A5A5A5A is 1515870810.
    EXPECT_NE(debug_.text.find("unknown Chunk ZZZZ:1515870810\n"), std::string::npos);
    EXPECT_EQ(Language_Tables().current, 0);  // read after the unknown chunk
}

TEST_F(AssetFileTest, KnownChunksWithoutReaderPassAndSameTagRunsTwiceInOrder) {
    // Static because the reader is a plain function pointer and can't capture. It is cleared next,
    // since a repeated run in the same process would find the old values.
    static std::vector<uint32_t> seen;
    seen.clear();
    // This layer's table with a reader for SPRT.
    const ChunkReaderTable shell = AssetFile_ShellReaders();
    // A copy, so that the shared table stays as it is. It must live until LoadBoth returns,
    // because the table passed there only points to it.
    std::vector<ChunkReaderEntry> readers(shell.entries, shell.entries + shell.count);
    // Replaces the reader of an entry that is already in the table and adds none, so the tag has
    // to be known to the shell table.
    for (ChunkReaderEntry& e : readers)
        if (e.tag == asset::kTagSPRT) e.reader = [](const ChunkContext& c) {
                // Reads four bytes without checking the length. That holds because the fourth
                // chunk, which is empty, never reaches a reader.
                seen.push_back(asset::LoadU32(c.body));
                return true;
            };
    AssetWriter w;
    w.AddChunk("SPRT").U32(1);
    w.AddChunk("ROOM").U32(5);  // known, no reader in this table
    w.AddChunk("SPRT").U32(2);
    w.AddChunk("SPRT");          // empty bodies are passed over
    ASSERT_TRUE(LoadBoth(w.Build(), ChunkReaderTable{readers.data(), readers.size()}));
    // Each value appears once although the file goes through two passes, so this reader runs in
    // just one of them.
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2}));
}

TEST_F(AssetFileTest, ContainerLengthMismatchIsALoadFailure) {
    AssetWriter w;
    std::vector<uint8_t> file = w.Build();
    file.push_back(0);  // one byte more than the length word says
    EXPECT_FALSE(LoadBoth(file));
    // The size check comes before any header field is taken over, so a refused file leaves no name
    // behind.
    EXPECT_EQ(Runner_GeneralHeader().gameName, nullptr);
    UnloadGameData();
    file.pop_back();
    // The length word counts what follows the first 8 bytes, so the right value is size - 8 and
    // the full size is too large by 8.
    asset::StoreU32(file.data() + 4, uint32_t(file.size()));  // length word off by 8
    EXPECT_FALSE(LoadBoth(file));
}

TEST_F(AssetFileTest, HeaderShorterThanItsVersionIsRefused) {
    AssetWriter w;
    // Without this the writer would add its own complete GEN8 chunk beside the short one made
    // here.
    w.writeHeader = false;
    packer::Body& b = w.AddChunk("GEN8");
    b.U8(1);
    // The second byte is the bytecode version, which sets the size required. The body is 2 + 100 =
    // 102 bytes, short of 176.
    b.U8(17);
    b.Zeros(100);  // a version-17 header needs 176 bytes
    EXPECT_FALSE(LoadBoth(w.Build()));
}

TEST_F(AssetFileTest, ZeroCodeEntryOffsetIsRefused) {
    AssetWriter w;
    packer::Body& b = w.AddChunk("CODE");
    b.U32(1);
    // One entry is announced, and its offset is 0. Offsets count from the start of the file, so
    // this would take the container header for a code entry.
    b.U32(0);
    EXPECT_FALSE(LoadBoth(w.Build()));
}

TEST_F(AssetFileTest, ChainLeavingTheCodeChunkIsRefused) {
    AssetWriter w;
    w.AddVariable({"x", -1, 0});
    w.AddCode({.name = "A", .bytecode = Concat({kPushVar, kPushVar}), .varRefs = {{0, "x"}, {8, "x"}}});
    std::vector<uint8_t> file = w.Build();
    // Make the first reference point far away: its distance word now leaves the CODE body.
    const uint8_t* vari = Find(file, asset::kTagVARI);
    // The records follow 12 bytes of counts, and a record has its first reference at +16. That
    // value is a file offset, so it can index file directly.
    const uint32_t first = asset::LoadU32(vari + 12 + 16);
    // Before patching, the operand holds the distance to the next reference. 0x00100000 is 1 MiB,
    // far more than this small file, and the top bits 0xA are kept so that only the distance is
    // wrong.
    asset::StoreU32(file.data() + first + 4, 0xA0000000u | 0x00100000u);
    // Copied after the change, so the comparison at the end is with the bytes that were loaded.
    std::vector<uint8_t> before = file;
    EXPECT_FALSE(LoadBoth(file));
    EXPECT_FALSE(LoaderRegistries::FatalRaised());  // the name was found: the chain itself is refused
    // Nothing of the chain was written before the check failed.
    EXPECT_EQ(memcmp(GameData_Data() + first, before.data() + first, 16), 0);
}

TEST_F(AssetFileTest, BytecodeRunningPastTheCodeChunkIsRefused) {
    // The recorded length reaches past the CODE body into the chunks after it: still inside the
    // file, but not code. Newer and older entries alike; the true length loads.
    for (int version : {17, 14})
        for (int64_t length : {int64_t(-1), int64_t(40)}) {
            // -1 makes the writer record the true length, 16 bytes here. 40 claims 24 bytes more
            // than there are.
            AssetWriter w;
            w.header.bytecodeVersion = uint8_t(version);
            w.AddCode({.name = "A", .bytecode = Concat({kPushVar, kPushVar}), .recordedLength = length});
            w.AddVariable({"x", -1, 0});
            // CODE is followed by other chunks so that the false length stays within the file. A
            // check against the file size alone would let it pass.
            w.SetChunkOrder({"GEN8", "CODE", "VARI", "FUNC", "STRG"});
            EXPECT_EQ(LoadBoth(w.Build()), length < 0) << version << " " << length;
            UnloadGameData();
        }
}

TEST_F(AssetFileTest, GlobalSlotBeyondTheGlobalCountIsRefused) {
    // With a global count of 1 the valid slots are 0 up to but not including 1. Slot 1 tests the
    // upper edge, and -2 shows that a negative slot is refused as well.
    for (int slot : {0, 1, -2}) {
        LoaderRegistries::Install();
        AssetWriter w;
        w.variGlobals = 1;
        w.AddVariable({"g", -5, slot});
        EXPECT_EQ(LoadBoth(w.Build()), slot == 0) << slot;
        UnloadGameData();
    }
}

TEST_F(AssetFileTest, TexturePagesMapItemsAndReportBadPageIndex) {
    static std::vector<uint32_t> mips;
    mips.clear();
    AssetWriter w;
    w.AddTexturePage({1, 0, {7}});
    w.AddTexturePage({0, 3, {9}});
    w.AddTexturePageItem({.page = 1});
    w.AddTexturePageItem({.page = 5});
    ASSERT_TRUE(LoadBoth(w.Build()));
    // The pages wait for the graphics: no texture yet, and the items still name page numbers.
    EXPECT_EQ(TexturePage_Count(), 2u);
    EXPECT_EQ(TexturePage_GetId(0), -1);
    EXPECT_TRUE(debug_.text.find("what!!!!\n") == std::string::npos);
    std::vector<int> ids;
    for (uint32_t i = 0; i < TexturePage_Count(); ++i) {
        mips.push_back(TexturePage_Image(i).mipLevels);
        // Stands in for creating a texture. The id comes from the first image byte, 40 + 7 and 40
        // + 9, so a wrong image or a swapped order shows in the ids.
        ids.push_back(40 + TexturePage_Image(i).image[0]);
    }
    // Sets the ids of the pages and then rewrites the items from page number to texture id, which
    // can happen only once the ids are known.
    TexturePages_SetIds(ids);
    EXPECT_EQ(TexturePage_GetId(0), 47);
    EXPECT_EQ(TexturePage_GetId(1), 49);
    EXPECT_EQ(mips, (std::vector<uint32_t>{0, 3}));
    const uint8_t* tpag = AssetFile_Tables().tpagBody;
    // The body begins with a count, then one file offset for each item, so item i is found at 4 +
    // 4 * i.
    const uint8_t* item0 = GameData_Data() + asset::LoadU32(tpag + 4);
    const uint8_t* item1 = GameData_Data() + asset::LoadU32(tpag + 8);
    // The 16-bit page field at +20 is overwritten in the loaded data: page 1 becomes id 49. The
    // other item names page 5 of 2, so it keeps its 5 and the message is printed.
    EXPECT_EQ(asset::LoadI16(item0 + 20), 49);
    EXPECT_EQ(asset::LoadI16(item1 + 20), 5);
    EXPECT_NE(debug_.text.find("what!!!!\n"), std::string::npos);
}

// Start-up finds the first page in the file itself, before pass 2 makes the page table: the same image.
TEST_F(AssetFileTest, FirstTexturePageIsReadFromTheFileItself) {
    AssetWriter w;
    w.AddTexturePage({1, 0, {7, 1, 2}});
    w.AddTexturePage({0, 0, {9}});
    ASSERT_TRUE(LoadBoth(w.Build()));
    const TexturePageImage first = AssetFile_FirstTexturePage(GameData_Data(), GameData_Size());
    // The pointers themselves are compared: both ways must lead to the same bytes in the loaded
    // file, not to equal copies.
    EXPECT_EQ(first.image, TexturePage_Image(0).image);
    EXPECT_EQ(first.length, TexturePage_Image(0).length);
    ASSERT_NE(first.image, nullptr);
    EXPECT_EQ(first.image[0], 7);
    UnloadGameData();

    AssetWriter none;
    ASSERT_TRUE(LoadBoth(none.Build()));
    EXPECT_EQ(AssetFile_FirstTexturePage(GameData_Data(), GameData_Size()).image, nullptr);
    // With no data loaded the answer is an empty image, the same as for a file without pages.
    EXPECT_EQ(AssetFile_FirstTexturePage(nullptr, 0).image, nullptr);
}

TEST_F(AssetFileTest, DebugFileKeepsTablePointers) {
    AssetWriter w;
    w.writeHeader = false;
    w.AddChunk("DBGI").U32(11);
    // An unknown tag is no failure in a debug file, unlike in game data. INST announces two
    // entries in a body of 4 bytes, so its pointer stays null while the load still succeeds.
    w.AddChunk("INST").U32(2), w.AddChunk("XXXX").U32(0);
    std::vector<uint8_t> file = w.Build();
    ASSERT_TRUE(LoadDebugInfo(file.data(), uint32_t(file.size())));
    EXPECT_NE(DebugInfo_Get().dbgi, nullptr);
    EXPECT_EQ(DebugInfo_Get().inst, nullptr);  // count 2 with no room for it
    file.push_back(0);
    EXPECT_FALSE(LoadDebugInfo(file.data(), uint32_t(file.size())));
    // A failed load also drops the pointer kept by the successful one before it.
    EXPECT_EQ(DebugInfo_Get().dbgi, nullptr);
}

TEST_F(AssetFileTest, LoadsFromDiskIntoWritableHeap) {
    AssetWriter w;
    w.header.gameName = "Disk";
    const std::string path = ::testing::TempDir() + "asset_file_test.win";
    ASSERT_TRUE(w.WriteFile(path));
    ASSERT_TRUE(GameData_LoadFile(path.c_str()));
    EXPECT_TRUE(AssetFile_HasMagic(GameData_Data(), GameData_Size()));
    // The steps of a load are called one by one in their order: the header pass comes before the
    // data pass, and both work on the buffer that GameData_LoadFile filled.
    EXPECT_TRUE(ScanHeaderChunks(GameData_Data(), GameData_Size()));
    EXPECT_TRUE(ProcessDataChunks(GameData_Data(), GameData_Size()));
    EXPECT_STREQ(Runner_GeneralHeader().gameName, "Disk");
    EXPECT_FALSE(GameData_LoadFile((path + ".missing").c_str()));
    // The failed load does not keep the earlier file: the data is gone, and with it the header
    // strings that pointed into it.
    EXPECT_EQ(GameData_Data(), nullptr);
}

}  // namespace
