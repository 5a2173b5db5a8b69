// A person at the game's message boxes, for tests that run the game: each message is kept and answered at
// once with OK, after OnMessage has heard of it. Other dialogs are never opened.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs/dialog_driver.h"

class AnsweringDialogs : public IDialogDriver {
public:
    bool RunModal(const DialogText& d, DialogOutcome* out) override {
        out->Wipe();
        messages.push_back(d.prompt ? d.prompt : "");
        OnMessage(messages.back());
        out->ok = true;
        out->text = "OK";
        return true;
    }
    int OpenModeless(const DialogText&) override { return 0; }
    bool PollModeless(int, DialogOutcome*) override { return false; }
    bool ChooseFile(std::string*) override { return false; }

    std::vector<std::string> messages;  // in the order shown

protected:
    virtual void OnMessage(const std::string&) {}
};
