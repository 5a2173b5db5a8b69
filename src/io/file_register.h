// The file family's registration: text and binary files, the older single file, the file system and
// process built-ins, INI and JSON, in their table's order (the HTTP rows join with the network work).
#pragma once

void FunctionFile_Register();
