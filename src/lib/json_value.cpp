#include "lib/json_value.h"

#include <json-c/json.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/js_array.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/value_convert.h"
#include "core/variable_ids.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"

namespace {
// json-c's double format is process-wide; set before the first text is written.
void UseRunnerDoubleFormat() {
    static const bool set = [] {
        json_c_set_serialization_double_format("%lf", JSON_C_OPTION_GLOBAL);
        return true;
    }();
    (void)set;
}

json_object* FromDouble(double d) {
    if (!std::isfinite(d)) return nullptr;
    UseRunnerDoubleFormat();
    return json_object_new_double(d);
}

// Where each slot's name first appears in the instance-name map's entries, built again when the map has
// changed (its generation or its length). A position is checked against the entry before it is used.
struct SlotNameIndex {
    uint64_t generation = 0;
    size_t entries = 0;
    std::vector<int32_t> first;  // by slot: the entry's position, -1 for none
};
SlotNameIndex g_SlotNames;

// The name of a script object's slot (slots are numbered by the instance-name map): its first entry.
const char* SlotName(int32_t slot) {
    const VariableTables& t = Variable_Tables();
    const auto& order = t.instanceMapOrder;
    SlotNameIndex& ix = g_SlotNames;
    if (ix.generation != t.instanceMapGeneration || ix.entries != order.size()) {
        ix.generation = t.instanceMapGeneration;
        ix.entries = order.size();
        ix.first.clear();
        for (size_t i = order.size(); i-- > 0;) {
            const int32_t s = order[i].first;
            if (s < 0) continue;
            if (size_t(s) >= ix.first.size()) ix.first.resize(size_t(s) + 1, -1);
            ix.first[size_t(s)] = int32_t(i);
        }
    }
    if (slot < 0 || size_t(slot) >= ix.first.size() || ix.first[size_t(slot)] < 0) return nullptr;
    const auto& entry = order[size_t(ix.first[size_t(slot)])];
    return entry.first == slot ? entry.second.c_str() : nullptr;
}

// An Array's elements live in its element store, not in its own slots: they are written as a JSON array
// (an absent element as null), so that what JSON.parse made of an array comes back as one. f(value)
// for each element in order.
template <typename F>
void ForEachElement(QDObjectBase* obj, F f) {
    const QDObjectBase* store = JS_ElementStore(obj);
    if (!store || !store->slots) return;
    const uint32_t n = std::min(static_cast<uint32_t>(store->slotCount), store->capacity);
    for (uint32_t i = 0; i < n; ++i) f(store->slots[i]);
}

// f(name, value) for each of a script object's enumerable properties that has a name, in slot order.
template <typename F>
void ForEachProperty(QDObjectBase* obj, F f) {
    auto visit = [&](int32_t slot, const RValue* v) {
        if (!v || v->Kind() == VALUE_UNSET || !(v->flags & PROPERTY_ENUMERABLE)) return;
        if (const char* name = SlotName(slot)) f(name, v);
    };
    if (obj->slotMap) {
        int32_t cursor = 0, key = 0;
        RValue* v = nullptr;
        while (obj->slotMap->Next(&cursor, &key, &v)) visit(key, v);
    } else if (obj->slots) {
        for (uint32_t i = 0; i < obj->capacity; ++i) visit(int32_t(i), &obj->slots[i]);
    }
}

json_object* FromObject(QDObjectBase* obj, int depth) {
    if (JS_IsArrayObject(obj)) {
        json_object* out = json_object_new_array();
        ForEachElement(obj, [&](const RValue& v) { json_object_array_add(out, JSON_FromValue(v, depth + 1)); });
        return out;
    }
    json_object* out = json_object_new_object();
    ForEachProperty(obj, [&](const char* name, const RValue* v) {
        json_object_object_add(out, name, JSON_FromValue(*v, depth + 1));
    });
    return out;
}

// A key's text: a string as it is, a real as its integer; other kinds have none.
bool KeyText(const RValue& key, std::string* out) {
    if (const char* t = RValue_GetText(&key)) {
        *out = t;
        return true;
    }
    if (key.Kind() == VALUE_REAL) {
        *out = std::to_string(Double_ToInt32(key.val));
        return true;
    }
    return false;
}

json_object* Parse(const char* text, size_t length) {
    json_tokener* tok = json_tokener_new();
    json_object* j = json_tokener_parse_ex(tok, text, int(length));
    if (json_tokener_get_error(tok) != json_tokener_success) {
        json_object_put(j);
        j = nullptr;
    }
    json_tokener_free(tok);
    return j;
}
json_object* Parse(std::string_view text) { return Parse(text.data(), text.size()); }

// A large object is parsed in pieces of about this many members: json-c's table of one object's
// members, and the walk through it in its own order, outgrow the caches as the object grows, and
// the time per member with them; tables of a thousand members stay in the cache.
constexpr size_t kPieceMembers = 1024;
// The first cut is looked for within this many bytes: an object of larger members has few of them for
// its size, and a document whose top level holds a few large values is not scanned through for nothing.
constexpr size_t kFirstPieceBytes = size_t(256) << 10;

inline bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Finds one after another where a text holding one object (opening at `open`) may be cut so that
// json-c, parsing each piece closed or opened with a brace, reads the same members in the same order:
// top-level commas after a member's value and before the next member's quoted name. Strings are
// skipped as json-c reads them (either quote, a backslash taking the next byte).
class MemberCutter {
public:
    static constexpr size_t kEnd = size_t(-1);   // the object closes before another cut
    static constexpr size_t kStop = size_t(-2);  // no (more) cuts: a slash outside strings (json-c's
                                                 // comments are not followed here), or no end
    MemberCutter(std::string_view s, size_t open) : m_p(s.data()), m_n(s.size()), m_i(open) {}

    // The next cut, at least `per` members after the last one (or the object's start), or kEnd / kStop;
    // kStop also when the cut is not found within `within` bytes.
    size_t Next(size_t per, size_t within = size_t(-1)) {
        size_t members = 0;  // top-level commas since the last cut
        bool named = false;  // a top-level colon since the last cut
        const size_t n = within < m_n - m_i ? m_i + within : m_n;
        for (; m_i < n; ++m_i) {
            const char c = m_p[m_i];
            switch (c) {
            case ' ': case '\t': case '\n': case '\r': continue;
            case '"': case '\'': {
                size_t j = m_i + 1;
                while (j < m_n && m_p[j] != c) j += m_p[j] == '\\' ? 2 : 1;
                if (j >= m_n) return kStop;
                m_i = j;
                break;
            }
            case '/': return kStop;
            case '{': case '[': ++m_depth; break;
            case '}': case ']':
                if (--m_depth == 0) return kEnd;
                break;
            case ':':
                if (m_depth == 1) named = true;
                break;
            case ',':
                if (m_depth == 1 && ++members >= per && named && m_last != ',' && m_last != '{' && m_last != ':') {
                    size_t j = m_i + 1;
                    while (j < m_n && Blank(m_p[j])) ++j;
                    if (j < m_n && (m_p[j] == '"' || m_p[j] == '\'')) {
                        m_last = c;
                        return m_i++;
                    }
                }
                break;
            default: break;
            }
            m_last = c;
        }
        return kStop;
    }

private:
    const char* m_p;
    size_t m_n;
    size_t m_i;
    int m_depth = 0;
    char m_last = 0;  // the last byte outside strings and blanks
};

// Adds a 64-bit hash of each of an object's names.
void HashNames(json_object* object, std::vector<uint64_t>* hashes) {
    for (lh_entry* e = lh_table_head(json_object_get_object(object)); e; e = lh_entry_next(e)) {
        uint64_t h = 1469598103934665603ull;
        for (auto* k = static_cast<const unsigned char*>(lh_entry_k(e)); *k; ++k) h = (h ^ *k) * 1099511628211ull;
        hashes->push_back(h);
    }
}

// Whether two of the hashes are equal: grouped by their top bits, each group sorted.
bool AnyEqual(const std::vector<uint64_t>& hashes) {
    constexpr int kGroupBits = 10;
    std::vector<uint32_t> start((size_t(1) << kGroupBits) + 1, 0);
    for (uint64_t h : hashes) ++start[(h >> (64 - kGroupBits)) + 1];
    for (size_t g = 1; g < start.size(); ++g) start[g] += start[g - 1];
    std::vector<uint32_t> at(start.begin(), start.end() - 1);
    std::vector<uint64_t> grouped(hashes.size());
    for (uint64_t h : hashes) grouped[at[h >> (64 - kGroupBits)]++] = h;
    for (size_t g = 0; g + 1 < start.size(); ++g) {
        const auto first = grouped.begin() + start[g], last = grouped.begin() + start[g + 1];
        std::sort(first, last);
        if (std::adjacent_find(first, last) != last) return true;
    }
    return false;
}

// Makes maps and lists from a parsed tree. A reader that takes the tree (the decoder's own, thrown away
// afterwards) lets go of each member and element as soon as it has been converted: the tree shrinks while
// the structures grow, its memory is reused for them, and it is not walked once more to be freed.
class TreeReader {
public:
    explicit TreeReader(bool take) : m_take(take) {}

    // The runner value of a JSON value of any kind (nested structures made anew); false for a JSON null.
    bool Value(json_object* j, RValue* out) {
        switch (json_object_get_type(j)) {
        case json_type_object:
            RValue_SetReal(out, NewMap(j));
            out->kind |= KIND_MARK_MAP;
            return true;
        case json_type_array:
            RValue_SetReal(out, NewList(j, nullptr));
            out->kind |= KIND_MARK_LIST;
            return true;
        case json_type_null: RValue_SetReal(out, 0); return false;
        default: JSON_ToValue(j, out); return true;
        }
    }

    int32_t NewMap(json_object* object) {
        DsMutexHold hold;
        auto* map = new CDS_Map();
        FillMap(object, map);
        const int32_t index = DsMap_NewIndex();
        DS_Put(index, map);
        return index;
    }

    int32_t NewList(json_object* value, const char* key) {
        auto* list = new CDS_List();
        FillList(value, key, list);
        const int32_t index = DsList_NewIndex();
        DS_Put(index, list);
        return index;
    }

    // An object's member names are all different (the parser keeps one member per name).
    void FillMap(json_object* object, CDS_Map* map) {
        if (!json_object_is_type(object, json_type_object)) return;
        map->BeginDistinct(json_object_object_length(object));
        Members(object, map);
        map->EndDistinct();
    }

    // Takes an object's members into a map between its BeginDistinct and EndDistinct.
    void Members(json_object* object, CDS_Map* map) {
        lh_table* table = json_object_get_object(object);
        for (lh_entry* e = lh_table_head(table); e;) {
            lh_entry* next = lh_entry_next(e);
            // The members' entries lie where their hashes put them: the next one is fetched while this
            // one is converted.
            if (next) __builtin_prefetch(next);
            if (auto* member = static_cast<json_object*>(lh_entry_v(e))) {  // a null member adds no key
                RValue key, value;
                RValue_InitString(&key, static_cast<const char*>(lh_entry_k(e)));
                if (Value(member, &value)) map->TakeDistinct(&key, &value);
                RValue_ReleaseToUndefined(&key);
                RValue_ReleaseToUndefined(&value);
            }
            if (m_take) lh_table_delete_entry(table, e);
            e = next;
        }
    }

    void FillList(json_object* value, const char* key, CDS_List* list) {
        json_object* array = value;
        if (key && !json_object_object_get_ex(value, key, &array)) return;
        if (!json_object_is_type(array, json_type_array)) return;
        const bool take = m_take && !key;  // a member named by key stays its object's
        const size_t n = json_object_array_length(array);
        for (size_t i = 0; i < n; ++i) {
            RValue item;
            Value(json_object_array_get_idx(array, i), &item);  // a null element is the number 0
            list->Add(item);
            RValue_ReleaseToUndefined(&item);
            if (take) json_object_array_put_idx(array, i, nullptr);
        }
    }

private:
    bool m_take;
};

// The map json_decode makes of a large object (its text opening at `open`), piece by piece: each piece
// is parsed and at once taken into the map, so that json-c's tree never holds more than one piece and
// the members are read while they are fresh in the cache. The first piece takes the text before the
// first cut and the last the text after the last, brace and all, so that what json-c accepts around
// the object stays its own. kWholeText when the object is not cut, or when what was made is undone and
// the whole text is to be parsed: a piece does not parse, or two pieces may hold the same name (the
// whole object keeps such a name once, in its first place). Undone structures give back their indices,
// which the whole text's structures then take again (the lowest free ones).
constexpr int32_t kWholeText = -2;
int32_t DecodeInPieces(std::string_view s, size_t open) {
    MemberCutter cutter(s, open);
    size_t cut = cutter.Next(kPieceMembers, kFirstPieceBytes);
    if (cut == MemberCutter::kEnd || cut == MemberCutter::kStop) return kWholeText;
    // Held throughout, so that no other thread takes an index between the pieces or one an undo gives back.
    DsMutexHold hold;
    TreeReader reader(true);
    auto* map = new CDS_Map();
    std::vector<uint64_t> names;
    json_tokener* tok = json_tokener_new();
    std::string piece;
    bool whole = false;
    for (size_t from = 0; cut != MemberCutter::kStop;) {
        const bool last = cut == MemberCutter::kEnd;
        piece.clear();
        if (from) piece += '{';
        piece.append(s.substr(from, last ? std::string_view::npos : cut - from));
        if (!last) piece += '}';
        json_tokener_reset(tok);
        json_object* j = json_tokener_parse_ex(tok, piece.data(), int(piece.size()));
        if (json_tokener_get_error(tok) != json_tokener_success || !json_object_is_type(j, json_type_object)) {
            json_object_put(j);
            break;
        }
        HashNames(j, &names);
        if (!from) map->BeginDistinct(json_object_object_length(j));
        reader.Members(j, map);
        json_object_put(j);
        if (last) {
            whole = true;
            break;
        }
        from = cut + 1;
        cut = cutter.Next(kPieceMembers);
    }
    json_tokener_free(tok);
    if (!whole || AnyEqual(names)) {
        delete map;  // destroys the structures its values name
        return kWholeText;
    }
    map->EndDistinct();
    const int32_t index = DsMap_NewIndex();
    DS_Put(index, map);
    return index;
}
}  // namespace

namespace {
// Writes the text json-c gives the tree JSON_FromValue builds (json_object_to_json_string_ext with its
// spaced layout) without building the tree: the same layout ("{ \"a\": 1, \"b\": [ 2 ] }", "{ }", "[ ]"),
// doubles through "%lf" cut at 127 characters as json-c cuts them, json-c's escapes (\" \\ \/ \b \f \n \r
// \t, other bytes below 0x20 as \u00xx in lower case), and an object's repeated key keeping its first
// place with the last value, as json_object_object_add replaces it.
class TextWriter {
public:
    explicit TextWriter(std::string& out) : m_out(out) {}

    void Value(const RValue& v, int depth) {
        if (depth > kJsonMaxDepth) return Null();
        if (v.kind & KIND_MARK_MAP) {
            DsMutexHold hold;
            const CDS_Map* map = DS_MapTable().Get(Double_ToInt32(v.val));
            return map ? Map(map, depth) : Null();
        }
        if (v.kind & KIND_MARK_LIST) {
            DsMutexHold hold;
            const CDS_List* list = DS_ListTable().Get(Double_ToInt32(v.val));
            return list ? List(list, depth) : Null();
        }
        switch (v.Kind()) {
        case VALUE_REAL: return std::isfinite(v.val) ? Double(v.val) : Null();
        case VALUE_STRING: return String(RValue_GetText(&v) ? RValue_GetText(&v) : "");
        case VALUE_ARRAY: return Array(v, depth);
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", v.ptr);
            return String(text);
        }
        case VALUE_OBJECT: return v.pObj ? Object(v.pObj, depth) : Null();
        case VALUE_INT32: return Int(v.v32);
        case VALUE_INT64: return Int(int32_t(uint32_t(uint64_t(v.v64))));
        case VALUE_BOOL: m_out.append(v.val != 0 ? "true" : "false"); return;
        default: return Null();
        }
    }

    void Map(const CDS_Map* map, int depth) {
        Members& m = Level(depth);
        map->ForEach([&](const DsMapEntry& e) {
            if (const char* t = RValue_GetText(&e.key)) {
                m.Add(t, std::strlen(t), &e.value);
            } else if (e.key.Kind() == VALUE_REAL) {
                char text[16];
                const auto r = std::to_chars(text, text + sizeof text, Double_ToInt32(e.key.val));
                m.AddCopy(text, size_t(r.ptr - text), &e.value);
            }
        });
        WriteMembers(m, depth);
    }

    void List(const CDS_List* list, int depth) {
        auto* l = const_cast<CDS_List*>(list);
        m_out += '[';
        for (int32_t i = 0; i < l->Size(); ++i) {
            m_out.append(i ? ", " : " ");
            Value(*l->GetItem(i), depth + 1);
        }
        m_out.append(" ]");
    }

private:
    // One object's members in json-c's order, repeated keys folded into their first place.
    struct Members {
        struct Member {
            size_t keyAt;  // in keys
            size_t keyLength;
            const RValue* value;
        };
        std::vector<Member> list;
        std::string keys;
        std::vector<int32_t> table;  // open addressing over list, for objects of many members

        void Clear() {
            list.clear();
            keys.clear();
        }
        static uint64_t Hash(const char* p, size_t n) {
            uint64_t h = 1469598103934665603ull;
            for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 1099511628211ull;
            return h;
        }
        bool Same(const Member& a, const char* p, size_t n) const {
            return a.keyLength == n && std::memcmp(keys.data() + a.keyAt, p, n) == 0;
        }
        void Add(const char* p, size_t n, const RValue* value) { AddCopy(p, n, value); }
        void AddCopy(const char* p, size_t n, const RValue* value) {
            constexpr size_t kScan = 8;  // up to this many members a repeated key is looked for in turn
            if (list.size() < kScan) {
                for (Member& m : list)
                    if (Same(m, p, n)) {
                        m.value = value;
                        return;
                    }
            } else {
                if (list.size() == kScan || list.size() * 2 >= table.size()) Rehash(list.size() * 4);
                const size_t mask = table.size() - 1;
                for (size_t i = Hash(p, n) & mask;; i = (i + 1) & mask) {
                    if (table[i] < 0) {
                        table[i] = int32_t(list.size());
                        break;
                    }
                    if (Same(list[size_t(table[i])], p, n)) {
                        list[size_t(table[i])].value = value;
                        return;
                    }
                }
            }
            list.push_back({keys.size(), n, value});
            keys.append(p, n);
        }
        void Rehash(size_t at) {
            size_t size = 16;
            while (size < at) size *= 2;
            table.assign(size, -1);
            const size_t mask = size - 1;
            for (size_t k = 0; k < list.size(); ++k) {
                size_t i = Hash(keys.data() + list[k].keyAt, list[k].keyLength) & mask;
                while (table[i] >= 0) i = (i + 1) & mask;
                table[i] = int32_t(k);
            }
        }
    };

    Members& Level(int depth) {
        if (size_t(depth) >= m_levels.size()) m_levels.resize(size_t(depth) + 1);
        Members& m = m_levels[size_t(depth)];
        m.Clear();
        return m;
    }

    void WriteMembers(const Members& m, int depth) {
        m_out += '{';
        bool first = true;
        for (const auto& member : m.list) {
            m_out.append(first ? " \"" : ", \"");
            first = false;
            Escaped(m.keys.data() + member.keyAt, member.keyLength);
            m_out.append("\": ");
            Value(*member.value, depth + 1);
        }
        m_out.append(" }");
    }

    void Object(QDObjectBase* obj, int depth) {
        if (JS_IsArrayObject(obj)) {
            m_out += '[';
            bool first = true;
            ForEachElement(obj, [&](const RValue& v) {
                m_out.append(first ? " " : ", ");
                first = false;
                Value(v, depth + 1);
            });
            m_out.append(" ]");
            return;
        }
        Members& m = Level(depth);
        ForEachProperty(obj, [&](const char* name, const RValue* v) { m.Add(name, std::strlen(name), v); });
        WriteMembers(m, depth);
    }

    void Array(const RValue& array, int depth) {
        m_out += '[';
        const RefArray* a = array.pRefArray;
        bool first = true;
        if (a)
            for (int32_t r = 0; r < a->rowCount; ++r)
                for (int32_t c = 0; c < a->rows[r].length; ++c) {
                    m_out.append(first ? " " : ", ");
                    first = false;
                    Value(a->rows[r].cells[c], depth + 1);
                }
        m_out.append(" ]");
    }

    void Null() { m_out.append("null"); }
    void Int(int32_t i) {
        char text[16];
        const auto r = std::to_chars(text, text + sizeof text, i);
        m_out.append(text, size_t(r.ptr - text));
    }
    // "%lf" is "%.6f", which to_chars gives digit for digit (always with a point, as json-c leaves it).
    void Double(double d) {
        char text[400];
        const auto r = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed, 6);
        size_t n = r.ec == std::errc() ? size_t(r.ptr - text) : 0;
        if (n > 127) n = 127;
        m_out.append(text, n);
    }
    void String(const char* t) {
        m_out += '"';
        Escaped(t, std::strlen(t));
        m_out += '"';
    }
    void Escaped(const char* p, size_t n) {
        static constexpr char kHex[] = "0123456789abcdef";
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c >= 0x20 && c != '"' && c != '\\' && c != '/') continue;
            m_out.append(p + start, i - start);
            start = i + 1;
            switch (c) {
            case '\b': m_out.append("\\b"); break;
            case '\n': m_out.append("\\n"); break;
            case '\r': m_out.append("\\r"); break;
            case '\t': m_out.append("\\t"); break;
            case '\f': m_out.append("\\f"); break;
            case '"': m_out.append("\\\""); break;
            case '\\': m_out.append("\\\\"); break;
            case '/': m_out.append("\\/"); break;
            default: {
                const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                m_out.append(u, 6);
            }
            }
        }
        m_out.append(p + start, n - start);
    }

    std::string& m_out;
    std::deque<Members> m_levels;  // one per depth, reused by the objects at that depth (growing keeps them in place)
};
}  // namespace

void JSON_WriteValue(const RValue& value, std::string* text) {
    text->clear();
    TextWriter(*text).Value(value, 0);
}

json_object* JSON_FromValue(const RValue& v, int depth) {
    if (depth > kJsonMaxDepth) return nullptr;
    if (v.kind & KIND_MARK_MAP) {
        DsMutexHold hold;
        return JSON_FromMap(DS_MapTable().Get(Double_ToInt32(v.val)), depth);
    }
    if (v.kind & KIND_MARK_LIST) {
        DsMutexHold hold;
        return JSON_FromList(DS_ListTable().Get(Double_ToInt32(v.val)), depth);
    }
    switch (v.Kind()) {
    case VALUE_REAL: return FromDouble(v.val);
    case VALUE_STRING: return json_object_new_string(RValue_GetText(&v) ? RValue_GetText(&v) : "");
    case VALUE_ARRAY: return JSON_FromArray(v, depth);
    case VALUE_PTR: {
        char text[32];
        std::snprintf(text, sizeof text, "%p", v.ptr);
        return json_object_new_string(text);
    }
    case VALUE_OBJECT: return v.pObj ? FromObject(v.pObj, depth) : nullptr;
    case VALUE_INT32: return json_object_new_int(v.v32);
    case VALUE_INT64: return json_object_new_int(int32_t(uint32_t(uint64_t(v.v64))));
    case VALUE_BOOL: return json_object_new_boolean(v.val != 0);
    default: return nullptr;
    }
}

json_object* JSON_FromMap(const CDS_Map* map, int depth) {
    if (!map || depth > kJsonMaxDepth) return nullptr;
    UseRunnerDoubleFormat();
    json_object* out = json_object_new_object();
    map->ForEach([&](const DsMapEntry& e) {
        std::string key;
        if (KeyText(e.key, &key)) json_object_object_add(out, key.c_str(), JSON_FromValue(e.value, depth + 1));
    });
    return out;
}

json_object* JSON_FromList(const CDS_List* list, int depth) {
    if (!list || depth > kJsonMaxDepth) return nullptr;
    json_object* out = json_object_new_array();
    auto* l = const_cast<CDS_List*>(list);
    for (int32_t i = 0; i < l->Size(); ++i) json_object_array_add(out, JSON_FromValue(*l->GetItem(i), depth + 1));
    return out;
}

json_object* JSON_FromArray(const RValue& array, int depth) {
    json_object* out = json_object_new_array();
    const RefArray* a = array.pRefArray;
    if (!a || depth > kJsonMaxDepth) return out;
    for (int32_t r = 0; r < a->rowCount; ++r)
        for (int32_t c = 0; c < a->rows[r].length; ++c) json_object_array_add(out, JSON_FromValue(a->rows[r].cells[c], depth + 1));
    return out;
}

void JSON_ToValue(json_object* j, RValue* out) {
    switch (json_object_get_type(j)) {
    case json_type_null: RValue_SetUndefined(out); break;
    case json_type_boolean: RValue_SetReal(out, json_object_get_boolean(j) ? 1 : 0); break;
    case json_type_double: RValue_SetReal(out, json_object_get_double(j)); break;
    case json_type_int: RValue_SetReal(out, json_object_get_int(j)); break;
    case json_type_string: RValue_SetString(out, json_object_get_string(j)); break;
    default: break;
    }
}

int32_t JSON_ObjectToMap(json_object* object) { return TreeReader(false).NewMap(object); }

int32_t JSON_MapFromParsed(json_object* object) {
    return json_object_is_type(object, json_type_object) ? TreeReader(true).NewMap(object) : -1;
}

int32_t JSON_ArrayToList(json_object* value, const char* key) { return TreeReader(false).NewList(value, key); }

void JSON_FillMap(json_object* object, CDS_Map* map) { TreeReader(false).FillMap(object, map); }

void JSON_FillList(json_object* value, const char* key, CDS_List* list) { TreeReader(false).FillList(value, key, list); }

bool JSON_EncodeMap(int32_t mapIndex, std::string* text) {
    DsMutexHold hold;
    const CDS_Map* map = DS_MapTable().Get(mapIndex);
    if (!map) return false;
    text->clear();
    TextWriter(*text).Map(map, 0);
    return true;
}

int32_t JSON_DecodeToMap(const char* text, int32_t mapIndex) {
    json_object* j = text ? Parse(text) : nullptr;
    int32_t result = -1;
    if (j && json_object_is_type(j, json_type_object)) {
        TreeReader reader(true);
        if (mapIndex < 0) {
            result = reader.NewMap(j);
        } else {
            DsMutexHold hold;
            if (CDS_Map* map = DS_MapTable().Get(mapIndex)) reader.FillMap(j, map);
        }
    }
    json_object_put(j);
    return result;
}

int32_t JSON_DecodeText(const char* text) {
    const std::string_view s = text;
    const size_t first = s.find_first_not_of(" \t\r\n\v\f"), last = s.find_last_not_of(" \t\r\n\v\f");
    // An object is parsed in place; anything else is wrapped under "default" first.
    const bool object = first != std::string::npos && s[first] == '{' && s[last] == '}';
    const bool array = first != std::string::npos && s[first] == '[' && s[last] == ']';
    std::string wrapped;
    if (array) wrapped = "{ \"default\" : " + std::string(s) + " }";
    else if (!object) wrapped = "{ \"default\" : \"" + std::string(s) + "\" }";
    const std::string_view parsed = object ? s : std::string_view(wrapped);
    if (object) {
        const int32_t map = DecodeInPieces(s, first);
        if (map != kWholeText) return map;
    }
    json_object* j = Parse(parsed);
    if (!j) j = Parse("{ \"default\" : \"" + std::string(parsed) + "\" }");
    int32_t result = -1;
    if (j) result = JSON_MapFromParsed(j);
    json_object_put(j);
    return result;
}
