// Whole files and folders by name (existence, copy, rename, delete, attributes, folders, the file
// search), the text functions on file names, and the process built-ins registered with them. Every name
// goes through the save-area and bundle resolvers: only the save area is ever changed, the bundle is read.
#pragma once
#include <string>

#include "core/builtin_handler.h"

// The search list emptied.
void FileSystem_ResetState();

// Attribute bits of a path: 1 read-only, 2 hidden, 16 folder, 32 archive (every plain file); 0 missing.
int File_GetAttributes(const char* path);
// '*' any run of characters, '?' one character; case counts.
bool File_MatchPattern(const char* pattern, const char* name);

// The file-name texts: pure text functions ('\' and '/' both separate).
std::string Filename_GetName(const char* path);
std::string Filename_GetExt(const char* path);
std::string Filename_GetDrive(const char* path);
std::string Filename_GetDir(const char* path);
std::string Filename_ChangeExt(const char* path, const char* ext);

QD_BUILTIN(F_FileExists);
QD_BUILTIN(F_FileDelete);
QD_BUILTIN(F_FileRename);
QD_BUILTIN(F_FileCopy);
QD_BUILTIN(F_FileAttributes);
QD_BUILTIN(F_DirectoryExists);
QD_BUILTIN(F_DirectoryCreate);
QD_BUILTIN(F_DirectoryDestroy);
QD_BUILTIN(F_FileFindFirst);
QD_BUILTIN(F_FileFindNext);
QD_BUILTIN(F_FileFindClose);
QD_BUILTIN(F_FilenameName);
QD_BUILTIN(F_FilenamePath);
QD_BUILTIN(F_FilenameDir);
QD_BUILTIN(F_FilenameDrive);
QD_BUILTIN(F_FilenameExt);
QD_BUILTIN(F_FilenameChangeExt);
QD_BUILTIN(F_EnvironmentGetVariable);
QD_BUILTIN(F_ExecuteProgram);
QD_BUILTIN(F_ExecuteShell);
QD_BUILTIN(F_ParameterCount);
QD_BUILTIN(F_ParameterString);
QD_BUILTIN(F_LoadCsv);
