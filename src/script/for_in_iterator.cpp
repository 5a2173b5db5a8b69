// For-in iteration: the names are gathered at the first step, in order.
#include "script/for_in_iterator.h"

#include <algorithm>
#include <cstring>

#include "core/js_object.h"
#include "core/script_object.h"
#include "core/variable_ids.h"

ForInIterator::ForInIterator(QDObjectBase* o, uint32_t mask) : object(o), attributeMask(mask) {}

void ForInIterator::Gather() {
    gathered_ = true;
    std::set<std::string> seen;
    for (QDObjectBase* o = object; o; o = walkPrototypes ? o->prototype : nullptr) {
        int32_t indices = 0;
        if (QDObjectBase* store = (o->className && (!std::strcmp(o->className, "Array") || !std::strcmp(o->className, "Arguments")))
                                      ? JS_ElementStore(o)
                                      : nullptr) {
            indices = store->slotCount;
        } else if (o->className && !std::strcmp(o->className, "String")) {
            JSPropertyView length;
            JS_GetOwnProperty(o, &length.v, "length");
            if (length.v.Kind() == VALUE_REAL) indices = static_cast<int32_t>(length.v.val);
        }
        for (int32_t i = 0; i < indices; ++i) {
            std::string n = std::to_string(i);
            if (seen.insert(n).second) names_.push_back(n);
        }
        if (!o->slotMap) continue;
        // Own named properties in slot order (the order the name table learnt them).
        std::vector<int32_t> slots;
        int32_t cursor = 0, key;
        RValue* v;
        while (o->slotMap->Next(&cursor, &key, &v))
            if (v->kind != VALUE_UNSET && key >= 2) slots.push_back(key);
        std::sort(slots.begin(), slots.end());
        for (int32_t slot : slots) {
            const RValue* value = o->slotMap->Find(slot);
            const char* name = Variable_GetName(nullptr, -1, VARIABLE_SLOT_BASE + slot);
            if (!name || !std::strcmp(name, "<unknown variable>")) continue;
            if (!internalNames && std::strncmp(name, "[[", 2) == 0) continue;
            const bool listed = (value->flags & attributeMask) == attributeMask;
            if (seen.insert(name).second && listed) names_.push_back(name);
        }
    }
}

bool ForInIterator::Next(RValue* out) {
    if (!gathered_) Gather();
    if (position_ >= names_.size()) return false;
    RValue_SetString(out, names_[position_++].c_str());
    return true;
}
