// The open and save file dialogs of the script library, shown through zenity. Filters come as
// "description|patterns|description|patterns..." with patterns separated by ';'. A path of any length
// is returned whole, in UTF-8.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The description and pattern pairs of a filter (an odd trailing description gets no patterns).
std::vector<std::pair<std::string, std::string>> FileDialog_FilterPairs(const char* filter);
// The save dialog's default extension: the first pattern entry's text after its first '.'.
std::string FileDialog_SaveDefaultExtension(const char* filter);

// False when cancelled or when no dialog can be shown (no zenity, no display). directory and title
// may be null.
bool Dialog_GetOpenFileName(const char* filter, const char* name, const char* directory, const char* title,
                            std::string* path);
bool Dialog_GetSaveFileName(const char* filter, const char* name, const char* directory, const char* title,
                            std::string* path);
