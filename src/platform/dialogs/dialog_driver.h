// Showing the runner's message, question, text-input and login dialogs, and the Open dialog for a
// game file. Which driver runs is chosen by the environment: zenity when it is on PATH and a display
// exists, SDL message boxes for messages and questions, the console when a person sits at a terminal;
// under -headless, in tests and without a display nothing waits for a person.
#pragma once
#include <string>

enum class DialogKind { Input = 0, Question = 1, Message = 2, Login = 3 };

struct DialogText {
    DialogKind kind = DialogKind::Message;
    const char* caption = "";
    const char* prompt = "";
    const char* text = "";    // default answer, or the user name of a login
    const char* second = "";  // the password of a login
};

struct DialogOutcome {
    bool ok = false;     // OK / Yes
    std::string text;    // the answer, or the user name of a login
    std::string second;  // the password of a login
    void Wipe();         // overwrites both texts
};

class IDialogDriver {
public:
    virtual ~IDialogDriver() = default;
    // Shows the dialog and returns when it closed; false when it could not be shown.
    virtual bool RunModal(const DialogText& d, DialogOutcome* out) = 0;
    // Opens the dialog beside the game; returns a handle above 0, or 0 when it could not open.
    virtual int OpenModeless(const DialogText& d) = 0;
    // True once the dialog of that handle has closed; the outcome is then filled and the handle ends.
    virtual bool PollModeless(int handle, DialogOutcome* out) = 0;
    // Asks for an existing file; false when cancelled or unavailable.
    virtual bool ChooseFile(std::string* path) = 0;
};

// Headless: messages print and answer OK, questions print and answer their default (Yes); text
// input, logins and file choices are cancelled.
IDialogDriver* PlatformDialogs_Headless();
// zenity for everything (messages and questions too).
IDialogDriver* PlatformDialogs_Zenity();
// The driver for this process: headless under -headless, without a display, or for a test that asks
// for answering dialogs by name (QD_TEST_ANSWER_DIALOGS, see MessageBox_TestAnswers).
IDialogDriver* PlatformDialogs_Default(bool headless);

// Reads one line typed at a terminal (or any descriptor), without its line end; false at the end of
// the input or once Ctrl-C or SIGTERM asked the process to end.
bool Dialogs_ReadTerminalLine(int fd, std::string* line);
