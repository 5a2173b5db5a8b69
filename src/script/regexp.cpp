// RegExp objects: the constructor's flags and compilation over PCRE2, exec, test and toString, the search
// that String match, search, replace and split share, and the expansion of replacement text.
#include "script/regexp.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/gc.h"
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_chars.h"
#include "core/js_convert.h"
#include "core/js_errors.h"
#include "core/memory_manager.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/value_text.h"
#include "core/variable_ids.h"
#include "script/library_objects.h"
#include "script/utf16_string.h"
#include "core/fresh_state.h"

namespace {
constexpr const char* kCodeName = "[[RegExpCode]]";
// The class name every RegExp this file makes points to, so that the check on each call is usually one
// pointer comparison (a name equal in text still passes).
constexpr const char kRegExpClass[] = "RegExp";

// The compiled pattern with its match block; owned by the RegExp object through an owned pointer value,
// so the collector frees it with the object.
class CompiledRegExp : public COwnedObject {
public:
    ~CompiledRegExp() override {
        if (data) pcre2_match_data_free(data);
        if (code) pcre2_code_free(code);
    }
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    uint32_t captureCount = 0;
    // A pattern that asserts on the search start (\G) or uses backtracking verbs can fail from one start
    // and match from a later one; any other pattern already finds, from a start, the first match at or
    // after it, so a failed search need not be tried again one byte further on.
    bool retryEachStart = false;
    // Whether the JIT took the pattern (it need not: the interpreter runs the rest).
    bool jitted = false;
    // The object's "global", which can never change (neither writable nor configurable).
    bool global = false;
};

struct RegExpState {
    QDObjectBase* prototype = nullptr;
    // Slots of the names exec reads, writes and gives its results, found once per name-table change.
    VariableSlotCache lastIndexSlot, globalSlot, indexSlot, inputSlot;
};
RegExpState s_regexp;

bool IsRegExpObject(const QDObjectBase* obj) {
    return obj && obj->className &&
           (obj->className == kRegExpClass || std::strcmp(obj->className, kRegExpClass) == 0);
}

CompiledRegExp* CodeOf(const QDObjectBase* obj) {
    return IsRegExpObject(obj) ? static_cast<CompiledRegExp*>(obj->regexCode) : nullptr;
}

bool TruthOf(const RValue& v) {
    return v.Kind() == VALUE_UNDEFINED || v.Kind() == VALUE_NULL ? false : JS_ToBoolean(&v);
}

bool RxTruth(QDObjectBase* obj, const char* name) {
    RValue v = RValue::Undefined();
    JS_Get(obj, &v, name);
    return TruthOf(v);
}

// A RegExp's own data property (set, not an accessor pair) in the slot its name has, or null. RegExp
// objects keep the default hooks, so such a slot is what a read by name finds first.
RValue* RxOwnData(QDObjectBase* rx, const char* name, VariableSlotCache* cache) {
    RValue* v = JS_OwnSlot(rx, Variable_LookupSlotCached(name, cache));
    return v && v->kind != VALUE_UNSET && !JS_IsAccessorPair(v) ? v : nullptr;
}

// own: lastIndex's own data slot when the caller has just found it (no script has run since), else null.
void PutLastIndex(QDObjectBase* rx, double value, bool throwFlag, RValue* own = nullptr) {
    // A writable number in lastIndex takes the new number in place, keeping its attributes: what [[Put]]
    // does there. Anything else goes the whole way.
    if (!own) own = RxOwnData(rx, "lastIndex", &s_regexp.lastIndexSlot);
    if (own && own->Kind() == VALUE_REAL && (own->flags & PROPERTY_WRITABLE)) {
        own->val = value;
        return;
    }
    RValue v;
    RValue_SetReal(&v, value);
    JS_Put(rx, &v, "lastIndex", throwFlag);
}

// The text of a value into out (JS_DONE, or the failed conversion's completion).
int RxTextOf(const RValue* v, RValue* out) {
    out->kind = VALUE_UNDEFINED;
    return F_JS_ToString(out, v);
}

// RxTextOf that ends the call on failure: false when the conversion threw, or failed and the TypeError
// with the message has been thrown.
bool RxTextOrThrow(const RValue* v, RValue* out, const char* failure) {
    const int rc = RxTextOf(v, out);
    if (rc == JS_DONE) return true;
    if (rc != JS_THROWN) JS_ThrowTypeError(failure);
    return false;
}
constexpr const char* kPatternFailure = "Could not convert pattern argument to a string in new RegExp";

void SetPairText(RValue* out, const char* text, const RegExpPair& p) {
    if (p.set) RValue_SetStringN(out, text + p.start, p.end - p.start);
    else RValue_SetString(out, "");
}

// The search from start (a byte offset from 0 to length): the count of pairs PCRE2 set, left in the
// pattern's match block, or 0 for no match. Any PCRE2 outcome other than a match or no match is printed
// on the debug console and ends the search as no match.
int FindPairs(CompiledRegExp* c, const char* text, size_t length, size_t start) {
    if (!c) {
        DebugConsole()->Output("RegExp.prototype holds no pattern\n");
        return 0;
    }
    for (size_t i = start; i <= length; ++i) {
        // The JIT entry skips the argument checks pcre2_match repeats on every call (a null text is left
        // to those checks); the same results.
        const int rc = c->jitted && text ? pcre2_jit_match(c->code, reinterpret_cast<PCRE2_SPTR>(text), length, i, 0, c->data, nullptr)
                                 : pcre2_match(c->code, reinterpret_cast<PCRE2_SPTR>(text), length, i, 0, c->data, nullptr);
        if (rc > 0) return rc;
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (!c->retryEachStart) return 0;
            continue;
        }
        // Any other outcome (an error, or no room for the pairs) ends the search instead of retrying.
        PCRE2_UCHAR message[256];
        if (pcre2_get_error_message(rc, message, sizeof message) < 0) std::strcpy(reinterpret_cast<char*>(message), "unknown error");
        DebugConsole()->Output("%s error\n", reinterpret_cast<const char*>(message));
        return 0;
    }
    return 0;
}

void RxConstruct(RValue& result, const RValue* pattern, const RValue* flags) {
    const bool noFlags = !flags || flags->Kind() == VALUE_UNDEFINED;
    std::string source, flagText;
    if (pattern && pattern->Kind() == VALUE_OBJECT && IsRegExpObject(pattern->pObj)) {
        if (!noFlags) {
            JS_ThrowTypeError("flags is not undefined at RegExp construction");
            return;
        }
        RValue s = RValue::Undefined();
        JS_Get(pattern->pObj, &s, "source");
        RValue t;
        if (RxTextOf(&s, &t) == JS_DONE) source = RValue_GetText(&t) ? RValue_GetText(&t) : "";
        if (RxTruth(pattern->pObj, "global")) flagText += 'g';
        if (RxTruth(pattern->pObj, "ignoreCase")) flagText += 'i';
        if (RxTruth(pattern->pObj, "multiline")) flagText += 'm';
    } else {
        if (pattern && pattern->Kind() != VALUE_UNDEFINED) {
            RValue t;
            if (!RxTextOrThrow(pattern, &t, kPatternFailure)) return;
            source = RValue_GetText(&t) ? RValue_GetText(&t) : "";
        }
        if (!noFlags) {
            RValue t;
            if (!RxTextOrThrow(flags, &t, "Could not convert flags argument to a string in new RegExp")) return;
            flagText = RValue_GetText(&t) ? RValue_GetText(&t) : "";
        }
    }
    bool global = false, ignoreCase = false, multiline = false;
    for (char c : flagText) {
        bool* flag = c == 'g' ? &global : c == 'i' ? &ignoreCase : c == 'm' ? &multiline : nullptr;
        if (!flag || *flag) {
            JS_ThrowSyntaxError("malformed flags in RegExp");
            return;
        }
        *flag = true;
    }
    uint32_t options = PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
    if (ignoreCase) options |= PCRE2_CASELESS;
    if (multiline) options |= PCRE2_MULTILINE;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options, &error,
                                     &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        if (pcre2_get_error_message(error, message, sizeof message) < 0) std::strcpy(reinterpret_cast<char*>(message), "regular expression error");
        JS_ThrowSyntaxError(reinterpret_cast<const char*>(message));
        return;
    }
    auto* compiled = new CompiledRegExp();
    compiled->code = code;
    // The JIT is only a speed-up: a pattern it does not take runs through the interpreter.
    compiled->jitted = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    compiled->data = pcre2_match_data_create_from_pattern(code, nullptr);
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &compiled->captureCount);
    compiled->retryEachStart = source.find("\\G") != std::string::npos || source.find("(*") != std::string::npos;
    compiled->global = global;

    RValue made;
    QDObjectBase* obj = JS_NewPlainObject(&made);
    obj->className = kRegExpClass;
    if (s_regexp.prototype) JS_SetPrototype(obj, s_regexp.prototype);
    obj->flags |= OBJECT_FLAG_EXTENSIBLE;
    RValue* owner = obj->GetOrAddValue(kCodeName);
    RValue_ReleaseToUndefined(owner);
    owner->kind = VALUE_PTR;
    owner->ptr = compiled;
    owner->flags = RVALUE_FLAG_OWNED;
    obj->regexCode = compiled;
    obj->AddString("source", source.c_str(), 0);
    obj->AddBool("global", global, 0);
    obj->AddBool("ignoreCase", ignoreCase, 0);
    obj->AddBool("multiline", multiline, 0);
    obj->AddReal("lastIndex", 0, PROPERTY_WRITABLE);
    result = std::move(made);
}

void RegExpConstruct(RValue& result, CScriptRef*, CInstance*, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    RxConstruct(result, JS_Arg(a, 0), JS_Arg(a, 1));
}

QD_BUILTIN(JS_RegExp_Call) {
    BuiltinArgs a{args, argc};
    RxConstruct(result, JS_Arg(a, 0), JS_Arg(a, 1));
}

// A string value's text and its stored byte count; a subject that is not text searches the empty text.
const char* SubjectText(const RValue* subject, size_t* length) {
    const char* t = RValue_GetText(subject);
    *length = JS_TextLength(subject);
    return t ? t : "";
}

// exec and test up to the search: the receiver, its subject and the search from lastIndex (global) or 0,
// its pairs left in the pattern's match block.
struct ExecSearch {
    QDObjectBase* rx = nullptr;
    CompiledRegExp* code = nullptr;
    RValue subject;
    const char* text = "";
    size_t length = 0;
    int pairs = 0;  // PCRE2's count of pairs set; 0 for no match
    // lastIndex's own data slot when it held a number (no script has run since it was found), else null.
    RValue* lastIndex = nullptr;
};

// False when the call has ended (thrown).
bool ExecRun(CInstance* self, int argc, RValue* args, ExecSearch* run) {
    BuiltinArgs a{args, argc};
    QDObjectBase* rx = JS_ThisObject(self);
    run->rx = rx;
    if (!IsRegExpObject(rx)) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    RValue undefinedValue = RValue::Undefined();
    const RValue* s = JS_Arg(a, 0);
    if (!RxTextOrThrow(s ? s : &undefinedValue, &run->subject, kPatternFailure)) return false;
    // lastIndex is read and converted whether or not the search uses it (a conversion may run script); a
    // number of its own, what it nearly always is, converts as ToInteger does without a call.
    double last = 0;
    RValue* own = RxOwnData(rx, "lastIndex", &s_regexp.lastIndexSlot);
    if (own && own->Kind() == VALUE_REAL) {
        last = own->val != own->val ? 0 : std::trunc(own->val);
        run->lastIndex = own;
    } else {
        RValue li = RValue::Undefined();
        if (own) li = *own;
        else JS_Get(rx, &li, "lastIndex");
        last = F_JS_ToInteger(&li);
    }
    int64_t start = 0;
    run->code = CodeOf(rx);
    const RValue* global = run->code ? nullptr : RxOwnData(rx, "global", &s_regexp.globalSlot);
    if (run->code ? run->code->global : global ? TruthOf(*global) : RxTruth(rx, "global"))
        start = last < -1 ? -1 : last > 9.0e15 ? static_cast<int64_t>(9e15) : static_cast<int64_t>(last);
    run->text = SubjectText(&run->subject, &run->length);
    run->pairs = start < 0 || static_cast<uint64_t>(start) > run->length
                     ? 0
                     : FindPairs(run->code, run->text, run->length, static_cast<size_t>(start));
    return true;
}

// A string value already made for this match whose text pair k's would copy, or null: the subject when
// the pair spans all of it, an earlier element of the same span (a group around the whole pattern, or
// nested groups), or an earlier empty text for an empty or unset pair. Sharing a holder is what copying
// a string value does, so a script sees the same texts with one allocation fewer each.
const RValue* SameText(const RValue* elements, uint32_t k, const PCRE2_SIZE* v, const ExecSearch& run) {
    const bool unset = v[2 * k] == PCRE2_UNSET;
    const size_t start = unset ? 0 : v[2 * k], end = unset ? 0 : v[2 * k + 1];
    for (uint32_t j = 0; j < k; ++j) {
        if (elements[j].Kind() != VALUE_STRING) continue;
        const bool jUnset = v[2 * j] == PCRE2_UNSET;
        const size_t js = jUnset ? 0 : v[2 * j], je = jUnset ? 0 : v[2 * j + 1];
        if (end - start == 0 ? je - js == 0 : js == start && je == end) return &elements[j];
    }
    // A text stops at its first zero byte: the subject is only the copy when it holds none.
    if (start == 0 && end == run.length && end > 0 && run.subject.Kind() == VALUE_STRING && run.subject.pRefString &&
        run.subject.pRefString->text == run.text && std::memchr(run.text, 0, run.length) == nullptr)
        return &run.subject;
    return nullptr;
}

}  // namespace

bool JS_IsRegExp(const QDObjectBase* obj) { return CodeOf(obj) != nullptr; }

QDObjectBase* JS_RegExp_Create(RValue* out, const RValue* pattern, const RValue* flags) {
    RValue made = RValue::Undefined();
    RxConstruct(made, pattern, flags);
    if (made.Kind() != VALUE_OBJECT) return nullptr;
    *out = std::move(made);
    return out->pObj;
}

bool JS_RegExpFind(QDObjectBase* rx, const char* text, size_t length, size_t start, RegExpMatch* match) {
    CompiledRegExp* c = CodeOf(rx);
    const int rc = FindPairs(c, text, length, start);
    if (rc == 0) return false;
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(c->data);
    match->pairs.assign(static_cast<size_t>(rc), RegExpPair{});
    for (int k = 0; k < rc; ++k) {
        if (v[2 * k] == PCRE2_UNSET) continue;
        match->pairs[k] = RegExpPair{v[2 * k], v[2 * k + 1], true};
    }
    return true;
}

int64_t JS_RegExpSearch(QDObjectBase* rx, const char* text, size_t length, size_t start, RegExpMatch* match) {
    if (start <= length && JS_RegExpFind(rx, text, length, start, match)) {
        const double end = static_cast<double>(match->pairs[0].end);
        PutLastIndex(rx, end, true);
        return static_cast<int64_t>(match->pairs[0].end);
    }
    PutLastIndex(rx, 0, false);
    return -1;
}

void JS_ExpandReplacement(std::string* out, bool isFunction, const RValue* replacer, const RValue* subject,
                          size_t start, const std::vector<RegExpMatch>& matches) {
    size_t length = 0;
    const char* t = SubjectText(subject, &length);
    std::string templ;
    if (!isFunction) {
        RValue text;
        if (RxTextOf(replacer, &text) == JS_DONE && RValue_GetText(&text)) templ = RValue_GetText(&text);
    }
    for (size_t i = 0; i < matches.size(); ++i) {
        const std::vector<RegExpPair>& pairs = matches[i].pairs;
        const RegExpPair& m0 = pairs[0];
        const size_t next = i + 1 < matches.size() ? matches[i + 1].pairs[0].start : length;
        if (i == 0) out->append(t + start, m0.start - start);
        if (!isFunction) {
            for (size_t k = 0; k < templ.size(); ++k) {
                const char c = templ[k];
                if (c != '$') {
                    out->push_back(c);
                    continue;
                }
                if (k + 1 == templ.size()) {
                    out->push_back('$');
                    continue;
                }
                const char d = templ[++k];
                if (d == '$') {
                    out->push_back('$');
                } else if (d == '&') {
                    out->append(t + m0.start, m0.end - m0.start);
                } else if (d == '\'') {
                    out->append(t + m0.end, length - m0.end);
                } else if (d == '`') {
                    out->append(t + start, m0.start - start);
                } else if (d >= '0' && d <= '9') {
                    size_t ref = static_cast<size_t>(d - '0');
                    if (pairs.size() >= 10 && k + 1 < templ.size() && templ[k + 1] >= '0' && templ[k + 1] <= '9')
                        ref = ref * 10 + static_cast<size_t>(templ[++k] - '0');
                    if (ref < pairs.size() && pairs[ref].set)
                        out->append(t + pairs[ref].start, pairs[ref].end - pairs[ref].start);
                } else {
                    out->push_back('$');
                    out->push_back(d);
                }
            }
        } else {
            std::vector<RValue> callArgs(pairs.size() + 2);
            for (size_t k = 0; k < pairs.size(); ++k) SetPairText(&callArgs[k], t, pairs[k]);
            RValue_SetReal(&callArgs[pairs.size()], static_cast<double>(m0.start));
            callArgs[pairs.size() + 1] = *subject;
            RValue r;
            RValue_SetReal(&r, 0);
            JS_CallIfFunction(Variable_GlobalObject(), &r, replacer, static_cast<int>(callArgs.size()), callArgs.data());
            // The runner's own value text: an integral number its digits, any other number two decimals.
            char* text = RValue_ToNewText(&r);
            if (text) {
                out->append(text);
                MemoryManager_Free(text);
            }
        }
        out->append(t + m0.end, next - m0.end);
    }
}

QD_BUILTIN(JS_RegExp_Exec) {
    ExecSearch run;
    if (!ExecRun(self, argc, args, &run)) return;
    if (run.pairs == 0) {
        PutLastIndex(run.rx, 0, false, run.lastIndex);
        RValue_ReleaseToUndefined(&result);
        result.kind = VALUE_NULL;
        return;
    }
    // The pairs stay in the match block: no script runs between the search and the last read of them
    // (a RegExp with a pattern has its own lastIndex, a data property that cannot become an accessor).
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(run.code->data);
    PutLastIndex(run.rx, static_cast<double>(v[1]), true, run.lastIndex);
    // The result Array built as defining "index" and "input", putting "length" and then each element
    // would build it: the same slots in the same order, the store sized once and each element (with
    // attributes 7) written in place. The store is sized after the names are defined, as before: sizing
    // it at creation measured slower (the allocations interleave differently).
    const uint32_t count = run.code->captureCount + 1;
    RValue made;
    QDObjectBase* arr = JS_CreateArray(&made, 0);
    if (!arr) return;
    RValue index;
    RValue_SetReal(&index, static_cast<double>(v[0]));
    JS_DefineNewData(arr, Variable_FindSlotCached("index", &s_regexp.indexSlot), &index, PROPERTY_ALL);
    RValue input = run.subject;  // the subject stays in run for the elements that share its text
    JS_DefineNewData(arr, Variable_FindSlotCached("input", &s_regexp.inputSlot), &input, PROPERTY_ALL);
    QDObjectBase* store = JS_ElementStore(arr);
    if (!JS_ArrayStoreResize(store, count)) return;
    const uint32_t found = static_cast<uint32_t>(run.pairs);
    for (uint32_t k = 0; k < count; ++k) {
        RValue* e = &store->slots[k];
        // Pairs past PCRE2's count are undefined; an unset pair below it is the empty text.
        if (k >= found) e->kind = VALUE_UNDEFINED;
        else if (const RValue* same = SameText(store->slots, k, v, run)) *e = *same;
        else if (v[2 * k] == PCRE2_UNSET) RValue_SetString(e, "");
        else RValue_SetStringN(e, run.text + v[2 * k], v[2 * k + 1] - v[2 * k]);
        e->flags = PROPERTY_ALL;
    }
    result = std::move(made);
}

namespace {
QD_BUILTIN(JS_RegExp_Test) {
    ExecSearch run;
    if (ExecRun(self, argc, args, &run)) RValue_SetBool(&result, run.pairs > 0);
}

QD_BUILTIN(JS_RegExp_ToString) {
    QDObjectBase* rx = JS_ThisObject(self);
    if (!IsRegExpObject(rx)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    RValue source, text;
    source.kind = VALUE_UNDEFINED;
    JS_Get(rx, &source, "source");
    std::string out = "/";
    if (RxTextOf(&source, &text) == JS_DONE && RValue_GetText(&text)) out += RValue_GetText(&text);
    out += '/';
    if (RxTruth(rx, "global")) out += 'g';
    if (RxTruth(rx, "ignoreCase")) out += 'i';
    if (RxTruth(rx, "multiline")) out += 'm';
    RValue_SetString(&result, out.c_str());
}
}  // namespace

void JS_RegExp_Init() {
    RValue protoValue;
    QDObjectBase* proto = JS_NewPlainObject(&protoValue);
    proto->className = kRegExpClass;
    s_regexp.prototype = proto;
    static constexpr JSMethodRow kMethods[] = {
        {"toString", JS_RegExp_ToString, 0},
        {"exec", JS_RegExp_Exec, 1},
        {"test", JS_RegExp_Test, 1},
    };
    JS_AddMethods(proto, kMethods, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue ctorValue;
    CScriptRef* ctor = JS_NewNativeFunction(&ctorValue, JS_RegExp_Call, 2);
    ctor->constructHook = RegExpConstruct;
    JS_StoreObjectInSlot(ctor, 0, proto, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    proto->AddObject("constructor", ctor, 0);
    GC_WriteBarrier(proto, ctor);
    JS_BindGlobal("RegExp", ctor, 0);
}

void JS_ResetRegExpState() { State_MakeFresh(&s_regexp); }
