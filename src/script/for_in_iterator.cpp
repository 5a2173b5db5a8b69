// For-in iteration: a small state machine per object, a chained iterator per prototype.
#include "script/for_in_iterator.h"

#include <cstdio>
#include <cstring>

#include "core/js_object.h"
#include "core/script_object.h"
#include "core/variable_ids.h"

namespace {
bool ForInHasClass(const QDObjectBase* obj, const char* cls) { return obj->className && std::strcmp(obj->className, cls) == 0; }

// How many indices state 1 yields: an Array's or Arguments' store count, a String object's length.
int32_t IndexCount(QDObjectBase* obj) {
    // The count is the store's full slot count, so unfilled positions are included; Next drops
    // them later, because Step finds no slot for them.
    if (ForInHasClass(obj, "Array") || ForInHasClass(obj, "Arguments")) {
        QDObjectBase* store = JS_ElementStore(obj);
        return store ? store->slotCount : 0;
    }
    if (ForInHasClass(obj, "String")) {
        JSPropertyView length;
        JS_GetOwnProperty(obj, &length.v, "length");
        if (length.v.Kind() == VALUE_REAL && length.v.val > 0) return static_cast<int32_t>(length.v.val);
    }
    return 0;
}

// The n-th occupied entry of a slot map in its table's order.
bool NthEntry(const SlotMap* map, int32_t n, int32_t* key, RValue** value) {
    // The cursor restarts at 0 on each call, so nothing is remembered between steps. Fetching
    // entry n takes n + 1 calls of map->Next (entry 2 takes three), and a full walk grows with the
    // square of the map's size.
    int32_t cursor = 0;
    for (int32_t i = 0; map->Next(&cursor, key, value); ++i)
        if (i == n) return true;
    return false;
}

// This compares raw payload bits, not script equality: 0 and -0 differ, while two NaNs with
// identical bits match.
bool SameKindAndPayload(const RValue& a, const RValue& b) { return a.Kind() == b.Kind() && a.v64 == b.v64; }
}  // namespace

// The start state skips phases that have nothing to yield. A null object goes straight to state 2,
// which keeps Step from ever dereferencing it; an Array of three elements without named properties
// starts in state 1.
ForInIterator::ForInIterator(QDObjectBase* o, uint32_t mask) : object(o), attributeMask(mask) {
    if (!object || ((!object->slotMap || object->slotMap->count == 0) && IndexCount(object) == 0)) state_ = 2;
    else if (!object->slotMap || object->slotMap->count == 0) state_ = 1;
}

ForInIterator::~ForInIterator() = default;

// Each call yields one name or, when a phase turns out to be empty, an empty name with the
// descriptor untouched. Next relies on that: it presets the descriptor's kind to VALUE_UNSET and
// discards any step that leaves it so.
bool ForInIterator::Step(RValue* out, RValue* descriptor) {
    if (state_ == 0) {
        int32_t key = 0;
        RValue* v = nullptr;
        const int32_t c = object->slotMap ? object->slotMap->count : 0;
        // The count is read afresh on each step, so a map that shrinks during the loop ends this
        // phase instead of being read past its end.
        if (index_ >= c || !NthEntry(object->slotMap, index_, &key, &v)) {
            state_ = 1;
            index_ = 0;
            RValue_SetString(out, "");
            return true;
        }
        const char* name = Variable_GetName(nullptr, -1, VARIABLE_SLOT_BASE + key);
        RValue_SetString(out, name ? name : "");
        // The fields are copied one by one and no reference is taken: the slot still owns the
        // payload.
        descriptor->v64 = v->v64;
        descriptor->flags = v->flags;
        descriptor->kind = v->kind;
        // The phase changes together with the last name. With two names, the second call raises
        // index_ to 2, enters state 1 and resets index_ for the element indices.
        if (++index_ >= c) {
            state_ = 1;
            index_ = 0;
        }
        return true;
    }
    if (state_ == 1) {
        const int32_t e = IndexCount(object);
        // An object with named properties but no elements gets here with a count of 0 and passes
        // on to state 2 through an empty step.
        if (index_ >= e) {
            state_ = 2;
            RValue_SetString(out, "");
            return true;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%d", index_);
        RValue_SetString(out, text);
        if (QDObjectBase* store = ForInHasClass(object, "String") ? nullptr : JS_ElementStore(object)) {
            const RValue* slot = JS_OwnSlot(store, index_);
            // A missing slot leaves the descriptor unset, which is how holes in an array are left
            // out of the loop.
            if (slot) {
                descriptor->v64 = slot->v64;
                descriptor->flags = slot->flags;
                descriptor->kind = slot->kind;
            }
        } else {
            descriptor->kind = VALUE_UNDEFINED;  // a String object's characters: enumerable
            descriptor->flags = PROPERTY_ENUMERABLE;
        }
        if (++index_ >= e) state_ = 2;
        return true;
    }
    return false;
}

bool ForInIterator::Next(RValue* out) {
    for (;;) {
        if (state_ == 2) {
            if (!walkPrototypes) return false;
            // The prototype's iterator is made only once the own names are used up. It gets the
            // same settings and walks on by itself, so the chain is followed by recursion, one
            // iterator per level.
            if (!prototypeIterator_) {
                QDObjectBase* proto = object ? object->prototype : nullptr;
                if (!proto) return false;
                prototypeIterator_ = std::make_unique<ForInIterator>(proto, attributeMask);
                prototypeIterator_->walkPrototypes = true;
                prototypeIterator_->internalNames = internalNames;
                // The outermost object is handed down unchanged through all levels, since hiding
                // is judged from where the loop began and not from the nearest level.
                prototypeIterator_->startingObject = startingObject ? startingObject : object;
            }
            if (prototypeIterator_->Next(out)) return true;
            prototypeIterator_.reset();
            return false;
        }
        RValue descriptor;
        descriptor.kind = VALUE_UNSET;
        RValue name = RValue::Undefined();
        const bool stepped = Step(&name, &descriptor);
        const RValue d = [&] {
            RValue v;  // the view's bits, kept without a reference
            v.kind = VALUE_UNDEFINED;
            v.flags = descriptor.flags;
            return v;
        }();
        const uint32_t descriptorKind = descriptor.kind;
        // The descriptor only borrowed its payload, so its kind is cleared before its destructor
        // could release a value the slot still owns. The flags and kind needed below were saved
        // first.
        descriptor.kind = VALUE_UNSET;
        if (!stepped) return false;
        const char* n = RValue_GetText(&name);
        if (!n || name.Kind() != VALUE_STRING) continue;
        if (!internalNames && std::strlen(n) > 2 && n[0] == '[' && n[1] == '[') continue;
        if (descriptorKind == VALUE_UNSET) continue;
        // The attribute test applies only when bit 0 of the mask is set; mask 0 lets every
        // attribute through.
        if ((attributeMask & 1) && (d.flags & attributeMask) == 0) continue;
        if (!*n && descriptorKind == VALUE_UNSET) continue;
        if (startingObject) {
            JSPropertyView fromStart, fromHere;
            // The name is looked up from the starting object and from this prototype. With x = 1
            // on the start and x = 2 here the results differ, so a nearer object hides this x and
            // it is skipped.
            JS_GetProperty(startingObject, &fromStart.v, n);
            JS_GetProperty(object, &fromHere.v, n);
            if (!SameKindAndPayload(fromStart.v, fromHere.v)) continue;
        }
        *out = std::move(name);
        return true;
    }
}
