// The INI built-ins over one open document, and json_encode / json_decode over ds_maps and ds_lists.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/ini_builtins.h"
#include "io/json_builtins.h"
#include "lib/ds_builtins.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/json_value.h"
#include "runner/save_area.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "support/world_fixture.h"

namespace fs = std::filesystem;
using testsupport::Call;
using testsupport::Num;
using testsupport::Str;

namespace {
std::string Text(const RValue& v) { return RValue_GetText(&v) ? RValue_GetText(&v) : "<none>"; }

class IniBuiltins : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        dir = fs::temp_directory_path() / ("qd_ini_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "save");
        fs::create_directories(dir / "bundle");
        LoadSave_SetFolders((dir / "save/").c_str(), (dir / "bundle/").c_str());
        IniBuiltins_ResetState();
    }
    void TearDown() override {
        IniBuiltins_ResetState();
        LoadSave_SetFolders("", "");
        fs::remove_all(dir);
        WorldFixture::TearDown();
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    testsupport::ErrorsReturn errors;
};

TEST_F(IniBuiltins, ReadsGiveValuesOrTheirDefaults) {
    Call(F_IniOpenFromString, {Str("[s]\nword=hello\nn=2.5\n")});
    EXPECT_EQ(Call(F_IniReadReal, {Str("s"), Str("word"), Num(9)}).val, 0);
    EXPECT_EQ(Call(F_IniReadReal, {Str("s"), Str("n"), Num(9)}).val, 2.5);
    EXPECT_EQ(Call(F_IniReadReal, {Str("s"), Str("missing"), Num(5)}).val, 5);
    EXPECT_EQ(Text(Call(F_IniReadString, {Str("s"), Str("missing"), Num(3)})), "3");
    EXPECT_EQ(Text(Call(F_IniReadString, {Str("s"), Str("missing"), Num(2.5)})), "2.50");
    EXPECT_EQ(Text(Call(F_IniReadString, {Str("S"), Str("word"), Str("d")})), "d");  // case counts
    EXPECT_EQ(Call(F_IniKeyExists, {Str("s"), Str("word")}).val, 1);
    EXPECT_EQ(Call(F_IniSectionExists, {Str("t")}).val, 0);
    Call(F_IniWriteReal, {Str("t"), Str("one"), Num(1)});
    Call(F_IniKeyDelete, {Str("s"), Str("n")});
    Call(F_IniSectionDelete, {Str("none")});
    // A document from a text writes no file; its text is the close's result.
    EXPECT_EQ(Text(Call(F_IniClose, {})), "[t]\r\none=\"1.000000\"\r\n[s]\r\nword=\"hello\"\r\n");
    EXPECT_TRUE(fs::is_empty(dir / "save"));
    EXPECT_EQ(Text(Call(F_IniClose, {})), "");
}

TEST_F(IniBuiltins, WithoutADocumentEachBuiltinReports) {
    struct Case {
        BuiltinHandler handler;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {F_IniReadString, {Str("s"), Str("k"), Str("d")}, "Trying to read from undefined INI file"},
        {F_IniReadReal, {Str("s"), Str("k"), Num(4)}, "Trying to read from undefined INI file"},
        {F_IniWriteString, {Str("s"), Str("k"), Str("v")}, "Trying to read from undefined INI file"},
        {F_IniWriteReal, {Str("s"), Str("k"), Num(1)}, "Trying to read from undefined INI file"},
        {F_IniKeyExists, {Str("s"), Str("k")}, "Trying to read from undefined INI file"},
        {F_IniSectionExists, {Str("s")}, "Trying to read from undefined INI file"},
        {F_IniKeyDelete, {Str("s"), Str("k")}, "Trying to change undefined INI file"},
        {F_IniSectionDelete, {Str("s")}, "Trying to change undefined INI file"},
    };
    for (Case& c : cases) {
        errors.Clear();
        const RValue r = Call(c.handler, c.args);
        EXPECT_EQ(errors.Last(), c.message);
        if (c.handler == F_IniReadReal) {
            EXPECT_EQ(r.val, 4);
        }
    }
}

TEST_F(IniBuiltins, AFileIsWrittenWholeAtTheFlushAndTheClose) {
    std::ofstream(dir / "bundle/opts.ini") << "[a]\nk=\"v\"\n";
    Call(F_IniOpen, {Str("opts.ini")});
    EXPECT_EQ(Text(Call(F_IniReadString, {Str("a"), Str("k"), Str("")})), "v");
    Call(F_IniWriteString, {Str("a"), Str("x"), Str("y")});
    EXPECT_FALSE(fs::exists(dir / "save/opts.ini"));
    Call(F_IniWriteString, {Str("SYSTEM_COMMAND"), Str("INI_FILE_FLUSH"), Str("NOW")});
    const std::string flushed = Read(dir / "save/opts.ini");
    EXPECT_EQ(flushed, "[a]\r\nx=\"y\"\r\nk=\"v\"\r\n");
    Call(F_IniWriteString, {Str("SYSTEM_COMMAND"), Str("other"), Str("NOW")});
    Call(F_IniClose, {});
    EXPECT_EQ(Read(dir / "save/opts.ini").find("SYSTEM_COMMAND"), std::string::npos);
    EXPECT_EQ(Read(dir / "bundle/opts.ini"), "[a]\nk=\"v\"\n");
    // A name the save area refuses is read nowhere and written nowhere.
    Call(F_IniOpen, {Str("../evil.ini")});
    Call(F_IniWriteString, {Str("a"), Str("b"), Str("c")});
    Call(F_IniClose, {});
    EXPECT_FALSE(fs::exists(dir / "evil.ini"));
}

class JsonBuiltins : public WorldFixture {
protected:
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void TearDown() override {
        DS_FreeAll();
        WorldFixture::TearDown();
    }
    static int32_t NewMap() { return int32_t(DsMap_CreateLocked()); }
    static std::string Encode(int32_t map) { return Text(Call(F_JsonEncode, {Num(map)})); }
    static const RValue* Member(int32_t map, const char* key) {
        RValue k = Str(key);
        const DsMapEntry* e = DsMap_Lookup(map)->Find(k);
        return e ? &e->value : nullptr;
    }
};

TEST_F(JsonBuiltins, MapsListsAndScalarsAreWrittenInTheSpacedForm) {
    const int32_t m = NewMap();
    EXPECT_EQ(Encode(m), "{ }");
    DsMap_AddReal(m, "a", 1);
    DsMap_AddString(m, "b", "x\"/\t\x01");
    const std::string text = Encode(m);
    // Members follow the map's own order; each is written exactly.
    EXPECT_NE(text.find("\"a\": 1.000000"), std::string::npos) << text;
    EXPECT_NE(text.find("\"b\": \"x\\\"\\/\\t\\u0001\""), std::string::npos) << text;

    const int32_t n = NewMap();
    const int32_t list = DsList_Create();
    DsList_Lookup(list)->Add(RValue(1.0));
    DsList_Lookup(list)->Add(RValue(2.0));
    DsMap_AddList(n, "l", list);
    DsMap_AddInt64(n, "big", (int64_t(1) << 32) + 7);
    DsMap_AddReal(n, "nan", std::nan(""));
    const std::string nested = Encode(n);
    EXPECT_NE(nested.find("\"l\": [ 1.000000, 2.000000 ]"), std::string::npos) << nested;
    EXPECT_NE(nested.find("\"big\": 7"), std::string::npos) << nested;
    EXPECT_NE(nested.find("\"nan\": null"), std::string::npos) << nested;
    EXPECT_EQ(Encode(999), "");
}

TEST_F(JsonBuiltins, DecodingWrapsWhatIsNoObject) {
    const int32_t word = int32_t(Call(F_JsonDecode, {Str("hello")}).val);
    EXPECT_EQ(Text(*Member(word, "default")), "hello");
    const int32_t three = int32_t(Call(F_JsonDecode, {Num(3)}).val);
    EXPECT_EQ(Text(*Member(three, "default")), "3.00");
    const int32_t array = int32_t(Call(F_JsonDecode, {Str(" [1, \"a\"] ")}).val);
    const RValue* l = Member(array, "default");
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->kind & KIND_MARK_LIST);
    EXPECT_EQ(DsList_Lookup(int32_t(l->val))->Size(), 2);

    const int32_t nulls = int32_t(Call(F_JsonDecode, {Str("{\"a\":null,\"b\":[null,true],\"i\":5}")}).val);
    EXPECT_EQ(Member(nulls, "a"), nullptr);
    CDS_List* b = DsList_Lookup(int32_t(Member(nulls, "b")->val));
    ASSERT_EQ(b->Size(), 2);
    EXPECT_EQ(b->GetItem(0)->val, 0);
    EXPECT_EQ(b->GetItem(1)->val, 1);
    EXPECT_EQ(Member(nulls, "i")->val, 5);
    EXPECT_NE(Encode(nulls).find("\"i\": 5.000000"), std::string::npos);

    EXPECT_EQ(Call(F_JsonDecode, {Str("{\"a\": \"}")}).val, -1);
}

// A map that holds itself is cut at a fixed depth instead of recursing without end.
TEST_F(JsonBuiltins, AMapHoldingItselfEncodes) {
    const int32_t m = NewMap();
    RValue k = Str("self");
    RValue v{double(m)};
    v.kind |= KIND_MARK_MAP;
    DsMap_Lookup(m)->Add(k, v);
    const std::string text = Encode(m);
    EXPECT_NE(text.find("null"), std::string::npos);
}

TEST_F(JsonBuiltins, DecodeToAnExistingMapAddsItsMembers) {
    const int32_t m = NewMap();
    EXPECT_EQ(JSON_DecodeToMap("{\"k\": \"v\"}", m), -1);
    EXPECT_EQ(Text(*Member(m, "k")), "v");
    EXPECT_EQ(JSON_DecodeToMap("[1]", -1), -1);
    EXPECT_EQ(JSON_DecodeToMap("{\"k\": 1}", 4242), -1);
}
}  // namespace

// The parsing files of the public JSON test suite: none may crash the decoder (the test build runs under the
// sanitizers); every valid document whose top is an object or an array decodes; the invalid ones that still
// decode (the wrapping of json_decode and json-c's leniency) are pinned, so a change shows in the diff.
TEST_F(JsonBuiltins, ThePublicParsingSuiteDecodesWithoutACrash) {
    const fs::path suite = fs::path(QD_TESTDATA_DIR) / "jsontestsuite/test_parsing";
    std::vector<std::string> acceptedInvalid;
    std::vector<std::string> refusedValid;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(suite)) {
        const std::string name = entry.path().filename().string();
        std::string text = Read(entry.path());
        ++files;
        const int32_t map = JSON_DecodeText(text.c_str());
        const size_t top = text.find_first_not_of(" \t\r\n");
        const bool container = top != std::string::npos && (text[top] == '{' || text[top] == '[');
        if (name[0] == 'y' && container && map < 0) refusedValid.push_back(name);
        if (name[0] == 'n' && map >= 0) acceptedInvalid.push_back(name);
        DS_FreeAll();
    }
    EXPECT_GT(files, 300u);
    EXPECT_TRUE(refusedValid.empty()) << refusedValid.front();

    std::sort(acceptedInvalid.begin(), acceptedInvalid.end());
    std::vector<std::string> pinned;
    std::ifstream in(QD_TESTDATA_DIR "/jsontestsuite/n_decoded.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) pinned.push_back(line);
    std::string found;
    for (const std::string& n : acceptedInvalid) found += n + "\n";
    EXPECT_EQ(acceptedInvalid, pinned) << "invalid files that now decode:\n" << found;
}
