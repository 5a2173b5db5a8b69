// The older '#' line-break convention of texts.
#pragma once

// '#' becomes a line feed and "\#" a '#' unless newerMode; returns the code points written.
int Support_ConvertHashToNewline(char* text, bool newerMode);
