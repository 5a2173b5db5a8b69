// The script built-ins over DLL_Define, DLL_Call and DLL_Free: external_define with its checks and
// messages, the numbered forms, external_call and external_free. external_call is defined beside the
// definitions' table (dll_calls.cpp), which its call reads directly.
#pragma once
#include "core/builtin_handler.h"

QD_BUILTIN(F_ExternalDefine);
QD_BUILTIN(F_ExternalDefine0);
QD_BUILTIN(F_ExternalDefine1);
QD_BUILTIN(F_ExternalDefine2);
QD_BUILTIN(F_ExternalDefine3);
QD_BUILTIN(F_ExternalDefine4);
QD_BUILTIN(F_ExternalDefine5);
QD_BUILTIN(F_ExternalDefine6);
QD_BUILTIN(F_ExternalDefine7);
QD_BUILTIN(F_ExternalDefine8);
QD_BUILTIN(F_ExternalCall);
QD_BUILTIN(F_ExternalCall0);
QD_BUILTIN(F_ExternalCall1);
QD_BUILTIN(F_ExternalCall2);
QD_BUILTIN(F_ExternalCall3);
QD_BUILTIN(F_ExternalCall4);
QD_BUILTIN(F_ExternalCall5);
QD_BUILTIN(F_ExternalCall6);
QD_BUILTIN(F_ExternalCall7);
QD_BUILTIN(F_ExternalCall8);
QD_BUILTIN(F_ExternalFree);
