#include "script/json_text.h"

#include <json-c/json.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/gc.h"
#include "core/js_array.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "lib/json_value.h"

namespace {
// ---------------------------------------------------------------- direct

// A recursive-descent reader over a zero-terminated text. Every refusal returns false at once; the caller
// then drops whatever was built (the values are plain garbage to the collector).
class DirectReader {
public:
    explicit DirectReader(const char* text) : p_(text) {}

    bool ReadAll(RValue* out) {
        SkipSpace();
        if (!Value(out, 0)) return false;
        SkipSpace();
        return *p_ == 0;
    }

private:
    const char* p_;
    std::string bytes_;          // a decoded string or member name
    std::vector<RValue> items_;  // the elements of the arrays being read, innermost last

    // Member names seen in this text with their slots, direct-mapped by a hash of the name: the objects
    // of one text mostly repeat a few names, so each is looked up once. Names keep their slots for the
    // whole read (the name table only grows).
    struct NameEntry {
        std::string name;
        int32_t slot = -1;
    };
    static constexpr size_t kNameCache = 64;
    NameEntry names_[kNameCache];

    // The slot of the member name in bytes_ (the same in every object but the global one).
    int32_t NameSlot(QDObjectBase* obj) {
        uint32_t h = 2166136261u;
        for (const char c : bytes_) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        NameEntry& e = names_[(h ^ (h >> 16)) % kNameCache];
        if (e.slot < 0 || e.name != bytes_) {
            e.name = bytes_;
            e.slot = Variable_FindSlot(obj, bytes_.c_str());
        }
        return e.slot;
    }

    void SkipSpace() {
        while (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t') ++p_;
    }

    bool Value(RValue* out, int depth) {
        switch (*p_) {
        case '{': return Object(out, depth + 1);
        case '[': return Array(out, depth + 1);
        case '"':
            if (!StringBytes()) return false;
            RValue_SetStringN(out, bytes_.data(), bytes_.size());
            return true;
        case 't': return Word("true", 4, out, 1);
        case 'f': return Word("false", 5, out, 0);
        case 'n':
            if (std::strncmp(p_, "null", 4) != 0) return false;
            p_ += 4;
            RValue_SetUndefined(out);
            return true;
        default: return Number(out);
        }
    }

    bool Word(const char* word, size_t n, RValue* out, double value) {
        if (std::strncmp(p_, word, n) != 0) return false;
        p_ += n;
        RValue_SetReal(out, value);
        return true;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool Number(RValue* out) {
        const char* start = p_;
        const char* q = p_;
        const bool negative = *q == '-';
        if (negative) ++q;
        if (*q == '0') {
            ++q;
        } else if (*q >= '1' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ++q;
        } else {
            return false;
        }
        const char* digitsEnd = q;
        bool whole = true;
        if (*q == '.') {
            ++q;
            if (*q < '0' || *q > '9') return false;
            while (*q >= '0' && *q <= '9') ++q;
            whole = false;
        }
        if (*q == 'e' || *q == 'E') {
            ++q;
            if (*q == '+' || *q == '-') ++q;
            if (*q < '0' || *q > '9') return false;
            while (*q >= '0' && *q <= '9') ++q;
            whole = false;
        }
        // A digit right after a leading zero ("01") is json-c's to judge.
        if (*q >= '0' && *q <= '9') return false;
        p_ = q;
        if (whole) {
            const char* d = start + (negative ? 1 : 0);
            if (digitsEnd - d > 18) return false;  // saturation is json-c's to do
            int64_t v = 0;
            for (; d < digitsEnd; ++d) v = v * 10 + (*d - '0');
            if (negative) v = -v;
            // json-c keeps a 64-bit integer; its int reading clamps it to 32 bits.
            if (v > INT32_MAX) v = INT32_MAX;
            if (v < INT32_MIN) v = INT32_MIN;
            RValue_SetReal(out, static_cast<double>(v));
            return true;
        }
        double d = 0;
        const auto r = std::from_chars(start, q, d);
        // Out of range (overflow or underflow) is json-c's to judge as well.
        if (r.ec != std::errc() || r.ptr != q) return false;
        RValue_SetReal(out, d);
        return true;
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The string at p_ (its opening quote) decoded into bytes_; p_ moves past the closing quote.
    bool StringBytes() {
        ++p_;
        bytes_.clear();
        for (;;) {
            const char* run = p_;
            while (static_cast<unsigned char>(*p_) >= 0x20 && *p_ != '"' && *p_ != '\\') ++p_;
            bytes_.append(run, static_cast<size_t>(p_ - run));
            if (*p_ == '"') {
                ++p_;
                return true;
            }
            if (*p_ != '\\') return false;  // a control character or the end of the text
            const char e = p_[1];
            p_ += 2;
            switch (e) {
            case '"': bytes_ += '"'; break;
            case '\\': bytes_ += '\\'; break;
            case '/': bytes_ += '/'; break;
            case 'b': bytes_ += '\b'; break;
            case 'f': bytes_ += '\f'; break;
            case 'n': bytes_ += '\n'; break;
            case 'r': bytes_ += '\r'; break;
            case 't': bytes_ += '\t'; break;
            case 'u': {
                uint32_t c = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = Hex(p_[i]);
                    if (h < 0) return false;
                    c = c * 16 + static_cast<uint32_t>(h);
                }
                p_ += 4;
                // A zero ends a string value's text, and surrogates pair up json-c's way: both are its to do.
                if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return false;
                if (c < 0x80) {
                    bytes_ += static_cast<char>(c);
                } else if (c < 0x800) {
                    bytes_ += static_cast<char>(0xC0 | (c >> 6));
                    bytes_ += static_cast<char>(0x80 | (c & 0x3F));
                } else {
                    bytes_ += static_cast<char>(0xE0 | (c >> 12));
                    bytes_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                    bytes_ += static_cast<char>(0x80 | (c & 0x3F));
                }
                break;
            }
            default: return false;
            }
        }
    }

    bool Object(RValue* out, int depth) {
        if (depth > kJSONDirectDepth) return false;
        ++p_;
        RValue made;
        QDObjectBase* obj = JS_NewPlainObject(&made);
        GC_PushOwner(obj);
        const bool ok = Members(obj, depth);
        GC_PopOwner();
        if (!ok) return false;
        *out = std::move(made);
        return true;
    }

    // After a member or an element: true when a comma follows (taken, with the space after it); false
    // with the parser at the first character past the value's trailing space otherwise.
    bool NextItem() {
        SkipSpace();
        if (*p_ != ',') return false;
        ++p_;
        SkipSpace();
        return true;
    }

    bool Members(QDObjectBase* obj, int depth) {
        SkipSpace();
        if (*p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            if (*p_ != '"' || !StringBytes()) return false;
            const int32_t slot = NameSlot(obj);
            SkipSpace();
            if (*p_ != ':') return false;
            ++p_;
            SkipSpace();
            RValue v = RValue::Undefined();
            if (!Value(&v, depth)) return false;
            // A new plain object: defining the member is storing it in its name's slot.
            JS_DefineNewData(obj, slot, &v, PROPERTY_ALL);
            if (NextItem()) continue;
            if (*p_ != '}') return false;
            ++p_;
            return true;
        }
    }

    // The elements gather on items_ (shared by every level, so an array costs no list of its own) and
    // go into an Array of exactly their count at the closing bracket.
    bool Array(RValue* out, int depth) {
        if (depth > kJSONDirectDepth) return false;
        ++p_;
        const size_t base = items_.size();
        struct Drop {
            std::vector<RValue>& items;
            size_t base;
            ~Drop() { items.resize(base); }
        } drop{items_, base};
        SkipSpace();
        if (*p_ != ']') {
            for (;;) {
                items_.emplace_back();
                items_.back().kind = VALUE_UNDEFINED;
                RValue v = RValue::Undefined();
                if (!Value(&v, depth)) return false;
                items_.back() = std::move(v);
                if (NextItem()) continue;
                if (*p_ != ']') return false;
                break;
            }
        }
        ++p_;
        const size_t n = items_.size() - base;
        if (n > kJSArrayMaxElements) return false;
        RValue made;
        QDObjectBase* arr = JS_CreateArray(&made, static_cast<uint32_t>(n));
        if (!arr) return false;
        GC_PushOwner(arr);
        QDObjectBase* store = JS_ElementStore(arr);
        for (size_t i = 0; i < n; ++i) JS_ArrayStoreSet(store, static_cast<uint32_t>(i), &items_[base + i]);
        GC_PopOwner();
        *out = std::move(made);
        return true;
    }
};

// ---------------------------------------------------------------- through json-c

void ValueFromJSON(json_object* value, RValue* out);

void ObjectFromJSON(json_object* value, RValue* out) {
    RValue made;
    QDObjectBase* obj = JS_NewPlainObject(&made);
    GC_PushOwner(obj);
    json_object_object_foreach(value, name, item) {
        RValue v = RValue::Undefined();
        ValueFromJSON(item, &v);
        JS_DefineValue(obj, name, &v, PROPERTY_ALL);
    }
    GC_PopOwner();
    *out = std::move(made);
}

void ArrayFromJSON(json_object* value, RValue* out) {
    const size_t n = json_object_array_length(value);
    RValue made;
    QDObjectBase* arr = JS_CreateArray(&made, static_cast<uint32_t>(n));
    if (!arr) return;
    GC_PushOwner(arr);
    QDObjectBase* store = JS_ElementStore(arr);
    for (size_t i = 0; i < n; ++i) {
        RValue v = RValue::Undefined();
        ValueFromJSON(json_object_array_get_idx(value, i), &v);
        JS_ArrayStoreSet(store, static_cast<uint32_t>(i), &v);
    }
    GC_PopOwner();
    *out = std::move(made);
}

// json-c's tokener bounds the nesting (32 levels), so this recursion is bounded too.
void ValueFromJSON(json_object* value, RValue* out) {
    switch (json_object_get_type(value)) {
    case json_type_object: ObjectFromJSON(value, out); break;
    case json_type_array: ArrayFromJSON(value, out); break;
    default: JSON_ToValue(value, out); break;
    }
}
}  // namespace

bool JSONText_ReadDirect(const char* text, RValue* out) {
    RValue_ReleaseToUndefined(out);
    if (!text) return false;
    DirectReader reader(text);
    if (reader.ReadAll(out)) return true;
    RValue_ReleaseToUndefined(out);
    return false;
}

JSONTextStatus JSONText_ReadTokener(const char* text, RValue* out, size_t* end) {
    RValue_ReleaseToUndefined(out);
    *end = 0;
    if (!text) return JSONTextStatus::Refused;
    const size_t length = std::strlen(text);
    json_tokener* tok = json_tokener_new();
    if (!tok) return JSONTextStatus::Refused;
    // The terminator goes to the tokener too: it ends a number or a word at the end of the text.
    json_object* parsed = json_tokener_parse_ex(tok, text, static_cast<int>(length + 1));
    const json_tokener_error error = json_tokener_get_error(tok);
    *end = json_tokener_get_parse_end(tok);
    json_tokener_free(tok);
    JSONTextStatus status = JSONTextStatus::Read;
    if (*end < length) status = JSONTextStatus::Trailing;
    else if (error != json_tokener_success) status = JSONTextStatus::Refused;
    else ValueFromJSON(parsed, out);
    if (parsed) json_object_put(parsed);
    return status;
}
