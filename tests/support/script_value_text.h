// A script value written out whole, to compare two values built apart: numbers with every digit and the
// sign of a zero, strings as they are, Arrays element by element (holes marked), other objects member by
// member in Object.keys order with each member's attributes. The script library must have started.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>

#include "core/js_array.h"
#include "core/js_call.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/value.h"
#include "core/variable_ids.h"

namespace testsupport {

inline std::string ScriptValueText(const RValue& v, int depth = 0) {
    if (depth > 64) return "<deep>";
    switch (v.Kind()) {
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_NULL: return "null";
    case VALUE_UNSET: return "<hole>";
    case VALUE_STRING: return std::string("\"") + (RValue_GetText(&v) ? RValue_GetText(&v) : "<no text>") + "\"";
    case VALUE_REAL: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%s%.17g", std::signbit(v.val) ? "(-)" : "", v.val);
        return buf;
    }
    case VALUE_OBJECT: {
        if (!v.pObj) return "<null object>";
        if (JS_IsArrayObject(v.pObj)) {
            QDObjectBase* store = JS_ElementStore(v.pObj);
            std::string s = "[";
            for (int32_t i = 0; store && i < store->slotCount; ++i) {
                if (i) s += ",";
                s += ScriptValueText(store->slots[i], depth + 1) + "/" + std::to_string(store->slots[i].flags);
            }
            return s + "]";
        }
        RValue objectCtor = RValue::Undefined(), keysFn = RValue::Undefined(), keys = RValue::Undefined();
        JS_Get(Variable_GlobalObject(), &objectCtor, "Object");
        if (objectCtor.Kind() != VALUE_OBJECT) return "<no Object>";
        JS_Get(objectCtor.pObj, &keysFn, "keys");
        if (!JS_IsCallable(&keysFn)) return "<no Object.keys>";
        RValue arg = v;
        JS_CallFunction(objectCtor.pObj, &keys, static_cast<CScriptRef*>(keysFn.pObj), 1, &arg);
        if (keys.Kind() != VALUE_OBJECT || !JS_IsArrayObject(keys.pObj)) return "<no keys>";
        std::string s = std::string("{") + (v.pObj->className ? v.pObj->className : "?") + ":";
        QDObjectBase* store = JS_ElementStore(keys.pObj);
        for (int32_t i = 0; store && i < store->slotCount; ++i) {
            const char* name = RValue_GetText(&store->slots[i]);
            if (!name) continue;
            JSPropertyView own;
            JS_GetOwnProperty(v.pObj, &own.v, name);
            s += std::string(i ? "," : "") + "\"" + name + "\"/" + std::to_string(own.v.flags) + ":" +
                 ScriptValueText(own.v, depth + 1);
        }
        return s + "}";
    }
    default: return "<kind " + std::to_string(v.Kind()) + ">";
    }
}

}  // namespace testsupport
