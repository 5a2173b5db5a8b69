// The misc family's table, in registration order; the DLL rows only while Steam mode is off.
#include "families/misc_register.h"

#include "core/function_registry.h"
#include "families/platform_register.h"
#include "io/dll_builtins.h"
#include "lib/fn_date.h"
#include "lib/fn_debug.h"
#include "runner/command_line.h"
#include "runner/gen8_header.h"
#include "world/misc_builtins.h"

namespace {
// A row is the script name, its handler and the declared argument count. These tables leave out
// the fourth field that the physics rows fill in, so it keeps its default.
const BuiltinRow kEvents[] = {
    {"event_inherited", F_EventInherited, 0},
    {"event_perform", F_EventPerform, 2},
    {"event_user", F_EventUser, 1},
    {"event_perform_object", F_EventPerformObject, 3},
};
// Registered only while Steam mode is off.
const BuiltinRow kExternal[] = {
    {"external_define", F_ExternalDefine, -1},
    {"external_call", F_ExternalCall, -1},
    {"external_free", F_ExternalFree, 1},
    {"external_define0", F_ExternalDefine0, 3},
    {"external_call0", F_ExternalCall0, 1},
    {"external_define1", F_ExternalDefine1, 4},
    {"external_call1", F_ExternalCall1, 2},
    {"external_define2", F_ExternalDefine2, 5},
    {"external_call2", F_ExternalCall2, 3},
    {"external_define3", F_ExternalDefine3, 6},
    {"external_call3", F_ExternalCall3, 4},
    {"external_define4", F_ExternalDefine4, 7},
    {"external_call4", F_ExternalCall4, 5},
    {"external_define5", F_ExternalDefine5, 3},
    {"external_call5", F_ExternalCall5, 6},
    {"external_define6", F_ExternalDefine6, 3},
    {"external_call6", F_ExternalCall6, 7},
    {"external_define7", F_ExternalDefine7, 3},
    {"external_call7", F_ExternalCall7, 8},
    {"external_define8", F_ExternalDefine8, 3},
    {"external_call8", F_ExternalCall8, 9},
};
// Each setter declares one argument more than its getter, for the value to store: alarm_get 1 and
// alarm_set 2, variable_instance_get 2 and variable_instance_set 3.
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

// The order of the calls here is the order of registration, and it differs from the order in which
// the tables stand above. Moving a call moves its rows in the whole sequence.
void MiscFunctions_Register() {
    Function_AddRows(kEvents);
    // Either sign of Steam mode is enough to keep the DLL rows out, since both have to be false to
    // add them. With the table left out, this family registers none of the external_ names.
    if (!Runner_SteamMode() && !Runner_StartupSettings().steam) Function_AddRows(kExternal);
    Function_AddRows(kWindowHandles);
    // The debug and date functions register themselves, but from inside this sequence: the debug
    // ones come between the window handles and the process rows, the date ones between the
    // clipboard and the game speed rows.
    DebugFunctions_Register();
    Function_AddRows(kProcess);
    Function_AddRows(kAlarmsAndVariables);
    Function_AddRows(kClipboard);
    DateFunctions_Register();
    Function_AddRows(kGameSpeed);
}
