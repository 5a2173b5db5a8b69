// The "Code Error" dialog: Abort, Ignore (only when the error allows going on), Copy and Clear.
#include "runner/error_dialog.h"
#include "core/error_report.h"
#include "platform/dialogs/message_box.h"
#include <chrono>
#include <cstdio>
#include <thread>

ErrorForm g_ErrorForm;

namespace {
int DefaultShowBox(const char* title, const char* text, const int* ids, const char* const* labels, int count) {
    MessageBoxButton buttons[8];
    if (count > 8) count = 8;
    for (int i = 0; i < count; ++i) buttons[i] = {ids[i], labels[i], ids[i] == ERRORFORM_ABORT};
    return MessageBox_Show(title, text, buttons, count, MESSAGEBOX_ERROR);
}
void DefaultSleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

ErrorFormPlatform g_ErrorFormPlatform = {DefaultShowBox, Clipboard_SetText, nullptr, DefaultSleep};

std::string ErrorDialog_FormatText(const char* text) {
    std::string out = "\r\n";
    out.append(43, '_');
    out += "\r\n";
    if (!text) return out;
    // Sized as it goes: any number of tabs fits.
    for (const char* p = text; *p;) {
        const char c = *p;
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            ++p;
            if (*p == '\r' || *p == '\n') ++p;  // a pair of line ends is one line break
        } else if (c == '\t') {
            out.append(7, ' ');
            ++p;
        } else {
            out += c;
            ++p;
        }
    }
    return out;
}

int ErrorForm_ShowDialog() {
    const ErrorFormPlatform& pf = g_ErrorFormPlatform;
    if (pf.sleepMs) pf.sleepMs(100);
    if (pf.pumpMessages) pf.pumpMessages();
    if (pf.sleepMs) pf.sleepMs(100);
    if (pf.pumpMessages) pf.pumpMessages();

    const int defaultAnswer = g_ErrorForm.canContinue ? 0 : 1;
    for (;;) {
        int ids[4];
        const char* labels[4];
        int n = 0;
        ids[n] = ERRORFORM_ABORT; labels[n++] = "Abort";
        if (g_ErrorForm.canContinue) { ids[n] = ERRORFORM_IGNORE; labels[n++] = "Ignore"; }
        ids[n] = ERRORFORM_COPY; labels[n++] = "Copy";
        ids[n] = ERRORFORM_CLEAR; labels[n++] = "Clear";
        const char* shown = g_ErrorForm.text ? g_ErrorForm.text : " ";
        const int pressed = pf.showBox ? pf.showBox("Code Error", shown, ids, labels, n) : MESSAGEBOX_CANNOT_OPEN;
        switch (pressed) {
        case MESSAGEBOX_CANNOT_OPEN: return defaultAnswer;  // the text has gone to the console
        case ERRORFORM_ABORT: return 1;
        case ERRORFORM_IGNORE:
            if (g_ErrorForm.canContinue) return 0;
            break;
        case ERRORFORM_COPY:
            if (g_ErrorForm.text && pf.setClipboard) pf.setClipboard(g_ErrorForm.text);
            break;
        case ERRORFORM_CLEAR:
            g_ErrorForm.text = nullptr;  // the caller owns it
            break;
        default:
            break;  // closed without a button: only Abort or Ignore end the dialog
        }
    }
}

bool ErrorDialog_Show(const char* text, bool canContinue) {
    std::string dialogText = ErrorDialog_FormatText(text);
    g_ErrorForm.text = dialogText.c_str();
    g_ErrorForm.canContinue = canContinue;
    const bool abort = ErrorForm_ShowDialog() == 1;
    g_ErrorForm.text = nullptr;
    return abort;
}
