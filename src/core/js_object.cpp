// Script objects: creation, [[Get]], accessors, descriptors, the default hooks and the look-ups.
#include "core/js_object.h"

#include <cstring>
#include <utility>

#include "core/error_report.h"
#include "core/function_object.h"
#include "core/gc.h"
#include "core/gc_arrays.h"
#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_chars.h"
#include "core/js_errors.h"
#include "core/value_convert.h"
#include "core/variable_ids.h"
#include "core/fresh_state.h"

namespace {
// Implements property access for script objects on top of numbered slots. A name is turned into a
// slot number, then sought in the object and along its prototypes; the interpreter's member reads
// and writes start from the number instead. JS_Put asks JS_CanPut, then runs a setter or hands the
// value to the define hook, whose default applies the attribute rules and stores it. Look-ups by
// name fill borrowed views, which must not be released. The shared prototypes must be set before
// objects that should inherit from them are made.
struct JSObjectState {
    QDObjectBase* objectPrototype = nullptr;
    QDObjectBase* functionPrototype = nullptr;
    bool started = false;
};
JSObjectState s_js;

bool ObjIsObjectValue(const RValue* v) { return v->Kind() == VALUE_OBJECT; }
// Undefined is tested on the masked kind, but unset on the raw kind word, as elsewhere in these
// look-ups.
bool ObjAbsentOrUndefined(const RValue* v) { return v->kind == VALUE_UNSET || v->Kind() == VALUE_UNDEFINED; }

// An own slot without making one: the dense entry, else the sparse record; null when there is none.
RValue* ObjOwnSlot(QDObjectBase* obj, int32_t slot) {
    // A negative number is accepted and means there is no such slot, so look-up results can be
    // passed in unchecked.
    if (slot < 0) return nullptr;
    // Slot 1 of an Array is its store: one left for later is made before anything sees the slot.
    if (slot == 1 && (obj->flags & OBJECT_FLAG_STORE_LATER)) JS_ArrayMakeStore(obj);
    // When the dense array exists the sparse map is not consulted. A dense entry may exist and
    // still be of kind unset, so a non-null result does not yet mean that the property is present.
    if (obj->slots) return static_cast<uint32_t>(slot) < obj->capacity ? &obj->slots[slot] : nullptr;
    return obj->slotMap ? obj->slotMap->Find(slot) : nullptr;
}

template <typename Hook>
Hook ObjFindHook(QDObjectBase* obj, Hook QDObjectBase::*member) {
    // The nearest object that has the hook wins, so an object's own hook hides its prototype's.
    for (QDObjectBase* o = obj; o; o = o->prototype)
        if (o->*member) return o->*member;
    return nullptr;
}

// Index names of Array and Arguments objects: a non-empty run of decimal digits.
bool ObjIndexName(const char* name, int64_t* index) {
    if (!name || !*name) return false;
    int64_t v = 0;
    for (const char* p = name; *p; ++p) {
        // Signs, spaces and letters make it an ordinary name: "12a" and "-1" fail, while "007"
        // passes as 7. The index is written only on success.
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        // Clamping on each digit keeps the 64-bit sum from overflowing on long names: the largest
        // value before a clamp is 2147483647 * 10 + 9.
        if (v > INT32_MAX) v = INT32_MAX;  // past every store's count
    }
    *index = v;
    return true;
}

// A function object's "prototype" is its slot 0 (where its prototype object lives, whatever name the
// shared table gives that slot); on every other object, and for every other name, a property is the slot
// the table gives its name. So an Array's or an error's "prototype" stays an ordinary property and never
// reaches the constructor back-link in their slot 0.
bool ObjIsFunctionPrototype(const QDObjectBase* obj, const char* name) {
    return obj->kind == OBJECT_KIND_FUNCTION && name && std::strcmp(name, "prototype") == 0;
}
int32_t ObjLookupSlot(QDObjectBase* obj, const char* name) {
    return ObjIsFunctionPrototype(obj, name) ? 0 : Variable_LookupSlot(obj, name);
}
int32_t ObjFindSlot(QDObjectBase* obj, const char* name) {
    return ObjIsFunctionPrototype(obj, name) ? 0 : Variable_FindSlot(obj, name);
}
// The same for a member named by its slot number (the interpreter's member reads and writes).
int32_t ObjMemberSlot(const QDObjectBase* obj, int32_t slot) {
    if (obj->kind != OBJECT_KIND_FUNCTION) return slot;
    static VariableSlotCache cache;
    // The translation depends on the object, so it has to be made afresh for each object of a
    // chain and not once for the whole walk.
    return slot == Variable_LookupSlotCached("prototype", &cache) ? 0 : slot;
}

bool ObjHasClass(const QDObjectBase* obj, const char* cls) { return obj->className && std::strcmp(obj->className, cls) == 0; }

// The same value of [[DefineOwnProperty]]: equal kinds up to 12; numbers by value (NaN never), strings by
// bytes, undefined and null, objects by identity; every other kind (booleans too) never.
bool ObjSameValue(const RValue* a, const RValue* b) {
    const uint32_t ka = a->Kind(), kb = b->Kind();
    if (ka != kb || ka > 12) return false;
    switch (ka) {
    case VALUE_REAL: return a->val == b->val;
    case VALUE_INT32: return a->v32 == b->v32;
    case VALUE_INT64: return a->v64 == b->v64;
    case VALUE_STRING: {
        const char* x = RValue_GetText(a);
        const char* y = RValue_GetText(b);
        // A string value without text compares equal to an empty one.
        return std::strcmp(x ? x : "", y ? y : "") == 0;
    }
    case VALUE_UNDEFINED: case VALUE_NULL: return true;
    case VALUE_OBJECT: return a->pObj == b->pObj;
    default: return false;
    }
}

void ObjStoreProperty(QDObjectBase* obj, const char* name, const RValue* value, uint32_t attributes) {
    // ObjFindSlot is used here and not ObjLookupSlot because a store must give a new name a slot
    // number; GetSlot then makes the slot if needed.
    RValue* slot = obj->GetSlot(ObjFindSlot(obj, name));
    if (value->Kind() == VALUE_ACCESSOR) {  // written in place, never through the copy rules
        RValue_ReleaseToUndefined(slot);
        slot->v64 = value->v64;
        slot->kind = value->kind;
    } else {
        RValue copy(*value);
        *slot = std::move(copy);
    }
    // Written last, so that the requested attributes stand whatever the assignment did to the
    // flags word.
    slot->flags = attributes;
}

// An accessor property is a value of kind object whose object is a pair. The function slots inside
// the pair have the kind VALUE_ACCESSOR instead, so the two tests are not interchangeable.
QDObjectBase* ObjPairOf(const RValue* v) {
    return v->Kind() == VALUE_OBJECT && v->pObj && v->pObj->kind == OBJECT_KIND_ACCESSOR ? v->pObj : nullptr;
}
}  // namespace

QDObjectBase* JS_ObjectPrototype() { return s_js.objectPrototype; }
void JS_SetObjectPrototype(QDObjectBase* proto) { s_js.objectPrototype = proto; }
QDObjectBase* JS_FunctionPrototype() { return s_js.functionPrototype; }
void JS_SetFunctionPrototype(QDObjectBase* proto) { s_js.functionPrototype = proto; }
bool JS_RuntimeStarted() { return s_js.started; }
void JS_SetRuntimeStarted(bool started) { s_js.started = started; }
void JS_ResetObjectState() {
    State_MakeFresh(&s_js);
    JS_ResetArrayState();
}

void JS_SetDefaultHooks(QDObjectBase* obj) {
    obj->getOwnPropertyHook = JS_DefaultGetOwnProperty;
    obj->deleteHook = JS_DefaultDelete;
    obj->defineOwnPropertyHook = JS_DefaultDefineOwnProperty;
}

namespace {
// The barrier records only a store of an object into an older one: a store into a new object (the
// common case, made many times per object) needs no call.
inline void StoreBarrier(QDObjectBase* container, QDObjectBase* stored) {
    // A higher generation is older: a container in generation 2 taking an object in generation 0
    // is recorded, while a new object in generation 0 taking a prototype in generation 2 is not.
    if (stored && container->generation > stored->generation) GC_WriteBarrier(container, stored);
}
}  // namespace

void JS_SetPrototype(QDObjectBase* obj, QDObjectBase* proto) {
    obj->prototype = proto;
    StoreBarrier(obj, proto);
}

QDObjectBase* JS_NewPlainObject(RValue* out) {
    RValue_ReleaseToUndefined(out);
    QDObjectBase* obj = RValue_NewObject(out);
    JS_SetPrototype(obj, s_js.objectPrototype);
    obj->flags |= OBJECT_FLAG_EXTENSIBLE;
    obj->className = "Object";
    JS_SetDefaultHooks(obj);
    return obj;
}

QDObjectBase* JS_NewConstructorLink(QDObjectBase* made) {
    QDObjectBase* link = QDObjectBase_Alloc(static_cast<uint32_t>(Variable_InstanceCount()), VALUE_UNSET, false);
    JS_SetPrototype(link, s_js.objectPrototype);
    JS_SetDefaultHooks(link);
    link->AddObject("constructor", made, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    return link;
}

void JS_StoreObjectInSlot(QDObjectBase* container, int32_t slot, QDObjectBase* stored, uint32_t attributes) {
    RValue* s = container->GetSlot(slot);
    // The old content must be released while the slot still has its old kind; after that the
    // fields are written directly, which is why the barrier has to be called by hand below.
    RValue_ReleaseToUndefined(s);
    s->kind = VALUE_OBJECT;
    s->pObj = stored;
    s->flags = attributes;
    StoreBarrier(container, stored);
}

QDObjectBase* JS_NewAccessorPair() {
    QDObjectBase* pair = QDObjectBase_Alloc(2, VALUE_UNSET, false);
    pair->kind = OBJECT_KIND_ACCESSOR;
    pair->className = nullptr;
    pair->prototype = nullptr;
    return pair;
}

// A null function still makes the slot an accessor, which differs from leaving it unset: JS_CanPut
// accepts a write to a pair whose setter is null, and the write then runs nothing, but it refuses
// one whose setter slot is unset.
void JS_SetAccessor(QDObjectBase* pair, int32_t slot, QDObjectBase* function) {
    RValue* s = pair->GetSlot(slot);
    RValue_ReleaseToUndefined(s);
    s->kind = VALUE_ACCESSOR;
    s->pObj = function;
    if (function) GC_WriteBarrier(pair, function);
}

bool JS_IsAccessorPair(const RValue* v) { return ObjPairOf(v) != nullptr; }

RValue* JS_OwnSlot(QDObjectBase* obj, int32_t slot) { return ObjOwnSlot(obj, slot); }

RValue* JS_FindSlotInChain(QDObjectBase* obj, int32_t slot) {
    for (QDObjectBase* o = obj; o; o = o->prototype) {
        // Each object translates the number for itself, since a member named "prototype" is slot 0
        // on a function object but its ordinary slot on the next object of the chain.
        RValue* s = ObjOwnSlot(o, ObjMemberSlot(o, slot));
        // Unset slots are passed over, but one holding undefined ends the search and hides
        // whatever the prototypes have.
        if (s && s->kind != VALUE_UNSET) return s;
    }
    return nullptr;
}

void JS_ReadMember(QDObjectBase* obj, int32_t slot, RValue* out) {
    RValue* s = JS_FindSlotInChain(obj, slot);
    if (!s) {
        RValue_SetUndefined(out);
        return;
    }
    if (ObjPairOf(s)) {
        RValue pair;
        pair.kind = VALUE_OBJECT;
        pair.pObj = s->pObj;
        // JS_CallGetter can return without writing its result, so it starts as undefined. The
        // getter writes to this local, and out changes only once the call is over.
        RValue result = RValue::Undefined();
        JS_CallGetter(obj, &result, &pair);
        *out = std::move(result);
        return;
    }
    *out = *s;
}

void JS_WriteMember(QDObjectBase* obj, int32_t member, const RValue* value) {
    const int32_t slot = ObjMemberSlot(obj, member);
    RValue* own = ObjOwnSlot(obj, slot);
    if (!own || own->kind == VALUE_UNSET) {
        // The untranslated member number goes in, because the walk translates it for each object.
        // Passing slot would make a function's "prototype" look for slot 0 on its prototypes,
        // where other objects may keep their constructor link.
        RValue* inherited = JS_FindSlotInChain(obj, member);
        if (inherited && ObjPairOf(inherited)) {
            RValue pair;
            pair.kind = VALUE_OBJECT;
            pair.pObj = inherited->pObj;
            // The setter works on a copy, so the caller's const value stays as it is.
            RValue v(*value);
            JS_CallSetter(obj, &v, &pair);
            return;
        }
        if (!obj->IsExtensible()) return;
        // The push and the pop bracket the copy into the slot and must stay paired on every way
        // out.
        GC_PushOwner(obj);
        RValue* s = obj->GetSlot(slot);
        *s = *value;
        s->flags = PROPERTY_ALL;
        if (s->Kind() == VALUE_ARRAY) GC_NoteArrayStored();
        GC_PopOwner();
        return;
    }
    if (ObjPairOf(own)) {
        RValue pair;
        pair.kind = VALUE_OBJECT;
        pair.pObj = own->pObj;
        RValue v(*value);
        JS_CallSetter(obj, &v, &pair);
        return;
    }
    // Only a slot that has some attributes but lacks the writable bit is refused. A slot whose
    // flags are 0 is written and keeps 0, unlike in JS_Put, where JS_CanPut refuses it.
    if (own->flags != 0 && !(own->flags & PROPERTY_WRITABLE)) return;
    // The attributes belong to the property and not to the value, so they are saved before the
    // assignment and put back after it.
    const uint32_t flags = own->flags;
    GC_PushOwner(obj);
    *own = *value;
    own->flags = flags;
    if (own->Kind() == VALUE_ARRAY) GC_NoteArrayStored();
    GC_PopOwner();
}

QDObjectBase* JS_ElementStore(QDObjectBase* obj) {
    if (!obj) return nullptr;
    // Asking for slot 1 makes an Array's postponed store, so this call can allocate.
    // JS_ElementStoreIfAny is the form that leaves such an Array untouched and gives null.
    RValue* s = ObjOwnSlot(obj, 1);
    return s && s->Kind() == VALUE_OBJECT ? s->pObj : nullptr;
}

QDObjectBase* JS_ElementStoreIfAny(QDObjectBase* obj) {
    return obj && !(obj->flags & OBJECT_FLAG_STORE_LATER) ? JS_ElementStore(obj) : nullptr;
}

// ---------------------------------------------------------------- reading

void JS_Get(QDObjectBase* obj, RValue* out, const char* name) {
    JSPropertyView view;
    RValue& found = view.v;
    // The look-up returns the property as stored and runs nothing, so a pair found here still has
    // to be told apart from data.
    JS_GetProperty(obj, &found, name);
    if (ObjAbsentOrUndefined(&found)) {
        RValue_SetUndefined(out);
        return;
    }
    QDObjectBase* pair = ObjPairOf(&found);
    if (!pair) {
        *out = found;  // a counted copy of the view
        return;
    }
    const RValue* getter = ObjOwnSlot(pair, 0);
    RValue_SetUndefined(out);
    // A pair with only a setter reads as undefined.
    if (!getter || ObjAbsentOrUndefined(getter)) return;
    RValue pv;
    pv.kind = VALUE_OBJECT;
    pv.pObj = pair;
    RValue result = RValue::Undefined();
    JS_CallGetter(obj, &result, &pv);
    *out = std::move(result);
    pv.kind = VALUE_UNDEFINED;
}

// Leaves out unchanged when property is no pair or its getter is a null function, and sets it to
// undefined when the getter slot is unset. Callers therefore set out to undefined beforehand.
void JS_CallGetter(QDObjectBase* self, RValue* out, const RValue* property) {
    QDObjectBase* pair = ObjPairOf(property);
    if (!pair) return;
    const RValue* getter = ObjOwnSlot(pair, 0);
    if (!getter || getter->kind == VALUE_UNSET) {
        RValue_SetUndefined(out);
        return;
    }
    if (getter->Kind() != VALUE_ACCESSOR || !getter->pObj) return;
    JS_RunFunction(static_cast<CScriptRef*>(getter->pObj), self, out, 0, nullptr, JS_RUN_GETTER);
}

// Does nothing when property is no pair or its setter is unset or null. Otherwise the function
// gets a copy of value as its single argument, and what it returns is dropped.
void JS_CallSetter(QDObjectBase* self, RValue* value, const RValue* property) {
    QDObjectBase* pair = ObjPairOf(property);
    if (!pair) return;
    const RValue* setter = ObjOwnSlot(pair, 1);
    if (!setter || setter->Kind() != VALUE_ACCESSOR || !setter->pObj) return;
    RValue discarded = RValue::Undefined();
    RValue arg(*value);
    JS_RunFunction(static_cast<CScriptRef*>(setter->pObj), self, &discarded, 1, &arg, JS_RUN_SETTER);
    RValue_ReleaseToUndefined(&discarded);
    RValue_ReleaseToUndefined(&arg);
}

// Looks at own properties only, never at the prototypes. False means that the read was not handled
// here: no object, a key without text on a non-Array, or no slot for the name. An Array handles
// every key itself and answers undefined for a missing element.
bool JS_Object_GetMember(const RValue* object, const RValue* key, RValue* out) {
    if (!object || object->kind != VALUE_OBJECT || !object->pObj) return false;
    QDObjectBase* obj = object->pObj;
    if (ObjHasClass(obj, "Array")) {
        QDObjectBase* store = JS_ElementStoreIfAny(obj);
        if (key->kind == VALUE_UNDEFINED || !store) {
            RValue_SetUndefined(out);
            return true;
        }
        const int32_t index = key->kind == VALUE_REAL ? Double_ToInt32(key->val) : QDGetInt32(key, 0, 1);
        // The unsigned comparison also catches negative indexes: -1 becomes 4294967295, which is
        // past the count.
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(store->slotCount)) {
            RValue_SetUndefined(out);
            return true;
        }
        const RValue* e = ObjOwnSlot(store, index);
        if (!e) {
            RValue_SetUndefined(out);
            return true;
        }
        *out = *e;
        return true;
    }
    const char* name = RValue_GetText(key);
    if (!name) return false;  // other objects take string keys only
    const RValue* s = ObjOwnSlot(obj, ObjLookupSlot(obj, name));
    if (!s) return false;
    // Accessor functions are copied field by field, with their attributes, as ObjStoreProperty
    // does when it stores them.
    if (s->Kind() == VALUE_ACCESSOR) {
        RValue_ReleaseToUndefined(out);
        out->v64 = s->v64;
        out->flags = s->flags;
        out->kind = s->kind;
    } else {
        *out = *s;
    }
    return true;
}

// ---------------------------------------------------------------- descriptors

int JS_ToPropertyDescriptor(RValue* out, const RValue* value) {
    // This failure leaves out as it was; the later one sets it to undefined.
    if (!ObjIsObjectValue(value) || !value->pObj) return JS_FAILED;
    QDObjectBase* d = value->pObj;
    RValue_SetUndefined(out);
    // The descriptor is one value: its content is the data or the accessor pair, and its flags
    // word carries the attributes. Without "value", "get" or "set" it stays undefined with just
    // the attributes.
    out->flags = 0;
    bool data = false;
    JSPropertyView view;
    RValue& field = view.v;
    uint32_t attributes = 0;
    if (JS_GetProperty(d, &field, "value") != VALUE_UNSET) {
        *out = field;
        data = true;
    }
    static const struct { const char* name; uint32_t bit; } kBits[] = {
        {"enumerable", PROPERTY_ENUMERABLE}, {"configurable", PROPERTY_CONFIGURABLE}, {"writable", PROPERTY_WRITABLE}};
    for (const auto& b : kBits) {
        field.kind = VALUE_UNSET;
        if (JS_GetProperty(d, &field, b.name) == VALUE_UNSET) continue;
        if (JS_ToBoolean(&field)) attributes |= b.bit;
        // The mere presence of "writable", even when false, marks a data descriptor. This has to
        // be known before the loop below, which refuses to mix data with "get" or "set".
        if (b.bit == PROPERTY_WRITABLE) data = true;
    }
    QDObjectBase* pair = nullptr;
    for (int32_t slot = 0; slot < 2; ++slot) {
        field.kind = VALUE_UNSET;
        if (JS_GetProperty(d, &field, slot == 0 ? "get" : "set") == VALUE_UNSET) continue;
        // An explicit undefined is allowed and becomes an accessor that calls nothing; any other
        // value that cannot be called fails.
        const bool callable = field.Kind() == VALUE_OBJECT ? JS_IsCallable(&field) : field.Kind() == VALUE_UNDEFINED;
        if (!callable || data) {
            RValue_SetUndefined(out);
            return JS_FAILED;
        }
        // The pair is made for the first function found and shared by both, so a descriptor with
        // only "set" has an unset getter slot.
        if (!pair) {
            pair = JS_NewAccessorPair();
            RValue_ReleaseToUndefined(out);
            out->kind = VALUE_OBJECT;
            out->pObj = pair;
        }
        JS_SetAccessor(pair, slot, field.Kind() == VALUE_OBJECT ? field.pObj : nullptr);
    }
    out->flags = attributes;
    return JS_DONE;
}

// Turns a descriptor into a plain object: "get" and "set" for a pair, else "value" and "writable",
// then "enumerable" and "configurable" for both. A property that holds undefined gives undefined,
// like an absent one.
void JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor) {
    if (ObjAbsentOrUndefined(descriptor)) {
        RValue_SetUndefined(out);
        return;
    }
    const uint32_t attrs = descriptor->flags;
    // Built in a local, so out is written only after the last read of descriptor.
    RValue made;
    QDObjectBase* o = JS_NewPlainObject(&made);
    RValue v;
    if (QDObjectBase* pair = ObjPairOf(descriptor)) {
        for (int32_t slot = 0; slot < 2; ++slot) {
            const RValue* a = ObjOwnSlot(pair, slot);
            RValue f;
            f.kind = VALUE_OBJECT;
            // A missing getter or setter is stored as an object value with a null object.
            f.pObj = a && a->Kind() == VALUE_ACCESSOR ? a->pObj : nullptr;
            JS_DefineValue(o, slot == 0 ? "get" : "set", &f, PROPERTY_ALL);
        }
    } else {
        JS_DefineValue(o, "value", descriptor, PROPERTY_ALL);
        RValue_SetBool(&v, (attrs & PROPERTY_WRITABLE) != 0);
        JS_DefineValue(o, "writable", &v, PROPERTY_ALL);
    }
    RValue_SetBool(&v, (attrs & PROPERTY_ENUMERABLE) != 0);
    JS_DefineValue(o, "enumerable", &v, PROPERTY_ALL);
    RValue_SetBool(&v, (attrs & PROPERTY_CONFIGURABLE) != 0);
    JS_DefineValue(o, "configurable", &v, PROPERTY_ALL);
    *out = std::move(made);
}

bool JS_IsDataDescriptor(const RValue* d) {
    if (d->kind == VALUE_UNSET) return false;
    // An undefined value still counts as data; only an unset one is generic.
    return ObjPairOf(d) == nullptr;
}

bool JS_IsGenericDescriptor(const RValue* d) { return d->kind == VALUE_UNSET; }

// ---------------------------------------------------------------- hooks and look-ups

void JS_DefaultGetOwnProperty(QDObjectBase* obj, RValue* out, const char* name) {
    // The fields are overwritten without releasing the old content, so out must not own anything
    // on entry. No reference is taken either, which is why callers hold the result in a
    // JSPropertyView.
    out->kind = VALUE_UNSET;
    out->flags = 0;
    out->v64 = 0;
    const RValue* s = ObjOwnSlot(obj, ObjLookupSlot(obj, name));
    if (!s) return;
    out->v64 = s->v64;
    out->flags = s->flags;
    out->kind = s->kind;
}

void JS_GetOwnProperty(QDObjectBase* obj, RValue* out, const char* name) {
    if (auto hook = ObjFindHook(obj, &QDObjectBase::getOwnPropertyHook)) {
        hook(obj, out, name);
        return;
    }
    // With no hook in the chain the property is reported as absent, whereas delete and define fall
    // back to their defaults.
    out->kind = VALUE_UNSET;
    out->flags = 0;
}

uint32_t JS_GetProperty(QDObjectBase* obj, RValue* out, const char* name) {
    for (QDObjectBase* o = obj; o; o = o->prototype) {
        JS_GetOwnProperty(o, out, name);
        if (out->kind != VALUE_UNSET) return out->Kind();
    }
    out->kind = VALUE_UNSET;
    out->flags = 0;
    return VALUE_UNSET;
}

// Decides from the own property first: a pair needs a setter slot that is set, data needs the
// writable bit. Next an inherited data property decides, so a read-only one on a prototype blocks
// making an own one. In the remaining cases the object must be extensible.
bool JS_CanPut(QDObjectBase* obj, const char* name) {
    JSPropertyView ownView;
    RValue& own = ownView.v;
    JS_GetOwnProperty(obj, &own, name);
    if (!ObjAbsentOrUndefined(&own)) {
        if (QDObjectBase* pair = ObjPairOf(&own)) {
            const RValue* setter = ObjOwnSlot(pair, 1);
            return setter && !ObjAbsentOrUndefined(setter);
        }
        return (own.flags & PROPERTY_WRITABLE) != 0;
    }
    if (obj->prototype) {
        JSPropertyView inheritedView;
        RValue& inherited = inheritedView.v;
        JS_GetProperty(obj, &inherited, name);
        if (!ObjAbsentOrUndefined(&inherited) && !ObjPairOf(&inherited)) return (inherited.flags & PROPERTY_WRITABLE) != 0;
    }
    return obj->IsExtensible();
}

// Reads the current property through the hook, checks the change against its attributes, and
// stores value with the flags it came with. For example, a property holding 5 with attributes 0
// accepts another 5 with attributes 0 at the early return, but refuses a 6 because it is neither
// configurable nor writable.
int JS_DefaultDefineOwnProperty(QDObjectBase* obj, const char* name, RValue* value, bool throwFlag) {
    GC_PushOwner(obj);
    // Pops the owner on each of the returns below, so a new return needs no pop of its own.
    struct PopOnExit {
        ~PopOnExit() { GC_PopOwner(); }
    } pop;
    JSPropertyView currentView;
    RValue& current = currentView.v;
    JS_GetOwnProperty(obj, &current, name);
    const uint32_t have = current.flags;
    const int reject = throwFlag ? 2 : 0;
    uint32_t want = value->flags;
    if (ObjAbsentOrUndefined(&current)) {
        if (!obj->IsExtensible()) return reject;
        ObjStoreProperty(obj, name, value, want);
        return 1;
    }
    // An unset value asks for no change, and an identical redefinition succeeds even on a fixed
    // property.
    if (value->kind == VALUE_UNSET || (ObjSameValue(value, &current) && want == have)) return 1;
    const bool configurable = (have & PROPERTY_CONFIGURABLE) != 0;
    if (!configurable) {
        if (want & PROPERTY_CONFIGURABLE) return reject;
        if ((want & PROPERTY_ENUMERABLE) && (have & PROPERTY_ENUMERABLE) == 0) return reject;
    }
    QDObjectBase* curPair = ObjPairOf(&current);
    QDObjectBase* newPair = ObjPairOf(value);
    if ((curPair != nullptr) != (newPair != nullptr)) {
        if (!configurable) return reject;
        // Changing between data and accessor cannot add enumerable or configurable: if the old
        // property was configurable but not enumerable, a wanted enumerable bit is dropped while
        // configurable stays as asked.
        want &= ~((PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE) & ~have);
    } else if (!curPair) {
        // A property that is fixed but still writable gets past this test, so it can take a new
        // value or be turned read-only.
        if (!configurable && !(have & PROPERTY_WRITABLE) && ((want & PROPERTY_WRITABLE) || !ObjSameValue(value, &current)))
            return reject;
    } else if (!configurable) {
        // Two accessor pairs (ES 8.12.9 step 11): a fixed property keeps its getter and setter.
        for (int32_t slot = 0; slot < 2; ++slot) {
            const RValue* a = ObjOwnSlot(curPair, slot);
            const RValue* b = ObjOwnSlot(newPair, slot);
            QDObjectBase* fa = a && a->Kind() == VALUE_ACCESSOR ? a->pObj : nullptr;
            QDObjectBase* fb = b && b->Kind() == VALUE_ACCESSOR ? b->pObj : nullptr;
            if (fa != fb) return reject;
        }
    }
    ObjStoreProperty(obj, name, value, want);
    return 1;
}

void JS_DefaultDelete(QDObjectBase* obj, RValue* out, const char* name, bool throwFlag) {
    int64_t index = 0;
    if ((ObjHasClass(obj, "Array") || ObjHasClass(obj, "Arguments")) && ObjIndexName(name, &index)) {
        QDObjectBase* store = JS_ElementStore(obj);
        // Only elements the store already has are touched. In an Array of three, deleting "1"
        // leaves undefined there with the count still 3 and gives true; deleting "7" gives false.
        if (store && index < store->slotCount) {
            RValue* e = store->GetSlot(static_cast<int32_t>(index));
            RValue_ReleaseToUndefined(e);
            RValue_SetBool(out, true);
        } else {
            RValue_SetBool(out, false);
        }
        return;
    }
    RValue* s = ObjOwnSlot(obj, ObjLookupSlot(obj, name));
    if (s && s->kind != VALUE_UNSET) {
        if (!(s->flags & PROPERTY_CONFIGURABLE)) {
            if (throwFlag) JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
            // The thrower returns to this point, so out is still given its result after a throw.
            RValue_SetBool(out, false);
            return;
        }
        // The kind is changed first so that the release does not treat the slot as still holding
        // an accessor function.
        if (s->Kind() == VALUE_ACCESSOR) s->kind = VALUE_UNDEFINED;
        RValue_ReleaseToUndefined(s);
        // Kind unset is what makes the property absent; the slot itself stays in the object.
        // Deleting a name that was not there also gives true.
        s->kind = VALUE_UNSET;
        s->flags = 0;
    }
    RValue_SetBool(out, true);
}

void JS_Delete(QDObjectBase* obj, RValue* out, const char* name, bool throwFlag) {
    if (auto hook = ObjFindHook(obj, &QDObjectBase::deleteHook)) {
        hook(obj, out, name, throwFlag);
        return;
    }
    JS_DefaultDelete(obj, out, name, throwFlag);
}

int JS_DefineOwnProperty(QDObjectBase* obj, const char* name, RValue* value, bool throwFlag) {
    if (auto hook = ObjFindHook(obj, &QDObjectBase::defineOwnPropertyHook))
        return hook(obj, name, value, throwFlag);
    return JS_DefaultDefineOwnProperty(obj, name, value, throwFlag);
}

int JS_DefineOwnPropertyByKey(QDObjectBase* obj, const RValue* key, RValue* value, bool throwFlag) {
    const char* name = RValue_GetText(key);
    return JS_DefineOwnProperty(obj, name ? name : "", value, throwFlag);
}

void JS_DefineValue(QDObjectBase* obj, const char* name, const RValue* value, uint32_t attributes) {
    // The define hook takes its attributes from the value's flags, so they are set on a copy and
    // the caller's value keeps its own.
    RValue v(*value);
    v.flags = attributes;
    JS_DefineOwnProperty(obj, name, &v, false);
}

void JS_DefineNewData(QDObjectBase* obj, int32_t slot, RValue* value, uint32_t attributes) {
    RValue* s = obj->GetSlot(slot);
    // The barrier a copy into the object would make (the value may be younger than the object).
    if (value->Kind() == VALUE_OBJECT && value->pObj) GC_WriteBarrier(obj, value->pObj);
    *s = std::move(*value);
    s->flags = attributes;
}

int JS_Put(QDObjectBase* obj, RValue* value, const char* name, bool throwFlag) {
    if (!JS_CanPut(obj, name)) {
        if (throwFlag) return JS_ThrowTypeError("NoMessage");
        return 0;
    }
    JSPropertyView ownView;
    RValue& own = ownView.v;
    JS_GetOwnProperty(obj, &own, name);
    // An own undefined is not unset, so it takes the path below and keeps its attributes. An own
    // pair comes in here, and the chain look-up then finds that same pair first.
    if (own.kind == VALUE_UNSET || ObjPairOf(&own)) {
        JSPropertyView foundView;
        RValue& found = foundView.v;
        JS_GetProperty(obj, &found, name);
        if (ObjPairOf(&found)) {
            RValue pair;
            pair.kind = VALUE_OBJECT;
            pair.pObj = found.pObj;
            JS_CallSetter(obj, value, &pair);
            return 1;
        }
        RValue v(*value);
        v.flags = PROPERTY_ALL;
        return JS_DefineOwnProperty(obj, name, &v, throwFlag);
    }
    RValue v(*value);
    // Passing the present attributes back means that the define changes just the value.
    v.flags = own.flags;
    // Existing properties of these two classes go through their own by-name writers and not
    // through the define hook.
    if (ObjHasClass(obj, "Array")) return JS_ArrayPutByName(obj, &v, name);
    if (ObjHasClass(obj, "Arguments")) return JS_ArgumentsPutByName(obj, &v, name);
    return JS_DefineOwnProperty(obj, name, &v, throwFlag);
}
