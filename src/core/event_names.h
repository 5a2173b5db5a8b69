// Display names of events, as error headers name the event being performed. The names of objects
// come from the interpreter's instance host.
#pragma once
#include <cstdint>

const char* Event_GetName(int type, int subtype);
// An object type's name as reports print it: "<undefined>" when the instance host knows none.
const char* Event_ObjectName(int32_t objectIndex);
const char* Event_GetKeyName(int key);
const char* Event_GetMouseName(int subtype);
const char* Event_GetOtherName(int subtype);
const char* Event_GetAsyncName(int subtype);
