// The "Code Error" dialog.
#pragma once
#include <string>

#include "core/event_names.h"

// Formats the text for the dialog and shows it (or hands it to a connected debugger).
// Returns true when the user chose Abort.
bool ErrorDialog_Show(const char* text, bool canContinue);

// Dialog text: a rule of 43 "_" then the text with CR LF line ends; "\n\n" and "\r\n" end one line;
// a tab becomes 7 spaces.
std::string ErrorDialog_FormatText(const char* text);

// The dialog's data and buttons.
enum ErrorFormButton { ERRORFORM_ABORT = 3, ERRORFORM_IGNORE = 4, ERRORFORM_COPY = 1063, ERRORFORM_CLEAR = 1064 };
struct ErrorForm {
    const char* text = nullptr;  // owned by the caller; null after Clear
    bool canContinue = false;
};
// The dialog's data as it stands (what ErrorDialog_Show put there, or what Clear left).
const ErrorForm& ErrorForm_Current();
void ErrorForm_ResetState();
// Runs the dialog on the current form: 1 Abort, 0 Ignore. Copy and Clear keep it open. Without a display
// (or when the box cannot open) it takes the default answer: Ignore when allowed, else Abort.
// Before the box the window's messages are pumped twice, 100 ms apart.
int ErrorForm_ShowDialog();
