// Display names of events, as error headers name the event being performed. The names of objects
// come through the error hooks (ErrorHooks::objectName).
#pragma once

const char* Event_GetName(int type, int subtype);
const char* Event_GetKeyName(int key);
const char* Event_GetMouseName(int subtype);
const char* Event_GetOtherName(int subtype);
const char* Event_GetAsyncName(int subtype);
