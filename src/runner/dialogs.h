// Message, question, text-input and login dialogs: modal ones answer at once, asynchronous ones
// queue a request whose answer arrives later as an asynchronous Dialog event with a result map.
#pragma once
#include <cstddef>
#include <cstdint>

#include "runner/async_queue.h"

class IDialogDriver;

constexpr int kDialogEventSubtype = 63;
constexpr size_t kInputQueryBufferSize = 8194;

struct InputQueryState {
    const char* caption = nullptr;
    const char* prompt = nullptr;
    char value[kInputQueryBufferSize] = {};
    char second[kInputQueryBufferSize] = {};  // the password of a login
    int asyncMode = 0;                        // 3 while the shown dialog answers a queued request
    int requestId = -1;
};
const InputQueryState& InputQuery_State();

// Where a result routine writes its entries: the Dialog event's map, which the layer that owns the data
// structures makes (see the result routine given to the asynchronous calls).
class IDialogResultMap {
public:
    virtual ~IDialogResultMap() = default;
    virtual void AddNumber(const char* key, double value) = 0;
    virtual void AddString(const char* key, const char* value) = 0;
};

// A dialog's request: a record of the asynchronous request queue (its id is the queue's), completed when
// the dialog closes and dispatched by the queue's pass as the Dialog event with its result map.
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    explicit DIALOG_REQ_CONTEXT(AsyncProcessFn result);
    ~DIALOG_REQ_CONTEXT() override;
    DIALOG_REQ_CONTEXT* nextDialog = nullptr;
    char* caption = nullptr;
    char* prompt = nullptr;
    char* defaultText = nullptr;
    char* secondDefault = nullptr;  // password default of a login
    int kind = 0;                   // 0 text input, 1 question, 2 message, 3 login
    // The answer, set when the dialog closed (under the queue's mutex).
    int status = 0;
    char* text = nullptr;  // QD_ALLOC'd; a login's is "name\0password"
    size_t textCapacity = 0;
    size_t textLength = 0;  // a login's name length
};

// The driver that shows the dialogs (the platform's by default).
void InputQuery_SetDriver(IDialogDriver* driver);
IDialogDriver* InputQuery_Driver();

// Modal.
bool InputQuery_GetString(const char* caption, const char* prompt, const char* def, char** result);
bool InputQuery_ShowQuestion(const char* caption, const char* text);
char* Runner_ChooseGameFile();  // the caller frees it with QD_FREE; null when cancelled

// Asynchronous: each returns the request id at once. `result` is the queue's process routine of the
// request: it makes the event's map, fills it through InputQuery_Result and gives that subtype.
int InputQuery_GetStringAsync(AsyncProcessFn result, const char* caption, const char* prompt, const char* def);
int InputQuery_ShowQuestionAsync(AsyncProcessFn result, const char* caption, const char* text);
int InputQuery_ShowMessageAsync(AsyncProcessFn result, const char* caption, const char* text);
int InputQuery_GetLoginAsync(AsyncProcessFn result, const char* user, const char* password);
void InputQuery_ShowNext();
void InputQuery_PostResult(int id, int status, char* text);
void InputQuery_PostLogin(int id, size_t nameLength, char* text);
// Checks whether the open asynchronous dialog has closed (run by the message pump).
void InputQuery_Poll();

// Result routines: build the map, take the request off the dialog queue, show the next; return 63.
int InputQuery_InputResult(DIALOG_REQ_CONTEXT* req, IDialogResultMap* map);
int InputQuery_QuestionResult(DIALOG_REQ_CONTEXT* req, IDialogResultMap* map);
int InputQuery_MessageResult(DIALOG_REQ_CONTEXT* req, IDialogResultMap* map);
int InputQuery_LoginResult(DIALOG_REQ_CONTEXT* req, IDialogResultMap* map);
// The routine of the request's kind.
int InputQuery_Result(DIALOG_REQ_CONTEXT* req, IDialogResultMap* map);

// Dialog requests in the queue (not yet answered or not yet dispatched).
int InputQuery_PendingCount();
// Drops every request and open dialog (end of a run).
void InputQuery_Reset();
// Back to the state of a new process: no request, no open dialog (the driver stays; ids are the
// queue's, unique for the life of the process).
void Dialogs_ResetState();
