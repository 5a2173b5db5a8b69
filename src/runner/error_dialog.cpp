// The "Code Error" dialog: Abort, Ignore (only when the error allows going on), Copy and Clear.
#include "core/fresh_state.h"
#include "runner/error_dialog.h"
#include "core/error_report.h"
#include "core/timing.h"
#include "platform/dialogs/message_box.h"
#include "runner/message_pump.h"
#include <cstdio>

namespace {
ErrorForm g_ErrorForm;
}  // namespace

const ErrorForm& ErrorForm_Current() { return g_ErrorForm; }

void ErrorForm_ResetState() { State_MakeFresh(&g_ErrorForm); }

namespace {
constexpr int64_t kSettleWaitUs = 100000;
}  // namespace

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
    for (int i = 0; i < 2; ++i) {
        Timing_SleepFor(kSettleWaitUs);
        Timing_Pump();
    }

    const int defaultAnswer = g_ErrorForm.canContinue ? 0 : 1;
    for (;;) {
        MessageBoxButton buttons[4];
        int n = 0;
        buttons[n++] = {ERRORFORM_ABORT, "Abort", true};
        if (g_ErrorForm.canContinue) buttons[n++] = {ERRORFORM_IGNORE, "Ignore", false};
        buttons[n++] = {ERRORFORM_COPY, "Copy", false};
        buttons[n++] = {ERRORFORM_CLEAR, "Clear", false};
        const char* shown = g_ErrorForm.text ? g_ErrorForm.text : " ";
        const int pressed = MessageBox_Show("Code Error", shown, buttons, n, MESSAGEBOX_ERROR);
        switch (pressed) {
        case MESSAGEBOX_CANNOT_OPEN: return defaultAnswer;  // the text has gone to the console
        case ERRORFORM_ABORT: return 1;
        case ERRORFORM_IGNORE:
            if (g_ErrorForm.canContinue) return 0;
            break;
        case ERRORFORM_COPY:
            if (g_ErrorForm.text) Clipboard_SetText(g_ErrorForm.text);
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
