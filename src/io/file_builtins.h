// The script's files by handle: up to 31 text files, up to 31 binary files and the older single file,
// each a whole-file BufferedFile (so everything written reaches the disk at the close, in one piece).
// Every name goes through the save-area and bundle resolvers: reads find the save area first, then the
// bundle; writes go to the save area only. Handles are 1-31, the lowest free entry first.
#pragma once
#include "core/builtin_handler.h"

// Every table emptied without writing anything (a new run, a test).
void File_ResetState();
// The end of a run: binary files still open are written back and closed; text files are left alone.
void File_ReleaseAll();

QD_BUILTIN(F_FileTextOpenRead);
QD_BUILTIN(F_FileTextOpenWrite);
QD_BUILTIN(F_FileTextOpenAppend);
QD_BUILTIN(F_FileTextOpenFromString);
QD_BUILTIN(F_FileTextClose);
QD_BUILTIN(F_FileTextReadString);
QD_BUILTIN(F_FileTextReadReal);
QD_BUILTIN(F_FileTextReadln);
QD_BUILTIN(F_FileTextEof);
QD_BUILTIN(F_FileTextEoln);
QD_BUILTIN(F_FileTextWriteString);
QD_BUILTIN(F_FileTextWriteReal);
QD_BUILTIN(F_FileTextWriteln);
QD_BUILTIN(F_FileBinOpen);
QD_BUILTIN(F_FileBinRewrite);
QD_BUILTIN(F_FileBinClose);
QD_BUILTIN(F_FileBinPosition);
QD_BUILTIN(F_FileBinSize);
QD_BUILTIN(F_FileBinSeek);
QD_BUILTIN(F_FileBinReadByte);
QD_BUILTIN(F_FileBinWriteByte);
QD_BUILTIN(F_FileOpenRead);
QD_BUILTIN(F_FileOpenWrite);
QD_BUILTIN(F_FileOpenAppend);
QD_BUILTIN(F_FileClose);
QD_BUILTIN(F_FileReadString);
QD_BUILTIN(F_FileReadReal);
QD_BUILTIN(F_FileReadln);
QD_BUILTIN(F_FileEof);
QD_BUILTIN(F_FileWriteString);
QD_BUILTIN(F_FileWriteReal);
QD_BUILTIN(F_FileWriteln);
