/*
 * Shows built-in variables to scripts as accessor properties. JS_AddBuiltinVariableAccessors walks
 * the variable registry, keeps the records of the requested owner and stores one accessor pair per
 * record on the target; JS_CreateNativeAccessor builds the pair from function objects made by
 * JS_WrapNativeFunction. The name table decides ownership, so a registered variable missing from
 * it lands on instances. The getter and setter functions carry the same record pointer and differ
 * in their length of 0 or 1.
 */
#include "core/native_accessors.h"

#include <cstring>

#include "core/gc.h"
#include "core/js_call.h"
#include "core/js_object.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"

namespace {
// The built-in variables that belong to the namespace object rather than to each instance.
const char* const kNamespaceVariableNames[] = {
    "application_surface", "argument", "argument0", "argument1", "argument10", "argument11", "argument12",
    "argument13", "argument14", "argument15", "argument2", "argument3", "argument4", "argument5", "argument6",
    "argument7", "argument8", "argument9", "argument_count", "argument_relative", "async_load",
    "background_alpha", "background_blend", "background_color", "background_colour", "background_foreground",
    "background_height", "background_hspeed", "background_htiled", "background_index", "background_showcolor",
    "background_showcolour", "background_visible", "background_vspeed", "background_vtiled", "background_width",
    "background_x", "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width",
    "caption_health", "caption_lives", "caption_score", "current_day", "current_hour", "current_minute",
    "current_month", "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite",
    "debug_mode", "delta_time", "display_aa", "error_last", "error_occurred", "event_action", "event_number",
    "event_object", "event_type", "fps", "fps_real", "game_display_name", "game_id", "game_project_name",
    "game_save_id", "tovanik_version", "health", "instance_count", "instance_id", "keyboard_key",
    "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives", "mouse_button", "mouse_lastbutton",
    "mouse_x", "mouse_y", "os_browser", "os_device", "os_type", "os_version", "pointer_invalid", "pointer_null",
    "program_directory", "room", "room_caption", "room_first", "room_height", "room_last", "room_persistent",
    "room_speed", "room_width", "score", "secure_mode", "show_health", "show_lives", "show_score",
    "temp_directory", "transition_color", "transition_kind", "transition_steps", "undefined", "view_angle",
    "view_current", "view_enabled", "view_hborder", "view_hport", "view_hspeed", "view_hview", "view_object",
    "view_surface_id", "view_camera", "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview",
    "view_xport", "view_xview", "view_yport", "view_yview",
};

}  // namespace

bool JS_IsBuiltinVariableName(const char* name) {
    if (!name) return false;
    for (const char* n : kNamespaceVariableNames)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

// Ignores the function and the arguments, so constructing through a wrapped routine never runs
// that routine.
void JS_NativeConstruct(RValue& result, CScriptRef*, CInstance*, int, RValue*) { JS_NewPlainObject(&result); }

CScriptRef* JS_WrapNativeFunction(RValue* out, const BuiltinVariableRecord* routine, int32_t length) {
    RValue_ReleaseToUndefined(out);
    CScriptRef* f = RValue_NewScriptRef(out);
    f->prototype = nullptr;
    f->className = nullptr;
    // The property holds the record's address, not a copy, so the record must outlive the function
    // object.
    f->AddPtr("[[Call_Cpp_Builtin]]", const_cast<BuiltinVariableRecord*>(routine), 0);
    f->hasInstanceHook = JS_DefaultHasInstance;
    f->constructHook = JS_NativeConstruct;
    f->AddReal("length", length, 0);
    return f;
}

QDObjectBase* JS_CreateNativeAccessor(const BuiltinVariableRecord* record) {
    QDObjectBase* pair = JS_NewAccessorPair();
    // One holder serves both wraps. The second wrap releases the getter from it, so the getter
    // must already be stored in the pair by then.
    RValue holder;
    if (record && record->getter) JS_SetAccessor(pair, 0, JS_WrapNativeFunction(&holder, record, 0));
    if (record && record->setter) JS_SetAccessor(pair, 1, JS_WrapNativeFunction(&holder, record, 1));
    return pair;
}

void JS_AddBuiltinVariableAccessors(QDObjectBase* target, BuiltinVariableOwner owner) {
    if (!target) return;
    GC_PushOwner(target);
    for (int32_t id = 0; id < BuiltinVariable_Count(); ++id) {
        const BuiltinVariableRecord& r = BuiltinVariable_Records()[id];
        // A record is skipped when its table membership differs from what the owner wants. For
        // Instance, "room" gives true != false and is skipped, while a name outside the table
        // gives false != false and is kept.
        if (!r.name || JS_IsBuiltinVariableName(r.name) != (owner == BuiltinVariableOwner::Namespace)) continue;
        QDObjectBase* pair = JS_CreateNativeAccessor(&r);
        // The slot is fetched after the pair is built, so a change to the target's storage during
        // that work cannot leave the pointer stale.
        RValue* s = target->GetSlot(Variable_FindSlot(target, r.name));
        // Drops the old value before its kind and pointer are overwritten; otherwise the reference
        // it held would be lost.
        RValue_ReleaseToUndefined(s);
        s->kind = VALUE_OBJECT;
        s->pObj = pair;
        s->flags = PROPERTY_ENUMERABLE;
        GC_WriteBarrier(target, pair);
    }
    GC_PopOwner();
}

void JS_AddInstanceAccessors(QDObjectBase* instance) { JS_AddBuiltinVariableAccessors(instance, BuiltinVariableOwner::Instance); }
