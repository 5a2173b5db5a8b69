// String objects (their UTF-16 copy and index properties), the String constructor with fromCharCode and
// the nineteen methods of String.prototype. charAt, indexOf, lastIndexOf, slice and substring count
// UTF-16 code units; match, search, replace and split count bytes of the UTF-8 text, as RegExp does.
// Every result text is built on the heap, whatever its size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/gc.h"
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_chars.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "script/library_objects.h"
#include "script/regexp.h"
#include "script/utf16_string.h"

namespace {
// Slot of a String object that holds a VALUE_PTR to its StringUnits. MakeStringShape fills it;
// UnitsOf and JS_String_GetOwnProperty read it and check the kind before they cast.
constexpr const char* kUTF16Name = "[[PrimitiveValue_UTF16]]";

// Compares the class by its text, not by pointer; a null object or an object with no class name
// matches nothing.
bool StrHasClass(const QDObjectBase* obj, const char* cls) {
    return obj && obj->className && std::strcmp(obj->className, cls) == 0;
}

RValue StrObjectValue(QDObjectBase* obj) {
    RValue v;
    v.kind = obj ? VALUE_OBJECT : VALUE_UNDEFINED;
    v.pObj = obj;
    return v;
}

// One shared value, so a missing argument can be passed on by pointer like a given one. It
// outlives every call and must not be written to.
const RValue& StrUndefined() {
    static const RValue u = [] {
        RValue v = RValue::Undefined();
        return v;
    }();
    return u;
}

const RValue* ArgOrUndefined(const BuiltinArgs& a, int i) {
    const RValue* v = JS_Arg(a, i);
    return v ? v : &StrUndefined();
}

// The text of `this` in out; false when the call has ended (a TypeError, or an exception in flight).
bool ThisText(CInstance* self, RValue* out) {
    const RValue thisValue = StrObjectValue(JS_ThisObject(self));
    out->kind = VALUE_UNDEFINED;
    const int rc = F_JS_ToString(out, &thisValue);
    // The conversion has already thrown here, so no second TypeError is laid over its exception.
    if (rc == JS_THROWN) return false;
    if (rc != JS_DONE || !RValue_GetText(out)) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    return true;
}

// An argument's text (undefined when not given) with the methods' failure: TypeError "NoMessage".
bool ArgText(const BuiltinArgs& a, int i, RValue* out) {
    out->kind = VALUE_UNDEFINED;
    const int rc = F_JS_ToString(out, ArgOrUndefined(a, i));
    if (rc == JS_THROWN) return false;
    if (rc != JS_DONE || !RValue_GetText(out)) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    return true;
}

double IntegerArg(const BuiltinArgs& a, int i) { return F_JS_ToInteger(ArgOrUndefined(a, i)); }

// Wraps to 32 bits: 4294967297 becomes 1 and 4294967295 becomes -1, while NaN and the infinities
// become 0. The remainder is brought into 0..4294967295 first, because casting a double outside
// the target's range is undefined in C++.
int32_t StrToInt32(double d) {
    if (!std::isfinite(d)) return 0;
    const double m = std::fmod(std::trunc(d), 4294967296.0);
    const double u = m < 0 ? m + 4294967296.0 : m;
    return static_cast<int32_t>(static_cast<uint32_t>(u));
}

// A String object's UTF-16 copy with the one-unit strings its index properties have reported (a hook's
// result is a view, so the strings it hands out must live as long as the object).
class StringUnits : public C_UTF16String {
public:
    explicit StringUnits(const char* text) : C_UTF16String(text) {}
    ~StringUnits() override {
        for (RValue& v : chars) RValue_ReleaseToUndefined(&v);
    }
    // Empty until an index is first read, then sized once to the unit count by
    // JS_String_GetOwnProperty; each entry is filled when its own index is asked for.
    std::vector<RValue> chars;
};

// The UTF-16 copy of `this`: the String object's own, else one made from the text in `made`.
const C_UTF16String* UnitsOf(CInstance* self, const char* text, std::unique_ptr<C_UTF16String>* made) {
    // The pointer returned belongs either to the String object or to made, so the caller keeps
    // made alive for as long as it uses the units.
    QDObjectBase* obj = JS_ThisObject(self);
    if (StrHasClass(obj, "String")) {
        const RValue* p = JS_OwnSlot(obj, Variable_LookupSlot(obj, kUTF16Name));
        if (p && p->Kind() == VALUE_PTR && p->ptr) return static_cast<const C_UTF16String*>(p->ptr);
    }
    *made = std::make_unique<C_UTF16String>(text);
    return made->get();
}

void SetText(RValue& result, const std::string& s) { RValue_SetString(&result, s.c_str()); }

// Start and count are in code units and must lie inside u; a count of 0 or less gives the empty
// text without touching the units.
void SetSubstring(RValue& result, const C_UTF16String& u, int32_t start, int32_t count) {
    std::string s;
    if (count > 0) JS_UTF16ToUTF8(&s, u.units + start, static_cast<size_t>(count));
    SetText(result, s);
}

QDObjectBase* StringPrototype() { return JS_WrapperPrototype(JS_WRAP_STRING); }

// Gives obj the String object's shape for text: its primitive value, UTF-16 copy and length.
void MakeStringShape(QDObjectBase* obj, const RValue& text) {
    obj->className = "String";
    // With no wrapper prototype registered yet, the object keeps the prototype it already has.
    if (StringPrototype()) JS_SetPrototype(obj, StringPrototype());
    obj->flags |= OBJECT_FLAG_EXTENSIBLE;
    // Index reads such as s[0] are answered by this hook from the UTF-16 copy, so no property has
    // to be stored per character.
    obj->getOwnPropertyHook = JS_String_GetOwnProperty;
    obj->AddRValue("[[PrimitiveValue]]", &text, 0);
    auto* units = new StringUnits(RValue_GetText(&text) ? RValue_GetText(&text) : "");
    RValue* owner = obj->GetOrAddValue(kUTF16Name);
    // The slot is emptied before its fields are written directly, so a value it already held is
    // released and not just overwritten. The owned flag then marks the slot as the holder of
    // units, which no code here deletes by hand.
    RValue_ReleaseToUndefined(owner);
    owner->kind = VALUE_PTR;
    owner->ptr = units;
    owner->flags = RVALUE_FLAG_OWNED;
    // No placeholder property per index: for-in and the own-name lists already walk a String object's
    // indices up to its length, and placeholders would list every index twice.
    obj->AddReal("length", units->length, 0);
}

void StringConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* args) {
    RValue text;
    // Tests the count and not the value, so new String() gives the empty text while new
    // String(undefined) goes through the conversion.
    if (argc > 0) {
        text.kind = VALUE_UNDEFINED;
        const int rc = F_JS_ToString(&text, &args[0]);
        if (rc == JS_THROWN) return;
        if (rc != JS_DONE) {
            JS_ThrowTypeError("Could not convert argument to a string in new String");
            return;
        }
    } else {
        RValue_SetString(&text, "");
    }
    RValue made;
    QDObjectBase* obj = JS_NewPlainObject(&made);
    // The push and the pop bracket the building of the shape. MakeStringShape has no failing path,
    // so the two stay paired; an early return added between them would leave obj on the owner
    // stack.
    GC_PushOwner(obj);
    MakeStringShape(obj, text);
    GC_PopOwner();
    result = std::move(made);
}

QD_BUILTIN(JS_String_Call) {
    RValue text;
    RValue_SetString(&text, "");
    // The result is written only when the conversion reports success, so a failed call leaves it
    // as it was.
    if (JS_ConvertFirstArg(false, argc, args, "NoMessage", &text)) result = std::move(text);
}

QD_BUILTIN(JS_String_FromCharCode) {
    RValue_SetString(&result, "");
    // One unit per argument, all starting at 0. They are collected first and converted together,
    // so a surrogate pair passed as two arguments reaches the UTF-8 conversion whole.
    std::vector<uint16_t> units(static_cast<size_t>(std::max(argc, 0)));
    for (int i = 0; i < argc; ++i) {
        RValue n = RValue::Undefined();
        F_JS_ToNumber(&n, &args[i]);
        const double d = n.Kind() == VALUE_REAL ? n.val : JS_NaN();
        // The unit keeps its initial 0, which is also what NaN and the infinities come to.
        if (!std::isfinite(d) || d == 0) continue;
        // Wraps to 16 bits: 65601 becomes 65 ("A") and -1 becomes 65535.
        double m = std::fmod(std::trunc(d), 65536.0);
        if (m < 0) m += 65536.0;
        units[static_cast<size_t>(i)] = static_cast<uint16_t>(m);
    }
    std::string s;
    JS_UTF16ToUTF8(&s, units.data(), units.size());
    SetText(result, s);
}

// Serves both toString and valueOf. It reads the stored primitive value directly and takes String
// objects only; it can't go through ThisText, whose conversion of an object may itself call
// toString.
QD_BUILTIN(JS_String_ToString) {
    QDObjectBase* obj = JS_ThisObject(self);
    if (!StrHasClass(obj, "String")) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    const RValue* p = JS_OwnSlot(obj, Variable_LookupSlot(obj, "[[PrimitiveValue]]"));
    const char* t = p ? RValue_GetText(p) : nullptr;
    RValue_SetString(&result, t ? t : "");
}

// The code unit at a position of UTF-8 text, walking it; 0 past the end and for a negative position.
uint32_t CodeUnitAt(const char* text, int64_t pos) {
    if (pos < 0) return 0;
    int64_t index = 0;
    for (CodePointReader r(text);;) {
        const uint32_t c = r.Next();
        if (c == 0) return 0;
        // A code point below 0x10000 is one unit, a higher one is two. In "a", U+1F600, "b" the
        // units are 0: "a", 1: 0xD83D, 2: 0xDE00, 3: "b", so either half of the pair can be asked
        // for by its own position.
        if (c < 0x10000) {
            if (index == pos) return c;
            ++index;
        } else {
            if (index == pos) return 0xD800 + ((c - 0x10000) >> 10);
            if (index + 1 == pos) return 0xDC00 + ((c - 0x10000) & 0x3FF);
            index += 2;
        }
    }
}

void CharAtInto(RValue& result, const char* text, double pos) {
    // The range is tested on the double before the cast to an integer. A unit of 0 stands for no
    // character, and the result is then the empty text.
    const uint32_t c = pos < 0 || pos > 2147483647.0 ? 0 : CodeUnitAt(text, static_cast<int64_t>(pos));
    std::string s;
    if (c != 0) {
        const uint16_t unit = static_cast<uint16_t>(c);
        JS_UTF16ToUTF8(&s, &unit, 1);
    }
    SetText(result, s);
}

QD_BUILTIN(JS_String_CharAt) {
    BuiltinArgs a{args, argc};
    RValue text;
    if (!ThisText(self, &text)) return;
    CharAtInto(result, RValue_GetText(&text), StrToInt32(IntegerArg(a, 0)));
}

QD_BUILTIN(JS_String_CharCodeAt) {
    BuiltinArgs a{args, argc};
    RValue text;
    if (!ThisText(self, &text)) return;
    const int32_t pos = StrToInt32(IntegerArg(a, 0));
    RValue_SetReal(&result, CodeUnitAt(RValue_GetText(&text), pos));
}

QD_BUILTIN(JS_String_Concat) {
    RValue text;
    if (!ThisText(self, &text)) return;
    std::string s = RValue_GetText(&text);
    BuiltinArgs a{args, argc};
    for (int i = 0; i < argc; ++i) {
        RValue t;
        // A failing argument ends the call with its exception in flight and the result not yet
        // written.
        if (!ArgText(a, i, &t)) return;
        s += RValue_GetText(&t);
    }
    SetText(result, s);
}

// indexOf and lastIndexOf: the receiver's units searched for the argument's, forward from the start
// argument (0 when absent) or backward from it (the end when absent).
void FindUnits(RValue& result, CInstance* self, int argc, RValue* args, bool backward) {
    BuiltinArgs a{args, argc};
    RValue text, search;
    // The receiver is converted before the argument, and a failure there leaves the argument
    // unconverted. Scripts can see this order when their own toString functions run.
    if (!ThisText(self, &text) || !ArgText(a, 0, &search)) return;
    std::unique_ptr<C_UTF16String> made;
    const C_UTF16String* u = UnitsOf(self, RValue_GetText(&text), &made);
    const C_UTF16String s(RValue_GetText(&search));
    if (!backward) {
        const double p = argc >= 2 ? IntegerArg(a, 1) : 0;
        // Clamped to 0..length while still a double, so an infinite or huge start can't overflow
        // the cast.
        const auto start = static_cast<int32_t>(std::min(std::max(p, 0.0), static_cast<double>(u->length)));
        RValue_SetReal(&result, u->IndexOf(s, start));
        return;
    }
    const int64_t n = u->length, m = s.length;
    const int64_t p = argc >= 2 ? StrToInt32(IntegerArg(a, 1)) : n;
    int64_t found = -1;
    // Starts at the last place where the argument still fits. For "abcabc" and "bc", n - m is 4
    // and the match is found there; with a start argument of 3 the loop goes down from 3 and finds
    // 1. An argument longer than the text makes the start negative, so the loop doesn't run and -1
    // stands.
    for (int64_t k = std::min(p, n - m); k >= 0; --k) {
        // An empty argument matches at once, at the first k tried.
        if (m == 0 || std::memcmp(u->units + k, s.units, sizeof(uint16_t) * static_cast<size_t>(m)) == 0) {
            found = k;
            break;
        }
    }
    RValue_SetReal(&result, static_cast<double>(found));
}

QD_BUILTIN(JS_String_IndexOf) { FindUnits(result, self, argc, args, false); }
QD_BUILTIN(JS_String_LastIndexOf) { FindUnits(result, self, argc, args, true); }

QD_BUILTIN(JS_String_LocaleCompare) {
    BuiltinArgs a{args, argc};
    RValue text, that;
    if (!ThisText(self, &text) || !ArgText(a, 0, &that)) return;
    // Orders by UTF-8 bytes, which is code point order, with no locale rules. The sign is reduced
    // to -1, 0 or 1 because strcmp promises nothing about the size of its result.
    const int c = std::strcmp(RValue_GetText(&text), RValue_GetText(&that));
    RValue_SetReal(&result, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// The RegExp of match and search: the argument itself, or one made from it (null: the maker threw).
// match and search: the this text (into text) and the first argument as a RegExp, made from it (and held by
// holder) unless it is one; null when either cannot be had.
QDObjectBase* TextAndRegExp(CInstance* self, const BuiltinArgs& a, RValue* text, RValue* holder) {
    if (!ThisText(self, text)) return nullptr;
    const RValue* v = ArgOrUndefined(a, 0);
    // Tests the class only, so RegExp.prototype passes too although it has no pattern. The
    // argument is returned as it is and holder stays unused.
    if (v->Kind() == VALUE_OBJECT && StrHasClass(v->pObj, "RegExp")) return v->pObj;
    // The new RegExp hangs from holder, so the caller must keep holder in scope while it uses the
    // returned pointer.
    return JS_RegExp_Create(holder, v, nullptr);
}

// Reads "global" as a script would, through JS_Get; a missing or null value counts as false
// without being converted.
bool RegExpGlobal(QDObjectBase* rx) {
    RValue g = RValue::Undefined();
    JS_Get(rx, &g, "global");
    return g.Kind() != VALUE_UNDEFINED && g.Kind() != VALUE_NULL && JS_ToBoolean(&g);
}

QD_BUILTIN(JS_String_Match) {
    BuiltinArgs a{args, argc};
    RValue text, holder;
    QDObjectBase* rx = TextAndRegExp(self, a, &text, &holder);
    if (!rx) return;
    RValue rxValue = StrObjectValue(rx);
    // Without the global flag the result is exactly that of exec, groups included.
    if (!RegExpGlobal(rx)) {
        JS_RegExp_Exec(result, reinterpret_cast<CInstance*>(rx), nullptr, 1, &text);
        return;
    }
    RValue zero;
    RValue_SetReal(&zero, 0);
    // A global match covers the whole text, so a position left by an earlier exec must not count.
    JS_Put(rx, &zero, "lastIndex", false);
    RValue made;
    QDObjectBase* arr = JS_CreateArray(&made, 0);
    if (!arr) return;
    double previous = 0;
    uint32_t n = 0;
    for (;;) {
        RValue r = RValue::Undefined();
        JS_RegExp_Exec(r, reinterpret_cast<CInstance*>(rx), nullptr, 1, &text);
        // Ends on exec's no-match result as well as on an exception.
        if (r.Kind() != VALUE_OBJECT || JS_ExceptionInFlight()) break;
        RValue li = RValue::Undefined();
        JS_Get(rx, &li, "lastIndex");
        const double t = StrToInt32(F_JS_ToInteger(&li));
        if (t == previous) {
            RValue bumped;
            RValue_SetReal(&bumped, t + 1);
            JS_Put(rx, &bumped, "lastIndex", false);
            previous = t + 1;
        } else {
            previous = t;
        }
        RValue zeroKey, item;
        RValue_SetReal(&zeroKey, 0);
        item.kind = VALUE_UNDEFINED;
        // Only element 0, the whole match, is kept; the groups are dropped in a global match.
        JS_Object_GetMember(&r, &zeroKey, &item);
        RValue key;
        RValue_SetReal(&key, n++);
        JS_ArrayPutIndex(&made, &key, &item);
    }
    (void)rxValue;
    // No match gives null, not an empty array; the array made above is simply dropped.
    if (n == 0) {
        RValue_ReleaseToUndefined(&result);
        result.kind = VALUE_NULL;
        return;
    }
    result = std::move(made);
}

QD_BUILTIN(JS_String_Search) {
    BuiltinArgs a{args, argc};
    RValue text, holder;
    QDObjectBase* rx = TextAndRegExp(self, a, &text, &holder);
    if (!rx) return;
    const char* s = RValue_GetText(&text);
    RegExpMatch m;
    // Uses JS_RegExpFind and not JS_RegExpSearch, so "lastIndex" is neither read here nor changed.
    // The pairs are valid only when a match was found, hence the test before pairs[0].
    RValue_SetReal(&result, JS_RegExpFind(rx, s, JS_TextLength(&text), 0, &m) ? static_cast<double>(m.pairs[0].start) : -1);
}

void ReplaceRegExp(RValue& result, QDObjectBase* rx, const RValue& subject, const RValue* replaceValue) {
    const bool isFunction = JS_IsCallable(replaceValue);
    RValue templ;
    // The template is converted once, before any search, so a conversion that throws leaves
    // "lastIndex" unchanged.
    if (!isFunction) {
        templ.kind = VALUE_UNDEFINED;
        const int rc = F_JS_ToString(&templ, replaceValue);
        if (rc == JS_THROWN) return;
        if (rc != JS_DONE) {
            JS_ThrowTypeError("NoMessage");
            return;
        }
    }
    const char* s = RValue_GetText(&subject);
    const size_t n = JS_TextLength(&subject);
    std::vector<RegExpMatch> matches;
    if (!RegExpGlobal(rx)) {
        RegExpMatch m;
        // The value returned is the match's end, so an empty match at the start gives 0; only a
        // negative value means no match.
        if (JS_RegExpSearch(rx, s, n, 0, &m) >= 0) matches.push_back(std::move(m));
    } else {
        RValue zero;
        RValue_SetReal(&zero, 0);
        JS_Put(rx, &zero, "lastIndex", false);
        // Every match is recorded; an empty match moves the next start on by one byte.
        size_t start = 0, previous = 0;
        for (;;) {
            RegExpMatch m;
            const int64_t end = JS_RegExpSearch(rx, s, n, start, &m);
            if (end < 0) break;
            matches.push_back(std::move(m));
            start = static_cast<size_t>(end) == previous ? static_cast<size_t>(end) + 1 : static_cast<size_t>(end);
            previous = start;
            // JS_RegExpSearch takes starts from 0 to n only, and stepping over an empty match at
            // the end gives n + 1.
            if (start > n) break;
        }
    }
    if (matches.empty()) {
        result = subject;
        return;
    }
    std::string out;
    // The replacer runs only now, with all matches collected, so a function that changes
    // "lastIndex" can't alter what is replaced.
    JS_ExpandReplacement(&out, isFunction, isFunction ? replaceValue : &templ, &subject, 0, matches);
    SetText(result, out);
}

QD_BUILTIN(JS_String_Replace) {
    BuiltinArgs a{args, argc};
    RValue text;
    if (!ThisText(self, &text)) return;
    // Both pointers refer to the caller's arguments or to the shared undefined value, so nothing
    // here has to release them.
    const RValue* searchValue = ArgOrUndefined(a, 0);
    const RValue* replaceValue = ArgOrUndefined(a, 1);
    if (searchValue->Kind() == VALUE_OBJECT && StrHasClass(searchValue->pObj, "RegExp")) {
        ReplaceRegExp(result, searchValue->pObj, text, replaceValue);
        return;
    }
    RValue search;
    if (!ArgText(a, 0, &search)) return;
    const char* s = RValue_GetText(&text);
    const char* what = RValue_GetText(&search);
    const size_t n = JS_TextLength(&text), w = JS_TextLength(&search);
    // The first occurrence starting at a character boundary (never in the empty text).
    size_t at = std::string::npos;
    for (size_t i = 0; i < n;) {
        // strncmp stops at the terminator, so a search text longer than what is left just fails to
        // match. An empty search text matches at 0 of any text that isn't empty.
        if (std::strncmp(s + i, what, w) == 0) {
            at = i;
            break;
        }
        int len = 0;
        UTF8_DecodeAt(s + i, &len);
        // Steps over a whole character, and by one byte if the decoder gives no length, so the
        // loop always moves on.
        i += len > 0 ? static_cast<size_t>(len) : 1;
    }
    if (at == std::string::npos) {
        result = text;
        return;
    }
    std::string out(s, at);
    if (JS_IsCallable(replaceValue)) {
        // The replacer receives the matched text, its byte offset and the whole subject; a plain
        // search text has no groups to pass.
        RValue callArgs[3];
        callArgs[0] = search;
        RValue_SetReal(&callArgs[1], static_cast<double>(at));
        callArgs[2] = text;
        RValue r = RValue::Undefined();
        JS_CallIfFunction(Variable_GlobalObject(), &r, replaceValue, 3, callArgs);
        // The call may have thrown, in which case r is no replacement and the result stays
        // unwritten.
        if (JS_ExceptionInFlight()) return;
        RValue rt = RValue::Undefined();
        // A result of another kind than string is converted as the other methods convert their values.
        if (F_JS_ToString(&rt, &r) != JS_DONE) return;
        if (const char* t = RValue_GetText(&rt)) out += t;
    } else {
        RValue templ;
        if (!ArgText(a, 1, &templ)) return;
        const std::string t = RValue_GetText(&templ);
        for (size_t k = 0; k < t.size(); ++k) {
            // A "$" at the very end of the template has no character after it and is copied as it
            // is.
            if (t[k] != '$' || k + 1 == t.size()) {
                out += t[k];
                continue;
            }
            // Takes the character after "$" as well, so "$$" yields one "$". Replacing "bc" in
            // "abcd" with "[$`|$&|$']" gives "a[a|bc|d]d". "$1" stays in the text, as there are no
            // groups here.
            const char d = t[++k];
            if (d == '$') out += '$';
            else if (d == '&') out.append(s + at, w);
            else if (d == '`') out.append(s, at);
            else if (d == '\'') out.append(s + at + w, n - at - w);
            else {
                out += '$';
                out += d;
            }
        }
    }
    // Everything after the first occurrence is copied unchanged, so later occurrences are not
    // replaced.
    out.append(s + at + w, n - at - w);
    SetText(result, out);
}

// Slice and substring: the code units from..to of the this text, where range(a, length) gives {from, to}
// (to >= from) from the arguments, converted in their order after the text.
template <typename Range>
void CutThisText(RValue& result, CInstance* self, int argc, RValue* args, Range range) {
    BuiltinArgs a{args, argc};
    RValue text;
    if (!ThisText(self, &text)) return;
    std::unique_ptr<C_UTF16String> made;
    const C_UTF16String* u = UnitsOf(self, RValue_GetText(&text), &made);
    // Both callers return whole numbers between 0 and the length, which is an int32, so the casts
    // below lose nothing.
    const auto [from, to] = range(a, static_cast<double>(u->length));
    SetSubstring(result, *u, static_cast<int32_t>(from), static_cast<int32_t>(to - from));
}

QD_BUILTIN(JS_String_Slice) {
    CutThisText(result, self, argc, args, [](const BuiltinArgs& a, double len) {
        const double start = IntegerArg(a, 0);
        const RValue* e = JS_Arg(a, 1);
        const double end = !e || e->Kind() == VALUE_UNDEFINED ? len : F_JS_ToInteger(e);
        // A negative position counts from the end and stops at 0. For "hello".slice(-3, -1) the
        // length 5 gives from 2 and to 4, which is "ll".
        const double from = start < 0 ? std::max(len + start, 0.0) : std::min(start, len);
        const double to = end < 0 ? std::max(len + end, 0.0) : std::min(end, len);
        return std::pair{from, std::max(to, from)};  // an end before the start takes nothing
    });
}

QD_BUILTIN(JS_String_Substring) {
    CutThisText(result, self, argc, args, [](const BuiltinArgs& a, double len) {
        const RValue* e = JS_Arg(a, 1);
        const double start = std::min(std::max(IntegerArg(a, 0), 0.0), len);
        const double end = !e || e->Kind() == VALUE_UNDEFINED ? len : std::min(std::max(F_JS_ToInteger(e), 0.0), len);
        // The smaller position comes first, so "hello".substring(4, 1) takes units 1 to 4, "ell".
        // Negative positions have already become 0: substring(-3, 2) gives "he".
        return std::pair{std::min(start, end), std::max(start, end)};
    });
}

void MapCase(RValue& result, CInstance* self, bool upper) {
    RValue text;
    if (!ThisText(self, &text)) return;
    std::string out;
    for (CodePointReader r(RValue_GetText(&text));;) {
        uint32_t c = r.Next();
        if (c == 0) break;
        // Maps one code point to one code point, so the number of characters stays the same though
        // their byte lengths may change. Values above 0x10FFFF are copied without a lookup.
        if (c <= 0x10FFFF) c = upper ? Unicode_ToUpper(c) : Unicode_ToLower(c);
        JS_AppendUTF8(&out, c);
    }
    SetText(result, out);
}

QD_BUILTIN(JS_String_ToLowerCase) { MapCase(result, self, false); }
QD_BUILTIN(JS_String_ToUpperCase) { MapCase(result, self, true); }

// Takes a decoded code point, not a byte: 0xA0 and the two values above it span several bytes in
// UTF-8.
bool TrimmedSpace(uint32_t c) {
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == 0xA0 || c == 0x2028 || c == 0x2029;
}

QD_BUILTIN(JS_String_Trim) {
    RValue text;
    if (!ThisText(self, &text)) return;
    std::string out;
    size_t kept = 0;
    bool started = false;
    for (CodePointReader r(RValue_GetText(&text));;) {
        const uint32_t c = r.Next();
        if (c == 0) break;
        if (!started && TrimmedSpace(c)) continue;
        started = true;
        JS_AppendUTF8(&out, c);
        // kept is the output length up to the last character that isn't a space. For " a b " the
        // output grows to "a b " while kept stops at 3, so the final resize leaves "a b". A text
        // of spaces only never starts, and kept stays 0.
        if (!TrimmedSpace(c)) kept = out.size();
    }
    out.resize(kept);
    SetText(result, out);
}

// Stores bytes from..to as the element numbered *n and counts it, so n is both the next index and
// the number of pieces that the limit is compared with.
void AppendPiece(QDObjectBase* arr, const char* s, size_t from, size_t to, uint32_t* n) {
    RValue piece;
    // The length is passed because a piece inside the text has no terminator of its own.
    RValue_SetStringN(&piece, s + from, to - from);
    char name[16];
    std::snprintf(name, sizeof name, "%u", *n);
    JS_ArrayPutByName(arr, &piece, name);
    ++*n;
}

QD_BUILTIN(JS_String_Split) {
    BuiltinArgs a{args, argc};
    RValue text;
    if (!ThisText(self, &text)) return;
    RValue made;
    QDObjectBase* arr = JS_CreateArray(&made, 0);
    if (!arr) return;
    const char* s = RValue_GetText(&text);
    const size_t size = JS_TextLength(&text);
    uint32_t n = 0;
    const RValue* limit = JS_Arg(a, 1);
    double lim = 4294967295.0;
    if (argc >= 2 && limit->Kind() != VALUE_UNDEFINED) {
        RValue u = RValue::Undefined();
        F_JS_ToUint32(&u, limit);
        // The limit is kept as a double, which holds every uint32 value exactly, so comparing it
        // with n is exact.
        lim = u.Kind() == VALUE_REAL ? u.val : 0;
    }
    const RValue* sep = JS_Arg(a, 0);
    if (!sep || sep->kind == VALUE_UNDEFINED) {
        AppendPiece(arr, s, 0, size, &n);
        result = std::move(made);
        return;
    }
    QDObjectBase* rx = sep->Kind() == VALUE_OBJECT && StrHasClass(sep->pObj, "RegExp") ? sep->pObj : nullptr;
    RValue sepText;
    // The separator is converted before the limit is looked at, so a conversion that throws does
    // so even with a limit of 0.
    if (!rx && !ArgText(a, 0, &sepText)) return;
    if (lim == 0) {
        result = std::move(made);
        return;
    }
    if (rx) {
        RegExpMatch m;
        if (size == 0) {
            // An empty text gives an empty array if the pattern matches it, and otherwise one
            // empty piece.
            if (!JS_RegExpFind(rx, s, 0, 0, &m)) AppendPiece(arr, s, 0, 0, &n);
            result = std::move(made);
            return;
        }
        // p is where the current piece begins, i where the next search begins.
        size_t p = 0, i = 0;
        for (;;) {
            const bool found = JS_RegExpFind(rx, s, size, i, &m);
            ++i;
            // A match ending at p is an empty one at the start of the piece and is skipped. With
            // an empty pattern on "ab" the match at 0 is ignored, the one at 1 yields "a" and
            // moves p to 1, the repeated match at 1 is ignored, and the tail gives "b".
            if (found && m.pairs[0].end != p) {
                AppendPiece(arr, s, p, m.pairs[0].start, &n);
                if (n >= lim) break;
                i = m.pairs[0].end;
                bool full = false;
                // Groups go in between the pieces and count towards the limit: "a1b" split by
                // /(\d)/ gives "a", "1", "b".
                for (size_t k = 1; k < m.pairs.size(); ++k) {
                    const RegExpPair& g = m.pairs[k];
                    AppendPiece(arr, s, g.set ? g.start : 0, g.set ? g.end : 0, &n);
                    if (n >= lim) {
                        full = true;
                        break;
                    }
                }
                if (full) break;
                p = i;
            } else if (!found && JS_IsRegExp(rx)) {
                // Nothing at or after this start: no later start finds anything either.
                i = std::max(i, size);
            }
            // What is left from p on is the last piece; it is empty when a separator ended the
            // text.
            if (i >= size) {
                AppendPiece(arr, s, p, size, &n);
                break;
            }
        }
        result = std::move(made);
        return;
    }
    const char* r = RValue_GetText(&sepText);
    const size_t rl = JS_TextLength(&sepText);
    // Gives the offset just past a separator found at q, or -1. The length test comes first and
    // keeps memcmp inside the text.
    auto splitMatch = [&](size_t q) -> int64_t {
        if (q + rl > size || std::memcmp(s + q, r, rl) != 0) return -1;
        return static_cast<int64_t>(q + rl);
    };
    if (size == 0) {
        if (splitMatch(0) < 0) AppendPiece(arr, s, 0, 0, &n);
        result = std::move(made);
        return;
    }
    size_t p = 0, q = 0;
    while (q != size) {
        const int64_t e = splitMatch(q);
        // The comparison with p skips an empty separator at the start of a piece; without it p and
        // q would never advance. For "ab" and "" the position 0 is skipped, 1 yields "a", and the
        // tail is "b".
        if (e >= 0 && static_cast<size_t>(e) != p) {
            AppendPiece(arr, s, p, q, &n);
            if (n >= lim) {
                result = std::move(made);
                return;
            }
            p = q = static_cast<size_t>(e);
        } else {
            ++q;
        }
    }
    AppendPiece(arr, s, p, size, &n);
    result = std::move(made);
}
}  // namespace

// Ordinary properties come first, through the default lookup, and only then is the name tried as
// an index. On return VALUE_UNSET means the name is no index, while VALUE_UNDEFINED means an index
// with no unit behind it.
void JS_String_GetOwnProperty(QDObjectBase* obj, RValue* out, const char* name) {
    out->kind = VALUE_UNSET;
    if (!name) return;
    if (Variable_LookupSlotByName(name) != -1) {
        JS_DefaultGetOwnProperty(obj, out, name);
        if (out->kind != VALUE_UNSET && out->Kind() != VALUE_UNDEFINED) return;
        out->kind = VALUE_UNSET;
    }
    RValue nameValue;
    RValue_SetString(&nameValue, name);
    const int32_t i = StrToInt32(F_JS_ToInteger(&nameValue));
    RValue canonical;
    RValue absolute;
    RValue_SetReal(&absolute, std::fabs(static_cast<double>(i)));
    canonical.kind = VALUE_UNDEFINED;
    F_JS_ToString(&canonical, &absolute);
    out->kind = VALUE_UNSET;
    // Only the plain decimal form counts as an index. "1.5" and "01" both convert to 1, whose text
    // "1" differs from the name, and "-1" fails because the text is made from the absolute value.
    if (!RValue_GetText(&canonical) || std::strcmp(RValue_GetText(&canonical), name) != 0) return;
    const RValue* u = JS_OwnSlot(obj, Variable_LookupSlot(obj, kUTF16Name));
    const auto* units = u && u->Kind() == VALUE_PTR ? static_cast<const C_UTF16String*>(u->ptr) : nullptr;
    if (!units || i >= units->length) {
        out->kind = VALUE_UNDEFINED;
        return;
    }
    // The downcast holds because MakeStringShape stores a StringUnits in this slot. The const is
    // cast away because the cache is filled on reading.
    auto* owned = static_cast<StringUnits*>(const_cast<C_UTF16String*>(units));
    if (owned->chars.empty()) owned->chars.resize(static_cast<size_t>(units->length));
    RValue& cached = owned->chars[static_cast<size_t>(i)];
    if (cached.Kind() != VALUE_STRING) {
        std::string s;
        const uint16_t unit = units->units[i];
        JS_UTF16ToUTF8(&s, &unit, 1);
        RValue_SetString(&cached, s.c_str());
    }
    // Copies the bits without taking a share in the string, which stays owned by the cache. The
    // flags are set separately: the index is enumerable but neither writable nor configurable.
    out->v64 = cached.v64;
    out->kind = cached.kind;
    out->flags = PROPERTY_ENUMERABLE;
}

void JS_String_Init() {
    RValue protoValue;
    QDObjectBase* proto = JS_NewClassObject(&protoValue, "[[String]]");
    // The prototype answers like an empty String object, with length 0 and an empty primitive
    // value.
    proto->AddReal("length", 0, 0);
    proto->AddString("[[PrimitiveValue]]", "", 0);
    // StringPrototype reads this registration, so String objects made after it inherit the methods
    // added below.
    JS_SetWrapperPrototype(JS_WRAP_STRING, proto);
    // Each row gives the script name, the handler and the declared number of arguments.
    const JSMethodRow methods[] = {
        {"toString", JS_String_ToString, 0},       {"valueOf", JS_String_ToString, 0},
        {"charAt", JS_String_CharAt, 1},           {"charCodeAt", JS_String_CharCodeAt, 1},
        {"concat", JS_String_Concat, 1},           {"indexOf", JS_String_IndexOf, 1},
        {"lastIndexOf", JS_String_LastIndexOf, 1}, {"localeCompare", JS_String_LocaleCompare, 1},
        {"match", JS_String_Match, 1},             {"replace", JS_String_Replace, 2},
        {"search", JS_String_Search, 1},           {"slice", JS_String_Slice, 2},
        {"split", JS_String_Split, 2},             {"substring", JS_String_Substring, 2},
        {"toLowerCase", JS_String_ToLowerCase, 0}, {"toLocaleLowerCase", JS_Unimplemented, 0},
        {"toUpperCase", JS_String_ToUpperCase, 0}, {"toLocaleUpperCase", JS_Unimplemented, 0},
        {"trim", JS_String_Trim, 0},
    };
    // The methods are not enumerable, so for-in over a String object doesn't list them.
    JS_AddMethods(proto, methods, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue ctorValue;
    // A plain call String(x) goes to JS_String_Call and returns text, while new String(x) goes to
    // StringConstruct and returns an object.
    CScriptRef* ctor = JS_NewConstructor(&ctorValue, proto, JS_String_Call, 1, StringConstruct, 0);
    JS_AddMethod(ctor, "fromCharCode", JS_String_FromCharCode, 1, 0);
    JS_BindGlobal("String", ctor, 0);
}
