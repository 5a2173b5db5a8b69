// The misc family's table, in registration order. Rows whose handlers are not built yet (the DLL
// functions) are left out until their owners
// land: a game that calls one fails to load with "Unable to find function" instead of silently getting
// nothing.
#include "families/misc_register.h"

#include "core/function_registry.h"
#include "families/platform_register.h"
#include "lib/fn_date.h"
#include "lib/fn_debug.h"
#include "world/misc_builtins.h"

namespace {
const BuiltinRow kEvents[] = {
    {"event_inherited", F_EventInherited, 0},
    {"event_perform", F_EventPerform, 2},
    {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
};
const BuiltinRow kAlarmsAndVariables[] = {
    {"alarm_set", F_AlarmSet, 2},
    {"alarm_get", F_AlarmGet, 1},
    {"variable_global_exists", F_VariableGlobalExists, 1},
    {"variable_global_get", F_VariableGlobalGet, 1},
    {"variable_global_set", F_VariableGlobalSet, 2},
    {"variable_instance_exists", F_VariableInstanceExists, 2},
    {"variable_instance_get", F_VariableInstanceGet, 2},
    {"variable_instance_set", F_VariableInstanceSet, 3},
    {"variable_instance_get_names", F_VariableInstanceGetNames, 1},
};
const BuiltinRow kGameSpeed[] = {
    {"game_set_speed", F_GameSetSpeed, 2},
    {"game_get_speed", F_GameGetSpeed, 2},
};
const BuiltinRow kWindowHandles[] = {
    {"window_handle", F_WindowHandle, 0},
    {"window_device", F_WindowDevice, 0},
};
const BuiltinRow kProcess[] = {
    {"set_program_priority", F_SetProgramPriority, 1},
    {"set_application_title", F_SetApplicationTitle, 1},
};
const BuiltinRow kClipboard[] = {
    {"clipboard_has_text", F_ClipboardHasText, 0},
    {"clipboard_set_text", F_ClipboardSetText, 1},
    {"clipboard_get_text", F_ClipboardGetText, 0},
};
}  // namespace

void MiscFunctions_Register() {
    Function_AddRows(kEvents);
    // (DLL rows while Steam mode is off.)
    Function_AddRows(kWindowHandles);
    DebugFunctions_Register();
    Function_AddRows(kProcess);
    Function_AddRows(kAlarmsAndVariables);
    Function_AddRows(kClipboard);
    DateFunctions_Register();
    Function_AddRows(kGameSpeed);
}
