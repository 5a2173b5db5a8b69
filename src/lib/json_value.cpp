#include "lib/json_value.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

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

// The name of a script object's slot (slots are numbered by the instance-name map).
const char* SlotName(int32_t slot) {
    for (const auto& [s, name] : Variable_Tables().instanceMapOrder)
        if (s == slot) return name.c_str();
    return nullptr;
}

// An Array's elements live in its element store, not in its own slots: they are written as a JSON array
// (an absent element as null), so that what JSON.parse made of an array comes back as one.
json_object* FromArrayObject(QDObjectBase* obj, int depth) {
    json_object* out = json_object_new_array();
    const QDObjectBase* store = JS_ElementStore(obj);
    if (!store || !store->slots) return out;
    const uint32_t n = std::min(static_cast<uint32_t>(store->slotCount), store->capacity);
    for (uint32_t i = 0; i < n; ++i) json_object_array_add(out, JSON_FromValue(store->slots[i], depth + 1));
    return out;
}

json_object* FromObject(QDObjectBase* obj, int depth) {
    if (JS_IsArrayObject(obj)) return FromArrayObject(obj, depth);
    json_object* out = json_object_new_object();
    auto add = [&](int32_t slot, const RValue* v) {
        if (!v || v->Kind() == VALUE_UNSET || !(v->flags & PROPERTY_ENUMERABLE)) return;
        if (const char* name = SlotName(slot)) json_object_object_add(out, name, JSON_FromValue(*v, depth + 1));
    };
    if (obj->slotMap) {
        int32_t cursor = 0, key = 0;
        RValue* v = nullptr;
        while (obj->slotMap->Next(&cursor, &key, &v)) add(key, v);
    } else if (obj->slots) {
        for (uint32_t i = 0; i < obj->capacity; ++i) add(int32_t(i), &obj->slots[i]);
    }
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

// The runner value of a JSON value of any kind (nested structures made anew); false for a JSON null.
bool MakeValue(json_object* j, RValue* out) {
    switch (json_object_get_type(j)) {
    case json_type_object:
        RValue_SetReal(out, JSON_ObjectToMap(j));
        out->kind |= KIND_MARK_MAP;
        return true;
    case json_type_array:
        RValue_SetReal(out, JSON_ArrayToList(j, nullptr));
        out->kind |= KIND_MARK_LIST;
        return true;
    case json_type_null: RValue_SetReal(out, 0); return false;
    default: JSON_ToValue(j, out); return true;
    }
}

json_object* Parse(const char* text) {
    json_tokener* tok = json_tokener_new();
    json_object* j = json_tokener_parse_ex(tok, text, int(std::strlen(text)));
    if (json_tokener_get_error(tok) != json_tokener_success) {
        json_object_put(j);
        j = nullptr;
    }
    json_tokener_free(tok);
    return j;
}
}  // namespace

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

int32_t JSON_ObjectToMap(json_object* object) {
    DsMutexHold hold;
    auto* map = new CDS_Map();
    JSON_FillMap(object, map);
    const int32_t index = DsMap_NewIndex();
    DS_Put(index, map);
    return index;
}

int32_t JSON_ArrayToList(json_object* value, const char* key) {
    auto* list = new CDS_List();
    JSON_FillList(value, key, list);
    const int32_t index = DsList_NewIndex();
    DS_Put(index, list);
    return index;
}

void JSON_FillMap(json_object* object, CDS_Map* map) {
    if (!json_object_is_type(object, json_type_object)) return;
    json_object_object_foreach(object, name, member) {
        if (!member) continue;  // a null member adds no key
        RValue key, value;
        RValue_InitString(&key, name);
        if (MakeValue(member, &value)) map->Add(key, value);
        RValue_ReleaseToUndefined(&key);
        RValue_ReleaseToUndefined(&value);
    }
}

void JSON_FillList(json_object* value, const char* key, CDS_List* list) {
    json_object* array = value;
    if (key && !json_object_object_get_ex(value, key, &array)) return;
    if (!json_object_is_type(array, json_type_array)) return;
    const size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        RValue item;
        MakeValue(json_object_array_get_idx(array, i), &item);  // a null element is the number 0
        list->Add(item);
        RValue_ReleaseToUndefined(&item);
    }
}

bool JSON_EncodeMap(int32_t mapIndex, std::string* text) {
    DsMutexHold hold;
    json_object* j = JSON_FromMap(DS_MapTable().Get(mapIndex));
    if (!j) return false;
    *text = json_object_to_json_string_ext(j, JSON_C_TO_STRING_SPACED);
    json_object_put(j);
    return true;
}

int32_t JSON_DecodeToMap(const char* text, int32_t mapIndex) {
    json_object* j = text ? Parse(text) : nullptr;
    int32_t result = -1;
    if (j && json_object_is_type(j, json_type_object)) {
        if (mapIndex < 0) {
            result = JSON_ObjectToMap(j);
        } else {
            DsMutexHold hold;
            if (CDS_Map* map = DS_MapTable().Get(mapIndex)) JSON_FillMap(j, map);
        }
    }
    json_object_put(j);
    return result;
}

int32_t JSON_DecodeText(const char* text) {
    const std::string s = text;
    const size_t first = s.find_first_not_of(" \t\r\n\v\f"), last = s.find_last_not_of(" \t\r\n\v\f");
    std::string wrapped;
    if (first != std::string::npos && s[first] == '{' && s[last] == '}') wrapped = s;
    else if (first != std::string::npos && s[first] == '[' && s[last] == ']') wrapped = "{ \"default\" : " + s + " }";
    else wrapped = "{ \"default\" : \"" + s + "\" }";
    json_object* j = Parse(wrapped.c_str());
    if (!j) j = Parse(("{ \"default\" : \"" + wrapped + "\" }").c_str());
    int32_t result = -1;
    if (j && json_object_is_type(j, json_type_object)) result = JSON_ObjectToMap(j);
    json_object_put(j);
    return result;
}
