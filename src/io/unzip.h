// Archive extraction into the save area (zip_unzip): every entry whose name is a plain relative path is
// written under "<destination>/<name>", making missing folders. Entries with absolute names, ".."
// components, drive prefixes or that are symbolic links are refused with a console line; nothing is
// ever written outside the save area, and an entry whose data cannot be read whole writes nothing.
#pragma once
#include <cstdint>
#include <string>

#include "core/builtin_handler.h"

// The number of entries written (files, empty ones too, and folders made); 0 when the archive cannot
// be opened. An entry is read piece by piece and refused when its declared size is above 2 GiB or
// more than its packed bytes can give. Slot i of `slots` (slotCount slots of slotSize characters) receives
// "<destination>/<name>" of entry i when that entry is handled, "" otherwise.
int32_t Command_Unzip(const char* archivePath, const char* destination, int32_t slotCount = 0,
                      int32_t slotSize = 0, char* slots = nullptr);

// libzip is loaded at the first extraction, not linked into the program. Without it an extraction writes
// nothing and says why on the debug console ("zip_unzip needs libzip, which could not be loaded (...)").
// Whether the system library of that file name ("libzip.so.4") opens and has every function used, with the
// reason in `why` when not.
bool Unzip_LibraryUsable(const char* fileName, std::string* why);

// zip_unzip (archive, destination): the archive from the save area when it is there, else beside the game.
QD_BUILTIN(F_ZipUnzip);
