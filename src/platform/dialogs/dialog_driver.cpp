#include "platform/dialogs/dialog_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "platform/os/os_log.h"
#include "platform/os/os_signals.h"
#include "platform/dialogs/message_box.h"
#include "platform/dialogs/zenity.h"

void DialogOutcome::Wipe() {
    SecureWipe(text);
    SecureWipe(second);
}

bool Dialogs_ReadTerminalLine(int fd, std::string* line) {
    line->clear();
    for (;;) {
        // Ctrl-C or SIGTERM: the reader gives up at once, and the run ends as usual. The handlers
        // restart interrupted reads, so the wait is a poll that looks at the signal between tries.
        if (OS_TerminationSignal()) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, 100);
        if (r < 0 && errno != EINTR) return false;
        if (r <= 0) continue;
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return !line->empty();  // the end of the input
        if (c == '\n') break;
        if (line->size() < 8192) line->push_back(c);
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

namespace {

const char* Safe(const char* s) { return s ? s : ""; }

void PrintDialog(const DialogText& d) {
    // Message and question texts only: a login's texts are never printed.
    if (d.kind == DialogKind::Login) return;
    OS_Log(OS_LOG_MAIN, "%s: %s\n", Safe(d.caption), Safe(d.prompt));
}

// A driver whose dialogs all run modally: a modeless dialog is run at once and its outcome kept, under a
// new handle, until it is polled.
class ModalOnlyDriver : public IDialogDriver {
public:
    int OpenModeless(const DialogText& d) override {
        DialogOutcome o;
        if (!RunModal(d, &o)) return 0;
        int h = ++m_next;
        m_done[h] = o;
        o.Wipe();
        return h;
    }
    bool PollModeless(int handle, DialogOutcome* out) override {
        auto it = m_done.find(handle);
        if (it == m_done.end()) return false;
        *out = it->second;
        it->second.Wipe();
        m_done.erase(it);
        return true;
    }

private:
    int m_next = 0;
    std::map<int, DialogOutcome> m_done;
};

class HeadlessDriver : public ModalOnlyDriver {
public:
    bool RunModal(const DialogText& d, DialogOutcome* out) override {
        out->Wipe();
        // A one-letter text is built, not assigned from a literal: GCC 12 at -O2 reports a false overlap
        // (-Wrestrict) for that assignment.
        switch (d.kind) {
            case DialogKind::Message: PrintDialog(d); out->ok = true; out->text = "OK"; return true;
            case DialogKind::Question: PrintDialog(d); out->ok = true; out->text = std::string(1, '1'); return true;
            default: return false;  // nobody can type an answer
        }
    }
    bool ChooseFile(std::string*) override { return false; }
};

// Arguments of the zenity dialog for one request. Default texts of a login are not passed: they
// would show in the process list.
std::vector<std::string> ZenityArgs(const DialogText& d) {
    std::vector<std::string> a;
    std::string title = std::string("--title=") + Safe(d.caption);
    switch (d.kind) {
        case DialogKind::Input:
            a = {"--entry", title, std::string("--text=") + Safe(d.prompt), std::string("--entry-text=") + Safe(d.text)};
            break;
        case DialogKind::Question:
            a = {"--question", title, std::string("--text=") + Safe(d.prompt), "--ok-label=Yes", "--cancel-label=No",
                 "--no-markup"};
            break;
        case DialogKind::Message:
            a = {"--info", title, std::string("--text=") + Safe(d.prompt), "--no-markup"};
            break;
        case DialogKind::Login:
            a = {"--forms", "--title=Login", "--text=Login", "--add-entry=Username", "--add-password=Password",
                 "--separator=\x1f"};
            break;
    }
    return a;
}

void ZenityOutcome(const DialogText& d, ZenityJob& job, DialogOutcome* out) {
    out->Wipe();
    out->ok = job.exitCode == 0;
    std::string& s = job.output;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (out->ok) {
        switch (d.kind) {
            case DialogKind::Input: out->text = s; break;
            case DialogKind::Question: out->text = std::string(1, '1'); break;
            case DialogKind::Message: out->text = "OK"; break;
            case DialogKind::Login: {
                size_t sep = s.find('\x1f');
                out->text = s.substr(0, sep);
                if (sep != std::string::npos) out->second = s.substr(sep + 1);
                break;
            }
        }
    }
    SecureWipe(job.output);
}

class ZenityDriver : public IDialogDriver {
public:
    bool RunModal(const DialogText& d, DialogOutcome* out) override {
        ZenityJob job;
        if (!Zenity_Start(ZenityArgs(d), &job)) return false;
        Zenity_Wait(&job, nullptr);
        if (job.exitCode != 0 && job.exitCode != 1) {  // zenity itself failed: no answer was given
            SecureWipe(job.output);
            return false;
        }
        ZenityOutcome(d, job, out);
        return true;
    }
    int OpenModeless(const DialogText& d) override {
        Open o;
        o.text = d;
        if (!Zenity_Start(ZenityArgs(d), &o.job)) return 0;
        int h = ++m_next;
        m_open[h] = o;
        return h;
    }
    bool PollModeless(int handle, DialogOutcome* out) override {
        auto it = m_open.find(handle);
        if (it == m_open.end()) return false;
        if (!Zenity_Poll(&it->second.job)) return false;
        if (it->second.job.exitCode != 0 && it->second.job.exitCode != 1) {
            out->Wipe();  // a failed dialog answers as cancelled
            SecureWipe(it->second.job.output);
        } else {
            ZenityOutcome(it->second.text, it->second.job, out);
        }
        m_open.erase(it);
        return true;
    }
    bool ChooseFile(std::string* path) override {
        ZenityJob job;
        if (!Zenity_Start({"--file-selection", "--title=Open"}, &job)) return false;
        Zenity_Wait(&job, nullptr);
        if (job.exitCode != 0) return false;
        std::string s = job.output;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        if (s.empty()) return false;
        *path = s;
        return true;
    }
    ~ZenityDriver() override {
        for (auto& kv : m_open) Zenity_Discard(&kv.second.job);
    }
private:
    struct Open {
        DialogText text;
        ZenityJob job;
    };
    int m_next = 0;
    std::map<int, Open> m_open;
};

// With a display but without zenity: SDL message boxes for messages and questions, the terminal for
// text input when there is one.
class DesktopDriver : public ModalOnlyDriver {
public:
    bool RunModal(const DialogText& d, DialogOutcome* out) override {
        out->Wipe();
        if (d.kind == DialogKind::Message || d.kind == DialogKind::Question) {
            const MessageBoxButton ok[] = {{1, "OK", true}};
            const MessageBoxButton yesNo[] = {{1, "Yes", true}, {0, "No", false}};
            bool message = d.kind == DialogKind::Message;
            int hit = MessageBox_Show(Safe(d.caption), Safe(d.prompt), message ? ok : yesNo, message ? 1 : 2,
                                      MESSAGEBOX_INFO);
            if (hit == MESSAGEBOX_CANNOT_OPEN) return false;
            out->ok = hit == 1;  // closing the box without a button is No
            out->text = out->ok ? (message ? "OK" : "1") : "";
            return true;
        }
        if (!isatty(STDIN_FILENO)) return false;
        if (d.kind == DialogKind::Input) {
            printf("%s\n%s [%s]: ", Safe(d.caption), Safe(d.prompt), Safe(d.text));
            fflush(stdout);
            std::string line;
            if (!Dialogs_ReadTerminalLine(STDIN_FILENO, &line)) return false;
            out->ok = true;
            out->text = line.empty() ? std::string(Safe(d.text)) : line;
            SecureWipe(line);
            return true;
        }
        return false;  // a password is not read from a terminal that may echo it
    }
    bool ChooseFile(std::string*) override { return false; }
};

bool HasDisplay() {
    const char* x = getenv("DISPLAY");
    const char* w = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

IDialogDriver* PlatformDialogs_Headless() {
    static HeadlessDriver d;
    return &d;
}

IDialogDriver* PlatformDialogs_Zenity() {
    static ZenityDriver d;
    return &d;
}

IDialogDriver* PlatformDialogs_Default(bool headless) {
    if (headless || MessageBox_TestAnswers() || !HasDisplay()) return PlatformDialogs_Headless();
    if (Zenity_Available()) return PlatformDialogs_Zenity();
    static DesktopDriver d;
    return &d;
}
