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

#include <json-c/json.h>

#include "io/ini_builtins.h"
#include "io/json_builtins.h"
#include "lib/ds_builtins.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/json_value.h"
#include "runner/save_area.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "support/save_area_fixture.h"

namespace fs = std::filesystem;
using testsupport::Call;
using testsupport::Num;
using testsupport::Str;

namespace {
std::string Text(const RValue& v) { return RValue_GetText(&v) ? RValue_GetText(&v) : "<none>"; }

class IniBuiltins : public SaveAreaFixture {
protected:
    void SetUp() override {
        SaveAreaFixture::SetUp();
        // The handlers take no document id, so a document left open by an earlier test would be
        // the one this test reads.
        IniBuiltins_ResetState();
    }
    void TearDown() override {
        IniBuiltins_ResetState();
        SaveAreaFixture::TearDown();
    }
    // While this member lives, a reported error returns to the caller and its message stays
    // readable through Last(), so one test can go through many failing calls.
    testsupport::ErrorsReturn errors;
};

TEST_F(IniBuiltins, ReadsGiveValuesOrTheirDefaults) {
    Call(F_IniOpenFromString, {Str("[s]\nword=hello\nn=2.5\n")});
    // The key exists but its text is no number, so the result is 0 and not the default 9: a
    // default stands in only for a missing key.
    EXPECT_EQ(Call(F_IniReadReal, {Str("s"), Str("word"), Num(9)}).val, 0);
    EXPECT_EQ(Call(F_IniReadReal, {Str("s"), Str("n"), Num(9)}).val, 2.5);
    EXPECT_EQ(Call(F_IniReadReal, {Str("s"), Str("missing"), Num(5)}).val, 5);
    // A numeric default comes back as text: a whole 3 gives "3", while 2.5 gives two decimals,
    // "2.50".
    EXPECT_EQ(Text(Call(F_IniReadString, {Str("s"), Str("missing"), Num(3)})), "3");
    EXPECT_EQ(Text(Call(F_IniReadString, {Str("s"), Str("missing"), Num(2.5)})), "2.50");
    EXPECT_EQ(Text(Call(F_IniReadString, {Str("S"), Str("word"), Str("d")})), "d");  // case counts
    EXPECT_EQ(Call(F_IniKeyExists, {Str("s"), Str("word")}).val, 1);
    EXPECT_EQ(Call(F_IniSectionExists, {Str("t")}).val, 0);
    // Section t did not exist (checked just above), so the write creates it. The close's text then
    // shows it ahead of the older [s].
    Call(F_IniWriteReal, {Str("t"), Str("one"), Num(1)});
    Call(F_IniKeyDelete, {Str("s"), Str("n")});
    // Deleting a section that does not exist leaves the document as it was.
    Call(F_IniSectionDelete, {Str("none")});
    // A document from a text writes no file; its text is the close's result.
    EXPECT_EQ(Text(Call(F_IniClose, {})), "[t]\r\none=\"1.000000\"\r\n[s]\r\nword=\"hello\"\r\n");
    EXPECT_TRUE(fs::is_empty(dir / "save"));
    EXPECT_EQ(Text(Call(F_IniClose, {})), "");
}

TEST_F(IniBuiltins, WithoutADocumentEachBuiltinReports) {
    // The two deletions report a different message from the reads and writes, so the rows spell
    // the text out.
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
        // Without this, the message of the previous row could satisfy the check when a handler
        // reports nothing.
        errors.Clear();
        const RValue r = Call(c.handler, c.args);
        EXPECT_EQ(errors.Last(), c.message);
        // Besides reporting, a read of a real still hands back its default, here 4.
        if (c.handler == F_IniReadReal) {
            EXPECT_EQ(r.val, 4);
        }
    }
}

TEST_F(IniBuiltins, AFileIsWrittenWholeAtTheFlushAndTheClose) {
    // The file exists only in the bundle folder, so the open has to find it there, while later
    // writes go to the save folder.
    std::ofstream(dir / "bundle/opts.ini") << "[a]\nk=\"v\"\n";
    Call(F_IniOpen, {Str("opts.ini")});
    EXPECT_EQ(Text(Call(F_IniReadString, {Str("a"), Str("k"), Str("")})), "v");
    Call(F_IniWriteString, {Str("a"), Str("x"), Str("y")});
    // A write changes the document in memory only; no file appears until a flush or the close.
    EXPECT_FALSE(fs::exists(dir / "save/opts.ini"));
    // This section and key are a command, not data: the document is written at once and stays open
    // for the calls that follow.
    Call(F_IniWriteString, {Str("SYSTEM_COMMAND"), Str("INI_FILE_FLUSH"), Str("NOW")});
    const std::string flushed = Read(dir / "save/opts.ini");
    // The new key comes ahead of the one read from the file, and the lines end in CR LF although
    // the source file used LF alone.
    EXPECT_EQ(flushed, "[a]\r\nx=\"y\"\r\nk=\"v\"\r\n");
    // Another key of the command section is not stored either, which the search in the closed file
    // checks.
    Call(F_IniWriteString, {Str("SYSTEM_COMMAND"), Str("other"), Str("NOW")});
    Call(F_IniClose, {});
    EXPECT_EQ(Read(dir / "save/opts.ini").find("SYSTEM_COMMAND"), std::string::npos);
    // The bundled original keeps its bytes; the saved copy holds the changes.
    EXPECT_EQ(Read(dir / "bundle/opts.ini"), "[a]\nk=\"v\"\n");
    // A name the save area refuses is read nowhere and written nowhere.
    Call(F_IniOpen, {Str("../evil.ini")});
    Call(F_IniWriteString, {Str("a"), Str("b"), Str("c")});
    Call(F_IniClose, {});
    // This is where "../evil.ini" would land if it were resolved from the save folder.
    EXPECT_FALSE(fs::exists(dir / "evil.ini"));
}

class JsonBuiltins : public WorldFixture {
protected:
    static std::string Read(const fs::path& p) {
        // Binary mode keeps line ends and odd bytes as they are on disk, which the parsing suite
        // depends on.
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void TearDown() override {
        // Tests drop the ids they create or decode, so the structures are released here, before
        // the world they were made in is torn down.
        DS_FreeAll();
        WorldFixture::TearDown();
    }
    static int32_t NewMap() { return int32_t(DsMap_CreateLocked()); }
    static std::string Encode(int32_t map) { return Text(Call(F_JsonEncode, {Num(map)})); }
    // The map must exist, as the lookup is used unchecked. The result points into the map's own
    // entry, so it is good only while that entry lives; null means the key is absent.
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
    // Added as a list, the id is followed and the list's items are written; as a plain real it
    // would come out as a number.
    DsMap_AddList(n, "l", list);
    // Only the low 32 bits are written: 4294967303 is 2^32 + 7, so the text holds 7.
    DsMap_AddInt64(n, "big", (int64_t(1) << 32) + 7);
    DsMap_AddReal(n, "nan", std::nan(""));
    const std::string nested = Encode(n);
    EXPECT_NE(nested.find("\"l\": [ 1.000000, 2.000000 ]"), std::string::npos) << nested;
    EXPECT_NE(nested.find("\"big\": 7"), std::string::npos) << nested;
    EXPECT_NE(nested.find("\"nan\": null"), std::string::npos) << nested;
    EXPECT_EQ(Encode(999), "");
}

TEST_F(JsonBuiltins, DecodingWrapsWhatIsNoObject) {
    // Text that is not JSON is kept as a string under the key "default", so the caller still gets
    // a map.
    const int32_t word = int32_t(Call(F_JsonDecode, {Str("hello")}).val);
    EXPECT_EQ(Text(*Member(word, "default")), "hello");
    // The number becomes text first, so the member is the string "3.00" and not the number 3.
    const int32_t three = int32_t(Call(F_JsonDecode, {Num(3)}).val);
    EXPECT_EQ(Text(*Member(three, "default")), "3.00");
    const int32_t array = int32_t(Call(F_JsonDecode, {Str(" [1, \"a\"] ")}).val);
    const RValue* l = Member(array, "default");
    ASSERT_NE(l, nullptr);
    // The mark sits in the kind beside the value's type; the number itself is only the list's id.
    EXPECT_TRUE(l->kind & KIND_MARK_LIST);
    EXPECT_EQ(DsList_Lookup(int32_t(l->val))->Size(), 2);

    const int32_t nulls = int32_t(Call(F_JsonDecode, {Str("{\"a\":null,\"b\":[null,true],\"i\":5}")}).val);
    // A null member of an object is left out, but a null in an array keeps its place with the
    // value 0, so the index of true stays 1.
    EXPECT_EQ(Member(nulls, "a"), nullptr);
    CDS_List* b = DsList_Lookup(int32_t(Member(nulls, "b")->val));
    ASSERT_EQ(b->Size(), 2);
    EXPECT_EQ(b->GetItem(0)->val, 0);
    EXPECT_EQ(b->GetItem(1)->val, 1);
    EXPECT_EQ(Member(nulls, "i")->val, 5);
    // Integers decode to reals, so 5 does not survive a round trip as "5".
    EXPECT_NE(Encode(nulls).find("\"i\": 5.000000"), std::string::npos);

    // The string is never closed. Text that opens an object but does not parse gives -1 and is not
    // wrapped under "default".
    EXPECT_EQ(Call(F_JsonDecode, {Str("{\"a\": \"}")}).val, -1);
}

// A map that holds itself is cut at a fixed depth instead of recursing without end.
TEST_F(JsonBuiltins, AMapHoldingItselfEncodes) {
    const int32_t m = NewMap();
    RValue k = Str("self");
    RValue v{double(m)};
    // The mark makes this a nested map; without it the encoder would write the id as a number and
    // not descend.
    v.kind |= KIND_MARK_MAP;
    DsMap_Lookup(m)->Add(k, v);
    const std::string text = Encode(m);
    EXPECT_NE(text.find("null"), std::string::npos);
}

// The text written straight from the values is json-c's text of the tree built from them, byte for
// byte: numbers (-0, fractions, huge values json-c cuts at 127 characters, the non-finite ones as null),
// every control character, slashes, quotes and bytes above 0x7f, the other kinds, nested and empty
// structures, a key that a number and a string share (first place, last value), a map holding itself and
// marks naming no structure.
TEST_F(JsonBuiltins, TheDirectWriterGivesJsonCsBytes) {
    // json-c owns the text it returns, so it is copied before the put frees the tree. Both calls
    // accept a null object, which json-c prints as null.
    auto jsonc = [](const RValue& v) {
        json_object* j = JSON_FromValue(v);
        std::string text = json_object_to_json_string_ext(j, JSON_C_TO_STRING_SPACED);
        json_object_put(j);
        return text;
    };
    auto mapValue = [](int32_t m) {
        RValue v{double(m)};
        v.kind |= KIND_MARK_MAP;
        return v;
    };
    auto listValue = [](int32_t l) {
        RValue v{double(l)};
        v.kind |= KIND_MARK_LIST;
        return v;
    };
    std::string controls;
    // Starts at 1 because the text is passed on through c_str(), where a zero byte would end it.
    for (int c = 1; c < 0x20; ++c) controls += char(c);
    // DEL and the characters to escape, then UTF-8 sequences of two, three and four bytes, then
    // two bytes that form no valid UTF-8.
    controls += "\x7f/\\\"é☃😀\xff\xc3 end";

    std::vector<RValue> values;
    for (double d : {0.0, -0.0, 1.5, -2.25, 1e-7, -1e-7, 123456789.123456789, 0.1 + 0.2, 1e300, -1e300, 1.7976931348623157e308,
                     4.9e-324, std::nan(""), double(INFINITY), -double(INFINITY)})
        values.push_back(RValue(d));
    values.push_back(Str(""));
    values.push_back(Str(controls.c_str()));
    values.push_back(Str("plain text"));
    RValue i32;
    i32.kind = VALUE_INT32;
    i32.v32 = -123456;
    values.push_back(i32);
    RValue i64;
    i64.kind = VALUE_INT64;
    // The low 32 bits of this value have their top bit set, so both the cut to 32 bits and the
    // sign are tested.
    i64.v64 = (int64_t(5) << 32) - 3;
    values.push_back(i64);
    RValue yes(1.0), no(0.0);
    yes.kind = no.kind = VALUE_BOOL;
    values.push_back(yes);
    values.push_back(no);
    values.push_back(RValue::Undefined());

    const int32_t empty = NewMap(), emptyList = DsList_Create();
    const int32_t m = NewMap(), inner = NewMap(), list = DsList_Create(), self = NewMap(), many = NewMap();
    DsMap_Lookup(m)->Add(RValue(1.0), Str("number key"));
    DsMap_Lookup(m)->Add(Str("1"), Str("string key"));  // the same text: json-c keeps the first place
    DsMap_Lookup(m)->Add(Str(controls.c_str()), RValue(-0.0));
    // The key 2.9 has the text "2" in JSON.
    DsMap_Lookup(m)->Add(RValue(2.9), Str("cut to 2"));
    DsMap_Lookup(m)->Add(i32, Str("an int32 key has no text"));
    DsMap_Lookup(m)->Add(Str("inner"), mapValue(inner));
    DsMap_Lookup(m)->Add(Str("gone"), mapValue(9999));
    DsMap_Lookup(m)->Add(Str("gone list"), listValue(9999));
    DsMap_Lookup(m)->Add(Str("empty"), mapValue(empty));
    DsMap_Lookup(m)->Add(Str("empty list"), listValue(emptyList));
    DsMap_Lookup(m)->Add(Str("nan"), RValue(std::nan("")));
    DsMap_Lookup(inner)->Add(Str("list"), listValue(list));
    DsMap_Lookup(inner)->Add(Str(""), RValue(3.0));
    // At this point values holds scalars only. The maps and lists are appended to it further down,
    // so the list does not come to hold itself.
    for (const RValue& v : values) DsList_Lookup(list)->Add(v);
    DsList_Lookup(list)->Add(mapValue(empty));
    DsList_Lookup(list)->Add(listValue(emptyList));
    DsMap_Lookup(self)->Add(Str("self"), mapValue(self));
    // Many members with repeats among them (past the short scan for repeated keys).
    for (int i = 0; i < 40; ++i) DsMap_Lookup(many)->Add(RValue(double(i % 25)), RValue(double(i)));
    // These keys repeat the texts of the number keys: 0 to 24 occur as numbers and 0 to 29 as
    // strings, which leaves 30 distinct names.
    for (int i = 0; i < 40; ++i) DsMap_Lookup(many)->Add(Str(std::to_string(i % 30).c_str()), Str(std::to_string(i).c_str()));
    for (int32_t map : {empty, m, inner, self, many}) values.push_back(mapValue(map));
    values.push_back(listValue(list));
    values.push_back(listValue(emptyList));
    values.push_back(mapValue(4242));

    for (size_t i = 0; i < values.size(); ++i) {
        std::string direct;
        JSON_WriteValue(values[i], &direct);
        EXPECT_EQ(direct, jsonc(values[i])) << "value " << i;
    }
    // The built-in is compared as well, with the tree built from the map itself instead of from a
    // value that names it.
    for (int32_t map : {empty, m, inner, self, many}) {
        json_object* j = JSON_FromMap(DsMap_Lookup(map));
        EXPECT_EQ(Encode(map), json_object_to_json_string_ext(j, JSON_C_TO_STRING_SPACED)) << map;
        json_object_put(j);
    }
}

TEST_F(JsonBuiltins, DecodeToAnExistingMapAddsItsMembers) {
    const int32_t m = NewMap();
    // The result is -1 although the member was added, so a caller that passes a map cannot tell
    // success from the result.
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
    // In this suite a name starting with y must be accepted, one with n must be refused, and one
    // with i may go either way, so i files are only run.
    const fs::path suite = fs::path(QD_TESTDATA_DIR) / "jsontestsuite/test_parsing";
    std::vector<std::string> acceptedInvalid;
    std::vector<std::string> refusedValid;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(suite)) {
        const std::string name = entry.path().filename().string();
        std::string text = Read(entry.path());
        ++files;
        // The text goes in through c_str(), so a file with a zero byte is decoded only up to that
        // byte.
        const int32_t map = JSON_DecodeText(text.c_str());
        const size_t top = text.find_first_not_of(" \t\r\n");
        // Valid files whose top is a bare string, number or literal are left out of the refusal
        // check.
        const bool container = top != std::string::npos && (text[top] == '{' || text[top] == '[');
        if (name[0] == 'y' && container && map < 0) refusedValid.push_back(name);
        if (name[0] == 'n' && map >= 0) acceptedInvalid.push_back(name);
        DS_FreeAll();
    }
    // Guards against a folder that is nearly empty, where the check for refused files would pass
    // without testing much.
    EXPECT_GT(files, 300u);
    // front() is evaluated only when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(refusedValid.empty()) << refusedValid.front();

    // The directory gives its entries in no fixed order, while the comparison goes by position;
    // the pinned file must be in this same byte order.
    std::sort(acceptedInvalid.begin(), acceptedInvalid.end());
    std::vector<std::string> pinned;
    std::ifstream in(QD_TESTDATA_DIR "/jsontestsuite/n_decoded.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) pinned.push_back(line);
    std::string found;
    for (const std::string& n : acceptedInvalid) found += n + "\n";
    EXPECT_EQ(acceptedInvalid, pinned) << "invalid files that now decode:\n" << found;
}
