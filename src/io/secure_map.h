// Secure ds_map files and buffers: an 80-character header bound to this machine's identifier, then the
// Base64 text of the map's JSON text and its zero byte. This is obfuscation, not protection: the content
// is only Base64 and the header only ties the data to the machine. Neither the header nor the machine's
// identifier is ever logged. (It lives in io, beside the SHA-1 it needs and the buffers it writes.)
#pragma once
#include <span>
#include <string>

#include "core/builtin_handler.h"
#include "core/function_registry.h"

// This machine's 80 lower-case hexadecimal characters.
std::string SecureMap_MachineHeader();
// True when the first 80 characters of `text` are this machine's header.
bool SecureMap_CheckHeader(const char* text);

QD_BUILTIN(F_ds_map_secure_save);
QD_BUILTIN(F_ds_map_secure_load);
QD_BUILTIN(F_ds_map_secure_save_buffer);
QD_BUILTIN(F_ds_map_secure_load_buffer);

// The four rows, in family order, for the data-structure family's registration.
std::span<const BuiltinRow> SecureMap_Rows();
