// json_encode and json_decode: a ds_map to JSON text and JSON text to a new ds_map (lib/json_value.h).
#pragma once
#include "core/builtin_handler.h"

QD_BUILTIN(F_JsonEncode);
QD_BUILTIN(F_JsonDecode);
