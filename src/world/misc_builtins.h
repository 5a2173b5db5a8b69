// The world's rows of the misc family: running events by hand (event_inherited, event_perform,
// event_user, event_perform_object), the instance's alarms, the game speed, and variable access by name
// on the global object or an instance. The misc family's table (game layer) registers them in order.
#pragma once
#include <cstdint>

#include "core/builtin_handler.h"

class CInstance;

// The compiled-code form of event_inherited: the parent of the current event's object performs the
// current event on self; true when an event ran.
bool Direct_EventInherited(CInstance* self, CInstance* other);

QD_BUILTIN(F_EventInherited);
QD_BUILTIN(F_EventPerform);
QD_BUILTIN(F_EventUser);
QD_BUILTIN(F_EventPerformObject);
QD_BUILTIN(F_AlarmSet);
QD_BUILTIN(F_AlarmGet);
QD_BUILTIN(F_GameSetSpeed);
QD_BUILTIN(F_GameGetSpeed);
QD_BUILTIN(F_VariableGlobalExists);
QD_BUILTIN(F_VariableGlobalGet);
QD_BUILTIN(F_VariableGlobalSet);
QD_BUILTIN(F_VariableInstanceExists);
QD_BUILTIN(F_VariableInstanceGet);
QD_BUILTIN(F_VariableInstanceSet);
QD_BUILTIN(F_VariableInstanceGetNames);
