/*
 * Shows text, question, message and login dialogs through a platform driver, either modal or
 * asynchronous. A modal call runs the driver and returns the answer itself. An asynchronous one
 * becomes a request in the dialog queue: InputQuery_ShowNext opens the oldest, InputQuery_Poll
 * collects its outcome, ApplyOutcome posts it to the request, and the result functions turn the
 * finished request into map entries and open the next. Both ways share the buffers in
 * g_dialogs.query, so a password has to be wiped from them.
 */
#include "runner/dialogs.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/mutex.h"
#include "core/timing.h"
#include "platform/dialogs/dialog_driver.h"
#include "platform/dialogs/zenity.h"
#include "runner/async_queue.h"
#include "runner/message_pump.h"

namespace {


// The asynchronous dialog that is open now, if any.
struct OpenDialog {
    int handle = 0;
    int requestId = -1;
    int kind = 0;
};

struct DialogsState {
    InputQueryState query;
    IDialogDriver* driver = nullptr;
    // Every dialog request in the asynchronous queue, newest first; the tail is shown. Changed under
    // the queue's lock.
    DIALOG_REQ_CONTEXT* queueHead = nullptr;
    OpenDialog open;
};
DialogsState g_dialogs;

// Comes from the C heap and goes back with free, whereas CopyText's blocks come from QD_ALLOC and
// go back with QD_FREE. The two must not be mixed.
char* Dup(const char* s) { return strdup(s ? s : ""); }

char* CopyText(const char* s) {
    size_t n = strlen(s);
    char* p = static_cast<char*>(QD_ALLOC(n + 1, false));
    memcpy(p, s, n + 1);
    return p;
}

// Copies into a dialog buffer, cut at a character boundary so that it always ends in a terminator.
void SetBuffer(char* buf, const char* text) {
    size_t n = text ? strlen(text) : 0;
    if (n > kInputQueryBufferSize - 1) {
        // text[n] is now the first byte that no longer fits. If it is a UTF-8 continuation byte
        // (10xxxxxx), n steps back to the character's first byte, so the whole character is left
        // out, not half of it.
        n = kInputQueryBufferSize - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    if (n) memcpy(buf, text, n);
    buf[n] = 0;
}

void WipeBuffer(char* buf) { SecureWipe(buf, kInputQueryBufferSize); }

// Reads the number the text starts with: "12abc" gives 12, while "abc" and an empty text give 0.
double TextToNumber(const char* s) {
    if (!s) return 0.0;
    char* end = nullptr;
    double v = strtod(s, &end);
    return end == s ? 0.0 : v;
}

void RemoveFromDialogQueue(DIALOG_REQ_CONTEXT* req) {
    // p points at the link rather than the request, so the head is unlinked like any other; a
    // request that is not in the list leaves it unchanged.
    for (DIALOG_REQ_CONTEXT** p = &g_dialogs.queueHead; *p; p = &(*p)->nextDialog) {
        if (*p == req) {
            *p = req->nextDialog;
            req->nextDialog = nullptr;
            return;
        }
    }
}

// New requests go in at the head, so the tail is the oldest and dialogs appear in the order they
// were asked for.
DIALOG_REQ_CONTEXT* QueueTail() {
    DIALOG_REQ_CONTEXT* t = g_dialogs.queueHead;
    while (t && t->nextDialog) t = t->nextDialog;
    return t;
}

DIALOG_REQ_CONTEXT* FindRequest(int id) {
    for (DIALOG_REQ_CONTEXT* r = g_dialogs.queueHead; r; r = r->nextDialog)
        if (r->requestId == id) return r;
    return nullptr;
}

// The request an answer is for; an answer nobody waits for any more is wiped and freed rather than leaked.
DIALOG_REQ_CONTEXT* RequestOfAnswer(int id, char* text) {
    DIALOG_REQ_CONTEXT* r = FindRequest(id);
    if (!r && text) {
        SecureWipe(text, strlen(text));
        QD_FREE(text);
    }
    return r;
}

// The answer becomes the request's, and the request is complete (under the queue's lock).
void Complete(DIALOG_REQ_CONTEXT* r, int status, char* text, size_t length) {
    if (r->text) {
        SecureWipe(r->text, r->textCapacity);
        QD_FREE(r->text);
    }
    r->text = text;
    r->textCapacity = text ? strlen(text) + 1 : 0;
    r->textLength = length;
    r->status = status;
    r->requestState = kAsyncComplete;
}

void DialogCleanup(HTTP_REQ_CONTEXT* record);

// Relies on DialogKind numbering its values as the request kinds 0 to 3 are numbered here.
DialogKind KindOf(int k) { return static_cast<DialogKind>(k); }

// What the dialog's buttons do, for a modal dialog (async false) or the open asynchronous one.
void ApplyOutcome(int kind, bool async, int requestId, DialogOutcome& out) {
    switch (kind) {
        case 0:  // text input
            if (out.ok) {
                SetBuffer(g_dialogs.query.value, out.text.c_str());
                if (async) InputQuery_PostResult(requestId, 1, CopyText(g_dialogs.query.value));
            } else {
                g_dialogs.query.value[0] = 0;
                if (async) InputQuery_PostResult(requestId, 0, CopyText(""));
            }
            break;
        case 1:  // question
            if (out.ok) {
                SetBuffer(g_dialogs.query.value, "1");
                if (async) InputQuery_PostResult(requestId, 1, CopyText("1"));
                DebugConsole()->Output("Finished dialog - IDOK\n");
            } else {
                g_dialogs.query.value[0] = 0;
                if (async) InputQuery_PostResult(requestId, 0, CopyText(""));
                DebugConsole()->Output("Finished dialog - IDCANCEL\n");
            }
            break;
        case 2:  // message
            if (out.ok) {
                SetBuffer(g_dialogs.query.value, "OK");
                if (async) InputQuery_PostResult(requestId, 1, CopyText("OK"));
            } else {
                g_dialogs.query.value[0] = 0;
                if (async) InputQuery_PostResult(requestId, 0, CopyText(""));
            }
            break;
        case 3:  // login
            WipeBuffer(g_dialogs.query.value);
            WipeBuffer(g_dialogs.query.second);
            if (out.ok) {
                // "name#password"; the name's length tells where the password starts.
                std::string joined = out.text;
                size_t nameLen = joined.size();
                joined.push_back('#');
                joined += out.second;
                SetBuffer(g_dialogs.query.value, joined.c_str());
                // With a name of more than kInputQueryBufferSize - 2 bytes the '#' no longer fits,
                // so the buffer holds the name alone and its length is what was kept.
                if (nameLen > kInputQueryBufferSize - 2) nameLen = strlen(g_dialogs.query.value);
                if (async) InputQuery_PostLogin(requestId, nameLen, CopyText(g_dialogs.query.value));
                SecureWipe(joined);
                // The password has been handed on; nothing of it stays in the dialog buffers.
                WipeBuffer(g_dialogs.query.value);
                WipeBuffer(g_dialogs.query.second);
            } else if (async) {
                InputQuery_PostResult(requestId, 0, CopyText(""));
            }
            break;
    }
    // Callers copy out.ok before they call, because out is wiped here.
    out.Wipe();
}

int Enqueue(AsyncProcessFn result, int kind, const char* caption, const char* prompt, const char* def, const char* second) {
    DIALOG_REQ_CONTEXT* req = nullptr;
    bool othersWaiting = false;
    {
        AsyncQueueLock lock;
        // Posted into the queue (and given its id) as it is made; the texts are set before anyone can
        // see it complete.
        req = new DIALOG_REQ_CONTEXT(result);
        req->kind = kind;
        req->caption = Dup(caption);
        req->prompt = Dup(prompt);
        req->defaultText = Dup(def);
        req->secondDefault = Dup(second);
        // Taken before the request is linked in. It asks for waiting requests, not for an open
        // dialog: one already answered stays at the tail until its result is delivered, and
        // calling InputQuery_ShowNext then would open it a second time.
        othersWaiting = g_dialogs.queueHead != nullptr;
        req->nextDialog = g_dialogs.queueHead;
        g_dialogs.queueHead = req;
    }
    // Read before the dialog is shown, since a dialog that fails to open completes the request at
    // once.
    const int id = req->requestId;
    // (The dialog may block while it is shown: the queue's lock is not held across it.)
    if (!othersWaiting) InputQuery_ShowNext();
    return id;
}

}  // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(AsyncProcessFn result)
    : HTTP_REQ_CONTEXT(nullptr, 0, result, DialogCleanup, nullptr, false) {}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    free(caption);
    free(prompt);
    free(defaultText);
    // For a login this is the password offered as the default, so it is wiped before it is freed.
    if (secondDefault) SecureWipe(secondDefault, strlen(secondDefault));
    free(secondDefault);
    if (text) {
        SecureWipe(text, textCapacity);
        QD_FREE(text);
        text = nullptr;
    }
}

const InputQueryState& InputQuery_State() { return g_dialogs.query; }

void InputQuery_SetDriver(IDialogDriver* driver) { g_dialogs.driver = driver; }

IDialogDriver* InputQuery_Driver() {
    // Chosen at the first use with no driver set; the headless setting is read then and not again
    // while that driver stays.
    if (!g_dialogs.driver) g_dialogs.driver = PlatformDialogs_Default(Console_Settings().headless);
    return g_dialogs.driver;
}

bool InputQuery_GetString(const char* caption, const char* prompt, const char* def, char** result) {
    g_dialogs.query.caption = caption;
    g_dialogs.query.prompt = prompt;
    g_dialogs.query.asyncMode = 0;  // a modal dialog answers only its caller
    SetBuffer(g_dialogs.query.value, def);
    DialogText d;
    d.kind = DialogKind::Input;
    d.caption = caption;
    d.prompt = prompt;
    d.text = g_dialogs.query.value;
    DialogOutcome out;
    // A dialog that could not be shown has not been answered: that is a cancel.
    if (!InputQuery_Driver()->RunModal(d, &out)) {
        g_dialogs.query.value[0] = 0;
        return false;
    }
    bool ok = out.ok;
    ApplyOutcome(0, false, -1, out);
    if (!ok) return false;
    // *result must be null or a QD_ALLOC block, since the old one is freed; after a cancel it is
    // left as it was.
    if (result) {
        if (*result) QD_FREE(*result);
        *result = CopyText(g_dialogs.query.value);
    }
    return true;
}

bool InputQuery_ShowQuestion(const char* caption, const char* text) {
    g_dialogs.query.caption = caption;
    g_dialogs.query.prompt = text;
    g_dialogs.query.asyncMode = 0;
    DialogText d;
    d.kind = DialogKind::Question;
    d.caption = caption;
    d.prompt = text;
    DialogOutcome out;
    if (!InputQuery_Driver()->RunModal(d, &out)) return false;
    bool ok = out.ok;
    ApplyOutcome(1, false, -1, out);
    return ok;
}

char* Runner_ChooseGameFile() {
    std::string path;
    if (!InputQuery_Driver()->ChooseFile(&path)) return nullptr;
    return CopyText(path.c_str());
}

int InputQuery_GetStringAsync(AsyncProcessFn result, const char* caption, const char* prompt, const char* def) {
    return Enqueue(result, 0, caption, prompt, def, "");
}
int InputQuery_ShowQuestionAsync(AsyncProcessFn result, const char* caption, const char* text) {
    return Enqueue(result, 1, caption, text, "", "");
}
int InputQuery_ShowMessageAsync(AsyncProcessFn result, const char* caption, const char* text) {
    return Enqueue(result, 2, caption, text, "", "");
}
int InputQuery_GetLoginAsync(AsyncProcessFn result, const char* user, const char* password) {
    return Enqueue(result, 3, "Login", "", user, password);
}

void InputQuery_ShowNext() {
    DIALOG_REQ_CONTEXT* req = QueueTail();
    // One dialog at a time: while one is open the rest wait, and FinishResult calls here again.
    if (!req || g_dialogs.open.handle > 0) return;
    g_dialogs.query.asyncMode = 3;
    g_dialogs.query.requestId = req->requestId;
    g_dialogs.query.caption = req->caption;
    g_dialogs.query.prompt = req->prompt;
    if (req->kind == 1) Timing_Pump();
    DialogText d;
    d.kind = KindOf(req->kind);
    d.caption = req->caption;
    d.prompt = req->prompt;
    if (req->kind == 3) {
        SetBuffer(g_dialogs.query.value, req->defaultText);
        SetBuffer(g_dialogs.query.second, req->secondDefault);
        d.text = g_dialogs.query.value;
        d.second = g_dialogs.query.second;
    } else if (req->kind == 0) {
        SetBuffer(g_dialogs.query.value, req->defaultText);
        d.text = g_dialogs.query.value;
    } else if (req->kind == 2) {
        g_dialogs.query.value[0] = 0;
    }
    int handle = InputQuery_Driver()->OpenModeless(d);
    if (req->kind == 3) WipeBuffer(g_dialogs.query.second);  // the driver has its own copy now
    // The failed request stays in the dialog queue until its result is delivered, and the next
    // dialog gets its turn there.
    if (handle <= 0) {
        // Could not open: the request is answered as cancelled rather than left waiting forever.
        InputQuery_PostResult(req->requestId, 0, CopyText(""));
        return;
    }
    g_dialogs.open.handle = handle;
    g_dialogs.open.requestId = req->requestId;
    g_dialogs.open.kind = req->kind;
}

void InputQuery_Poll() {
    if (g_dialogs.open.handle <= 0) return;
    DialogOutcome out;
    if (!InputQuery_Driver()->PollModeless(g_dialogs.open.handle, &out)) return;
    OpenDialog o = g_dialogs.open;
    g_dialogs.open = OpenDialog();
    ApplyOutcome(o.kind, true, o.requestId, out);
}

// Takes over text, which must come from QD_ALLOC. ApplyOutcome passes status 1 for a confirmed
// dialog and 0 for a cancelled one. The stored length counts the terminator.
void InputQuery_PostResult(int id, int status, char* text) {
    AsyncQueueLock lock;
    DIALOG_REQ_CONTEXT* r = RequestOfAnswer(id, text);
    if (!r) return;
    const size_t n = text ? strlen(text) : 0;
    Complete(r, status, text, n + 1);
}

void InputQuery_PostLogin(int id, size_t nameLength, char* text) {
    AsyncQueueLock lock;
    DIALOG_REQ_CONTEXT* r = RequestOfAnswer(id, text);
    if (!r) return;
    const size_t n = text ? strlen(text) : 0;
    // A null text has n 0, which forces nameLength to 0 and keeps the write below from touching
    // it.
    if (nameLength > n) nameLength = n;
    // The capacity covers the whole "name#password" before the '#' becomes the name's end.
    Complete(r, 0, text, nameLength);
    if (nameLength > 0) {
        // For "ann#pw" and a length of 3 the text becomes "ann", a terminator, then "pw", and the
        // status is 4. An empty name keeps status 0.
        text[nameLength] = 0;
        r->status = int(nameLength) + 1;
    }
}

namespace {
const char* DataText(const DIALOG_REQ_CONTEXT* r) { return r->text ? r->text : ""; }

// The request leaves the queue first; otherwise InputQuery_ShowNext would find it at the tail and
// show it again.
void FinishResult(DIALOG_REQ_CONTEXT* req) {
    RemoveFromDialogQueue(req);
    InputQuery_ShowNext();
}
}  // namespace

int InputQuery_InputResult(DIALOG_REQ_CONTEXT* req, IDialogResultMap* map) {
    const char* text = DataText(req);
    map->AddNumber("id", req->requestId);
    map->AddString("result", text);
    map->AddNumber("value", TextToNumber(text));
    map->AddNumber("status", req->status);
    FinishResult(req);
    return kDialogEventSubtype;
}

// A question's stored text is "1" or empty, so value comes out as 1 or 0.
int InputQuery_QuestionResult(DIALOG_REQ_CONTEXT* req, IDialogResultMap* map) {
    return InputQuery_InputResult(req, map);
}

int InputQuery_MessageResult(DIALOG_REQ_CONTEXT* req, IDialogResultMap* map) {
    map->AddNumber("id", req->requestId);
    map->AddNumber("status", req->status);
    FinishResult(req);
    return kDialogEventSubtype;
}

int InputQuery_LoginResult(DIALOG_REQ_CONTEXT* req, IDialogResultMap* map) {
    std::string name, password;
    if (req->text && req->textCapacity > 0) {
        size_t cap = req->textCapacity;
        size_t n = req->textLength < cap ? req->textLength : cap;
        name.assign(req->text, strnlen(req->text, n));
        // For "ann" and "pw" the capacity is 7 and z is 3, so the password starts at 4 with at
        // most 3 bytes, terminator included. When z + 1 reaches the capacity nothing follows the
        // name and the password stays empty.
        size_t z = strnlen(req->text, cap);
        if (z + 1 < cap) password.assign(req->text + z + 1, strnlen(req->text + z + 1, cap - z - 1));
    }
    map->AddNumber("id", req->requestId);
    map->AddString("username", name.c_str());
    map->AddString("password", password.c_str());
    map->AddNumber("status", req->status);
    SecureWipe(password);
    // The whole capacity is wiped, because a length taken by strlen would stop at the name's end
    // and miss the password.
    if (req->text) SecureWipe(req->text, req->textCapacity);
    FinishResult(req);
    return kDialogEventSubtype;
}

int InputQuery_Result(DIALOG_REQ_CONTEXT* req, IDialogResultMap* map) {
    switch (req->kind) {
        case 0: return InputQuery_InputResult(req, map);
        case 1: return InputQuery_QuestionResult(req, map);
        case 2: return InputQuery_MessageResult(req, map);
        default: return InputQuery_LoginResult(req, map);
    }
}

namespace {
// A request leaving the queue without its event (the end of a run): it leaves the dialog queue too, and
// an open dialog of it is forgotten.
void DialogCleanup(HTTP_REQ_CONTEXT* record) {
    // The cast holds because the DIALOG_REQ_CONTEXT constructor is what hands this function to the
    // queue.
    auto* req = static_cast<DIALOG_REQ_CONTEXT*>(record);
    RemoveFromDialogQueue(req);
    if (g_dialogs.open.requestId == req->requestId) g_dialogs.open = OpenDialog();
}
}  // namespace

int InputQuery_PendingCount() { return AsyncQueue_CountList(g_dialogs.queueHead, &DIALOG_REQ_CONTEXT::nextDialog); }

void InputQuery_Reset() {
    AsyncQueueLock lock;
    while (DIALOG_REQ_CONTEXT* r = g_dialogs.queueHead) {
        // The destructor does not unlink the request from the dialog queue, so it is taken off
        // both queues before it is deleted.
        g_dialogs.queueHead = r->nextDialog;
        AsyncQueue_Remove(r);
        delete r;
    }
    g_dialogs.open = OpenDialog();
    WipeBuffer(g_dialogs.query.value);
    WipeBuffer(g_dialogs.query.second);
    g_dialogs.query.asyncMode = 0;
    g_dialogs.query.requestId = -1;
}

void Dialogs_ResetState() {
    // Runs first so that the buffers are wiped and the requests freed before the query state is
    // replaced; the driver stays.
    InputQuery_Reset();
    g_dialogs.query = InputQueryState();
}
