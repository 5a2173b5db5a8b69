// Maps filled at once from entries with different keys (what json_decode makes) against the same entries
// added one by one, and decoded documents against the maps and lists that adding each member gives.
#include <json-c/json.h>

#include <cstring>
#include <functional>
#include <vector>

#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/json_value.h"
#include "lib/ds_test_util.h"

using namespace dstest;

namespace {
class DsMapFill : public DsFixture {};

std::string Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(b));
    return text;
}

// A value as kind word, flags and payload (a string as its text).
std::string Shown(const RValue& v) {
    char head[32];
    std::snprintf(head, sizeof head, "%x/%x:", v.kind, v.flags);
    if (v.Kind() == VALUE_STRING) return head + ("\"" + TextOf(v) + "\"");
    return head + Bits(v.val);
}

// Everything a script can ask a map about its keys: the walk by FindFirst / FindNext, each key's value,
// its neighbours and the last key.
std::string Observe(const CDS_Map& m) {
    std::string out = std::to_string(m.Size()) + ":";
    m.ForEach([&](const DsMapEntry& e) { out += Shown(e.key) + "=" + Shown(e.value) + " "; });
    out += "| walk";
    int steps = 0;
    for (const RValue* k = m.FindFirst(); k && steps <= m.Size(); k = m.FindNext(*k), ++steps) {
        const DsMapEntry* e = m.Find(*k);
        const RValue* before = m.FindPrevious(*k);
        out += " " + Shown(*k) + (e ? "=" + Shown(e->value) : "?") + "<" + (before ? Shown(*before) : "-");
    }
    if (const RValue* last = m.FindLast()) out += " last " + Shown(*last);
    return out;
}

struct FillCase {
    const char* name;
    int buckets;
    std::vector<RValue> keys;
};

std::vector<RValue> KeyRun(const char* prefix, int n) {
    std::vector<RValue> keys;
    for (int i = 0; i < n; ++i) keys.push_back(Str((prefix + std::to_string(i)).c_str()));
    return keys;
}
}  // namespace

// Small and indexed sizes, few and many buckets, keys of one hash ("plumless" and "buckeroo" share their
// checksum), number keys and the empty text: the map filled at once answers every question as the map
// the same entries were added to one by one, and stays so through later adds and deletes.
TEST_F(DsMapFill, FilledAtOnceAnswersAsAddedOneByOne) {
    ASSERT_EQ(CDS_Map::HashKey(Str("plumless")), CDS_Map::HashKey(Str("buckeroo")));
    std::vector<RValue> mixed = KeyRun("m", 40);
    for (double d : {0.0, 1.0, -2.5, 1e300, 7.0}) mixed.push_back(Num(d));
    mixed.push_back(Str(""));
    mixed.push_back(Str("plumless"));
    mixed.push_back(Str("buckeroo"));
    std::vector<RValue> nine = KeyRun("n", 9);
    nine.push_back(Str("plumless"));
    nine.push_back(Str("buckeroo"));
    const std::vector<FillCase> cases = {
        {"empty", 256, {}},
        {"one", 256, KeyRun("k", 1)},
        {"small limit", 256, KeyRun("k", 8)},
        {"first indexed", 256, KeyRun("k", 9)},
        {"one hash", 256, nine},
        {"mixed kinds", 256, mixed},
        {"many", 256, KeyRun("k", 5000)},
        {"few buckets", 16, KeyRun("k", 700)},
        {"one bucket", 1, mixed},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDS_Map added(c.buckets), filled(c.buckets);
        for (size_t i = 0; i < c.keys.size(); ++i) ASSERT_TRUE(added.Add(c.keys[i], Str(std::to_string(i).c_str())));
        filled.BeginDistinct(int32_t(c.keys.size()) + 3);  // the count may be more than follow
        for (size_t i = 0; i < c.keys.size(); ++i) {
            RValue key = c.keys[i], value = Str(std::to_string(i).c_str());
            filled.TakeDistinct(&key, &value);
            EXPECT_EQ(key.Kind(), VALUE_UNDEFINED);
            EXPECT_EQ(value.Kind(), VALUE_UNDEFINED);
        }
        filled.EndDistinct();
        ASSERT_EQ(Observe(filled), Observe(added));
        // Later edits find the buckets and the index as adding one by one left them.
        for (size_t i = 0; i < c.keys.size(); i += 3) EXPECT_EQ(filled.Delete(c.keys[i]), added.Delete(c.keys[i]));
        for (int i = 0; i < 30; ++i) {
            const RValue k = Str(("late" + std::to_string(i)).c_str());
            EXPECT_EQ(filled.Add(k, Num(i)), added.Add(k, Num(i)));
        }
        for (const RValue& k : c.keys) EXPECT_EQ(filled.Add(k, Num(-1)), added.Add(k, Num(-1)));
        EXPECT_EQ(Observe(filled), Observe(added));
    }
}

// A map that already holds entries takes each as Add would (an equal key keeps its old value); one that
// was emptied by deletes is filled at once like a new one.
TEST_F(DsMapFill, AMapThatIsNotNewTakesEntriesAsAddsDo) {
    CDS_Map held, model;
    for (CDS_Map* m : {&held, &model}) m->Add(Str("k1"), Num(1));
    held.BeginDistinct(3);
    for (const char* k : {"k1", "k2", "k3"}) {
        RValue key = Str(k), value = Num(9);
        held.TakeDistinct(&key, &value);
        model.Add(Str(k), Num(9));
    }
    held.EndDistinct();
    EXPECT_EQ(Observe(held), Observe(model));
    EXPECT_EQ(held.Find(Str("k1"))->value.val, 1);

    CDS_Map emptied, fresh;
    const std::vector<RValue> keys = KeyRun("e", 50);
    for (const RValue& k : keys) emptied.Add(k, Num(0));
    for (const RValue& k : keys) emptied.Delete(k);
    for (CDS_Map* m : {&emptied, &fresh}) {
        m->BeginDistinct(20);
        for (int i = 0; i < 20; ++i) {
            RValue key = keys[size_t(i) * 2], value = Num(i);
            m->TakeDistinct(&key, &value);
        }
        m->EndDistinct();
    }
    EXPECT_EQ(Observe(emptied), Observe(fresh));
    EXPECT_EQ(emptied.Size(), 20);
}

namespace {
// What json_decode made before maps were filled at once: each member added with Add in the parser's
// order, nested structures first taking their indices, null members left out, null elements as 0.
bool AddedValue(json_object* j, RValue* out);
int32_t AddedMap(json_object* object) {
    DsMutexHold hold;
    auto* map = new CDS_Map();
    json_object_object_foreach(object, name, member) {
        if (!member) continue;
        RValue key = Str(name), value;
        if (AddedValue(member, &value)) map->Add(key, value);
    }
    const int32_t index = DsMap_NewIndex();
    DS_Put(index, map);
    return index;
}
int32_t AddedList(json_object* array) {
    auto* list = new CDS_List();
    for (size_t i = 0; i < json_object_array_length(array); ++i) {
        RValue item;
        AddedValue(json_object_array_get_idx(array, i), &item);
        list->Add(item);
    }
    const int32_t index = DsList_NewIndex();
    DS_Put(index, list);
    return index;
}
bool AddedValue(json_object* j, RValue* out) {
    switch (json_object_get_type(j)) {
    case json_type_object: RValue_SetReal(out, AddedMap(j)); out->kind |= KIND_MARK_MAP; return true;
    case json_type_array: RValue_SetReal(out, AddedList(j)); out->kind |= KIND_MARK_LIST; return true;
    case json_type_null: RValue_SetReal(out, 0); return false;
    default: JSON_ToValue(j, out); return true;
    }
}

// A decoded structure whole: each map in walk order, each list in order, with the indices they took.
std::string Tree(const RValue& v, int depth = 0) {
    if (depth > 40) return "...";
    if (v.kind & KIND_MARK_MAP) {
        const CDS_Map* m = DsMap_Lookup(int32_t(v.val));
        if (!m) return "map?";
        std::string out = "{" + Shown(v) + " ";
        m->ForEach([&](const DsMapEntry& e) { out += Shown(e.key) + "=" + Tree(e.value, depth + 1) + " "; });
        return out + "}";
    }
    if (v.kind & KIND_MARK_LIST) {
        CDS_List* l = DsList_Lookup(int32_t(v.val));
        if (!l) return "list?";
        std::string out = "[" + Shown(v) + " ";
        for (int32_t i = 0; i < l->Size(); ++i) out += Tree(*l->GetItem(i), depth + 1) + " ";
        return out + "]";
    }
    return Shown(v);
}
RValue MapValue(int32_t index) {
    RValue v(index);
    v.kind |= KIND_MARK_MAP;
    return v;
}

std::string Flat(int n, const char* prefix, const std::function<std::string(int)>& value) {
    std::string s = "{";
    for (int i = 0; i < n; ++i) s += std::string(i ? ", \"" : "\"") + prefix + std::to_string(i) + "\": " + value(i);
    return s + "}";
}
}  // namespace

// Documents of every shape decode to the maps and lists, key order, walk order, numbers, strings and
// indices that adding each member one by one gives.
TEST_F(DsMapFill, DecodedDocumentsAreWhatAddingEachMemberGives) {
    auto number = [](int i) { return std::to_string(i); };
    std::string records = "{\"version\": 3, \"records\": [";
    for (int i = 0; i < 60; ++i)
        records += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(i) + ", \"name\": \"item " + std::to_string(i * 37) +
                   "\", \"score\": " + std::to_string(i * 13) + ".25, \"alive\": " + (i % 2 ? "true" : "false") +
                   ", \"tags\": [\"a\", \"b/c\", null], \"pos\": {\"x\": " + std::to_string(i) + ".5, \"y\": null}}";
    records += "]}";
    const std::vector<std::string> texts = {
        "{}",
        "{\"a\": 1}",
        Flat(8, "k", number),
        Flat(9, "k", number),
        Flat(3000, "k", number),
        Flat(400, "s", [](int i) { return i % 5 ? "\"text " + std::to_string(i) + "\"" : std::string("null"); }),
        Flat(50, "n", [](int i) { return "{\"inner\": " + std::to_string(i) + ", \"list\": [" + std::to_string(i) + ", [], {}]}"; }),
        "{\"a\": 1, \"b\": 2, \"a\": 3, \"x\\u0000y\": 4, \"x\\u0000z\": 5, \"plumless\": 6, \"buckeroo\": 7, \"\": 8, \"c\": 9, \"d\": 10}",
        "{\"n\": [2147483647, 2147483648, -2147483649, 1e400, -0.0, 1.5e-7, 0.1, true, false, null, \"\\u00e9\\n\\\"\"],"
        " \"deep\": {\"a\": {\"b\": {\"c\": [[[{\"d\": []}]]]}}}}",
        records,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 60));
        const int32_t decoded = JSON_DecodeText(text.c_str());
        ASSERT_GE(decoded, 0);
        const std::string got = Tree(MapValue(decoded));
        DS_FreeAll();
        json_object* j = json_tokener_parse(text.c_str());
        ASSERT_NE(j, nullptr);
        const std::string expected = Tree(MapValue(AddedMap(j)));
        json_object_put(j);
        DS_FreeAll();
        EXPECT_EQ(got, expected);
    }
}

// Decoding into a map that holds keys already adds only the new ones; into an empty map, all of them.
TEST_F(DsMapFill, DecodingIntoAMapAddsWhatAddingEachMemberGives) {
    const std::string text = Flat(30, "k", [](int i) { return i % 4 ? std::to_string(i) : "[" + std::to_string(i) + "]"; });
    for (int held : {0, 10}) {
        SCOPED_TRACE(held);
        std::string got, expected;
        for (bool decode : {true, false}) {
            int32_t m;
            {
                DsMutexHold hold;
                m = DS_Store(new CDS_Map());
            }
            for (int i = 0; i < held; ++i) DsMap_Lookup(m)->Add(Str(("k" + std::to_string(i * 3)).c_str()), Num(-i));
            if (decode) {
                EXPECT_EQ(JSON_DecodeToMap(text.c_str(), m), -1);
                got = Tree(MapValue(m));
            } else {
                json_object* j = json_tokener_parse(text.c_str());
                json_object_object_foreach(j, name, member) {
                    RValue key = Str(name), value;
                    if (AddedValue(member, &value)) DsMap_Lookup(m)->Add(key, value);
                }
                json_object_put(j);
                expected = Tree(MapValue(m));
            }
            DS_FreeAll();
        }
        EXPECT_EQ(got, expected);
    }
}

// A map made from a parsed object is what adding each member gives, and the object is left without
// members (each was let go of once converted); a value that is no object gives no map and keeps its own.
TEST_F(DsMapFill, AMapFromAParsedObjectEmptiesIt) {
    const std::string text = Flat(40, "k", [](int i) {
        return i % 3 ? std::to_string(i) : "{\"in\": [" + std::to_string(i) + ", \"t\"], \"x\": null}";
    });
    json_object* parsed = json_tokener_parse(text.c_str());
    ASSERT_NE(parsed, nullptr);
    const std::string got = Tree(MapValue(JSON_MapFromParsed(parsed)));
    EXPECT_EQ(json_object_object_length(parsed), 0);
    json_object_put(parsed);
    DS_FreeAll();
    json_object* again = json_tokener_parse(text.c_str());
    EXPECT_EQ(got, Tree(MapValue(AddedMap(again))));
    json_object_put(again);

    for (const char* other : {"[1, {\"a\": 2}]", "7", "\"text\""}) {
        SCOPED_TRACE(other);
        json_object* j = json_tokener_parse(other);
        const std::string before = json_object_to_json_string(j);
        EXPECT_EQ(JSON_MapFromParsed(j), -1);
        EXPECT_EQ(json_object_to_json_string(j), before);
        json_object_put(j);
    }
}

// Objects of thousands of members, whose top level is parsed in pieces, decode as json-c parses the
// whole text: names repeated far apart (first place, last value, a null dropping the member), strings
// holding the bytes that separate members, either quote, blanks and comments around commas, nested
// members; texts json-c rejects (a doubled comma, a name without value, a member without a colon deep
// in the object, nesting past its limit) give no map.
TEST_F(DsMapFill, LargeObjectsDecodeAsTheWholeTextParses) {
    auto number = [](int i) { return std::to_string(i); };
    const std::string flat = Flat(3000, "k", number);
    // The flat object with a text put before member `at`, or after its opening brace.
    auto with = [&](int at, const std::string& text) {
        return std::string(flat).insert(flat.find("\"k" + std::to_string(at) + "\""), text);
    };
    auto first = [&](const std::string& text) { return std::string(flat).insert(1, text); };
    std::string deep = "1";
    for (int i = 0; i < 40; ++i) deep = "[" + deep + "]";
    std::string blanks = Flat(2100, "q", number);
    for (size_t at = 0; (at = blanks.find(", \"q1", at)) != std::string::npos; at += 8) blanks.replace(at, 2, " \n\t,\r\n ");
    const std::vector<std::string> texts = {
        Flat(2600, "k", [](int i) { return i % 7 ? std::to_string(i * 0.5) : std::string("null"); }),
        with(2900, "\"dup\": 1, ").insert(1, "\"dup\": null, "),
        with(2900, "\"dup\": null, ").insert(1, "\"dup\": 7, "),
        with(1500, "\"dup\": {\"a\": [1]}, ").insert(1, "\"dup\": [2, {\"b\": 3}], "),
        Flat(2500, "s", [](int i) { return i % 2 ? "\"a,\\\"b\\\": {c}, [d], \\\\\"" : "'it\"s, {x}: [y]'"; }),
        Flat(2500, "n", [](int i) { return "{\"in\": [" + std::to_string(i) + ", {\"x\": \"y,z\"}], \"t\": true}"; }),
        blanks,
        "  " + first("'single': 's', ") + "\n",
        with(1800, "\"c\": 1 /* , \"no\": 2 */, "),
        with(1800, "\"c\": 1 // , \"no\": 2\n, "),
        std::string(flat).insert(flat.size() - 1, ", "),
        flat + " {\"after\": 1}",
        with(2000, "\"a\": 1,, "),
        with(2000, "\"a\": , "),
        with(2000, "\"a\", "),
        with(2000, "\"deep\": " + deep + ", "),
        first(", "),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40) + " ... " + text.substr(text.size() - 20));
        const int32_t decoded = JSON_DecodeText(text.c_str());
        const std::string got = decoded >= 0 ? Tree(MapValue(decoded)) : "none";
        DS_FreeAll();
        json_object* j = json_tokener_parse(text.c_str());
        const std::string expected = j ? Tree(MapValue(AddedMap(j))) : "none";
        json_object_put(j);
        DS_FreeAll();
        EXPECT_EQ(got, expected);
    }
}
