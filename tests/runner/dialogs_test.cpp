/*
 * Tests the dialogs a game can open, both modal ones and asynchronous ones whose answers arrive
 * later as events. An asynchronous request becomes a record in the async queue and the driver
 * shows one such dialog at a time. Once it is answered, ProcessAsync runs a dispatch pass:
 * TestResult turns the record into a map, Perform copies that map into the sink, and the next
 * dialog opens. The queue, the dialog state and the driver pointer are global, so the order of
 * answering and dispatching matters throughout. The last tests run the headless driver and the
 * zenity driver, the latter against a small shell script.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "platform/dialogs/dialog_driver.h"
#include "runner/async_queue.h"
#include "runner/dialogs.h"
#include "support/console_capture.h"

namespace {

// A dialog driver run by the test: modal answers come from a script; modeless dialogs stay open
// until the test closes them.
class ScriptedDriver : public IDialogDriver {
public:
    // False makes both ways of opening fail, as when no dialog can be shown.
    bool canOpen = true;
    // Used from the front, one for each modal dialog. A test must add an answer before the call,
    // because RunModal takes the first entry without checking that there is one.
    std::deque<DialogOutcome> modalAnswers;
    // One dialog as it was shown. Handle 0 marks a modal dialog; modeless ones have a positive
    // handle and wait with open set until their answer is collected.
    struct Shown { int handle; DialogKind kind; std::string caption, prompt, text, second; bool open; DialogOutcome answer; bool answered; };
    std::vector<Shown> shown;

    bool RunModal(const DialogText& d, DialogOutcome* out) override {
        if (!canOpen) return false;
        Record(d, 0);
        *out = modalAnswers.front();
        modalAnswers.pop_front();
        return true;
    }
    int OpenModeless(const DialogText& d) override {
        if (!canOpen) return 0;
        // Modal dialogs are recorded in the same list, so handles may skip numbers, but they stay
        // unique and are never 0, the value that reports failure.
        int h = int(shown.size()) + 1;
        Record(d, h);
        return h;
    }
    bool PollModeless(int handle, DialogOutcome* out) override {
        for (Shown& s : shown)
            if (s.handle == handle && s.open && s.answered) {
                // Closing the dialog here makes its answer available once; a second poll with this
                // handle returns false.
                s.open = false;
                *out = s.answer;
                return true;
            }
        return false;
    }
    bool ChooseFile(std::string*) override { return false; }
    // Answers the open modeless dialog.
    void Answer(bool ok, const std::string& text = "", const std::string& second = "") {
        for (Shown& s : shown)
            if (s.handle > 0 && s.open && !s.answered) {
                s.answer.ok = ok;
                s.answer.text = text;
                s.answer.second = second;
                s.answered = true;
                // Storing the answer changes nothing by itself. The poll lets the dialog code
                // fetch it from PollModeless and post the result to the queue.
                InputQuery_Poll();
                return;
            }
        // An answer without a waiting dialog points to a wrong order in the test, so it fails
        // instead of passing unnoticed.
        ADD_FAILURE() << "no dialog open";
    }
    int OpenCount() const {
        int n = 0;
        for (const Shown& s : shown) n += s.handle > 0 && s.open;
        return n;
    }
private:
    void Record(const DialogText& d, int h) {
        // A modal dialog is over by the time it returns, so it is recorded as closed and Answer()
        // and OpenCount() pass over it.
        shown.push_back(Shown{h, d.kind, d.caption, d.prompt, d.text, d.second, h > 0, {}, false});
    }
};

// A dispatched event: its subtype and the entries of its map, kept apart by type so that a test
// can count them.
struct Event {
    int subtype;
    std::map<std::string, std::string> strings;
    std::map<std::string, double> numbers;
};

// The queue's pass with a host whose maps are the test's events.
struct MapSink {
    std::vector<Event> events;
};
// The host's functions are plain function pointers with no room for a context argument, so the
// receiving sink is reached through this global, set before each pass.
MapSink* g_sink = nullptr;
// Maps by id between their making in TestResult and their removal in Destroy.
std::map<int32_t, Event> g_maps;
int32_t g_nextMap = 0;
void NoLock() {}
// Copies the event out of the map, because the map is destroyed later while the test still wants
// to read it.
void Perform(int32_t subtype, int32_t map) {
    Event e = g_maps[map];
    e.subtype = subtype;
    g_sink->events.push_back(e);
}
bool Destroy(int32_t map) { return g_maps.erase(map) > 0; }
int32_t NoProgress(HTTP_REQ_CONTEXT*) { return -1; }
// The requests' result routine: the entries become the test's event map.
class EventMap : public IDialogResultMap {
public:
    Event event;
    void AddNumber(const char* key, double value) override { event.numbers[key] = value; }
    // A null value is stored as empty text, since a std::string cannot be built from null.
    void AddString(const char* key, const char* value) override { event.strings[key] = value ? value : ""; }
};
// Called for a finished dialog record; the cast relies on this routine being given to dialog
// requests alone. InputQuery_Result fills the entries and returns the event's subtype, and the new
// map's id goes back through outMap.
int32_t TestResult(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap) {
    EventMap m;
    const int subtype = InputQuery_Result(static_cast<DIALOG_REQ_CONTEXT*>(record), &m);
    g_maps[g_nextMap] = m.event;
    *outMap = g_nextMap++;
    return subtype;
}
const AsyncDispatchHost kHost = {NoLock, NoLock, Perform, Destroy, NoProgress};

// One dispatch pass of the queue; the number of records it dispatched.
int ProcessAsync(MapSink* sink) {
    g_sink = sink;
    return AsyncQueue_Dispatch(kHost);
}

// Keeps everything the consoles print.
using testsupport::CaptureConsole;

class DialogsTest : public ::testing::Test {
protected:
    ScriptedDriver driver;
    MapSink sink;
    CaptureConsole console;
    tagIConsole *oldMain, *oldDebug, *oldQuiet;
    void SetUp() override {
        InputQuery_Reset();
        InputQuery_SetDriver(&driver);
        oldMain = MainConsole(); oldDebug = DebugConsole(); oldQuiet = QuietConsole();
        Console_SetMain(&console);
        Console_SetDebug(&console);
        Console_SetQuiet(&console);
    }
    void TearDown() override {
        // The driver is a member of this fixture, so open requests are dropped and the pointer is
        // cleared before it is destroyed.
        InputQuery_Reset();
        InputQuery_SetDriver(nullptr);
        Console_SetMain(oldMain); Console_SetDebug(oldDebug); Console_SetQuiet(oldQuiet);
    }
};

TEST_F(DialogsTest, AsyncMessagesOpenOneAfterAnotherInOrder) {
    int a = InputQuery_ShowMessageAsync(TestResult, "Cap", "first");
    int b = InputQuery_ShowMessageAsync(TestResult, "Cap", "second");
    EXPECT_NE(a, b);
    // Both requests exist, but one dialog is shown: the second waits in line.
    ASSERT_EQ(driver.shown.size(), 1u);
    EXPECT_EQ(driver.shown[0].prompt, "first");
    driver.Answer(true);
    // The second opens only after the first's Dialog event has been dispatched.
    EXPECT_EQ(driver.shown.size(), 1u);
    EXPECT_EQ(ProcessAsync(&sink), 1);
    ASSERT_EQ(driver.shown.size(), 2u);
    EXPECT_EQ(driver.shown[1].prompt, "second");
    driver.Answer(true);
    ProcessAsync(&sink);
    ASSERT_EQ(sink.events.size(), 2u);
    // Subtype 63 is the Dialog event.
    EXPECT_EQ(sink.events[0].subtype, 63);
    EXPECT_EQ(sink.events[0].numbers["id"], a);
    EXPECT_EQ(sink.events[0].numbers["status"], 1);
    EXPECT_EQ(sink.events[1].numbers["id"], b);
    EXPECT_EQ(sink.events[0].strings.size(), 0u);  // a message's map holds id and status only
    EXPECT_EQ(InputQuery_PendingCount(), 0);
}

TEST_F(DialogsTest, InputAndQuestionResultMaps) {
    struct Case { int kind; bool ok; std::string answer; std::string result; double value; double status; };
    const Case cases[] = {
        {0, false, "ignored", "", 0, 0},   // Cancel: empty result, value 0, status 0
        {0, true, "12abc", "12abc", 12, 1},
        {0, true, "hello", "hello", 0, 1},
        {1, true, "", "1", 1, 1},
        {1, false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        // The sink outlives the loop pass, so the old events go first and index 0 is always the
        // current case.
        sink.events.clear();
        // Kind 0 asks for text, any other kind asks a question. The value is the number at the
        // start of the text, so 12abc gives 12 and hello gives 0; a confirmed question answers
        // with the text 1.
        int id = c.kind == 0 ? InputQuery_GetStringAsync(TestResult, "Cap", "Name?", "def") : InputQuery_ShowQuestionAsync(TestResult, "Cap", "Sure?");
        if (c.kind == 0) { EXPECT_EQ(driver.shown.back().text, "def"); }
        driver.Answer(c.ok, c.answer);
        ProcessAsync(&sink);
        ASSERT_EQ(sink.events.size(), 1u);
        Event& e = sink.events[0];
        EXPECT_EQ(e.numbers["id"], id);
        EXPECT_EQ(e.strings["result"], c.result) << c.answer;
        EXPECT_EQ(e.numbers["value"], c.value) << c.answer;
        EXPECT_EQ(e.numbers["status"], c.status) << c.answer;
    }
}

TEST_F(DialogsTest, LoginResultKeysAndStatus) {
    InputQuery_GetLoginAsync(TestResult, "alice", "defaultpw");
    EXPECT_EQ(driver.shown[0].text, "alice");
    EXPECT_EQ(driver.shown[0].second, "defaultpw");
    driver.Answer(true, "bob", "hunter2");
    // Queued while the first login is still undispatched. It opens during the pass below, which
    // must therefore come before its Answer().
    InputQuery_GetLoginAsync(TestResult, "", "");
    ProcessAsync(&sink);
    driver.Answer(true, "", "whatever");
    InputQuery_GetLoginAsync(TestResult, "", "");
    ProcessAsync(&sink);
    driver.Answer(false);
    ProcessAsync(&sink);
    ASSERT_EQ(sink.events.size(), 3u);
    EXPECT_EQ(sink.events[0].strings["username"], "bob");
    EXPECT_EQ(sink.events[0].strings["password"], "hunter2");
    EXPECT_EQ(sink.events[0].numbers["status"], 4);  // user name length + 1
    EXPECT_EQ(sink.events[1].numbers["status"], 0);  // an empty user name counts as no login
    EXPECT_EQ(sink.events[2].numbers["status"], 0);
    EXPECT_EQ(sink.events[2].strings["username"], "");
    EXPECT_EQ(sink.events[2].strings["password"], "");
    // Username, password and status are read above and make three of the four entries, so no
    // separate "result" and "value" pair can have been added.
    for (auto& e : sink.events) EXPECT_EQ(e.strings.size() + e.numbers.size(), 4u);
}

TEST_F(DialogsTest, LoginPasswordIsWipedAfterPostingAndNeverLogged) {
    InputQuery_GetLoginAsync(TestResult, "bob", "oldsecret");
    driver.Answer(true, "bob", "s3cr3t-pw");
    // Posted: the dialog buffers hold nothing of it any more.
    const InputQueryState& st = InputQuery_State();
    // Looks at the full length of both buffers and not just up to the first zero, since the rest
    // of a longer password could remain behind a terminator.
    for (size_t i = 0; i < kInputQueryBufferSize; ++i) {
        ASSERT_EQ(st.value[i], 0) << i;
        ASSERT_EQ(st.second[i], 0) << i;
    }
    ProcessAsync(&sink);
    // The wipe concerns the dialog's buffers: the queued record still carries the password to the
    // event.
    EXPECT_EQ(sink.events[0].strings["password"], "s3cr3t-pw");
    // The fixture sends all three consoles to this one capture, so a line printed to any of them
    // would be found.
    EXPECT_EQ(console.text.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(console.text.find("oldsecret"), std::string::npos);
}

TEST_F(DialogsTest, DialogThatCannotOpenIsCancelled) {
    driver.canOpen = false;
    // Six bytes: five characters and the terminating zero. A failed call must neither free nor
    // overwrite the caller's earlier text.
    char* result = static_cast<char*>(QD_ALLOC(6, false));
    memcpy(result, "keep!", 6);
    EXPECT_FALSE(InputQuery_GetString("Cap", "Name?", "default", &result));
    EXPECT_STREQ(result, "keep!");
    QD_FREE(result);
    // A question nobody could see counts as No, so a destructive action is not confirmed by
    // accident.
    EXPECT_FALSE(InputQuery_ShowQuestion("Cap", "Delete everything?"));

    int id = InputQuery_GetStringAsync(TestResult, "Cap", "Name?", "default");
    InputQuery_ShowMessageAsync(TestResult, "Cap", "queued behind");
    // The failed dialog still completes as a cancelled request with its own event. That lets the
    // one queued behind it have its turn, which fails the same way and is dispatched by the second
    // pass.
    ProcessAsync(&sink);
    ProcessAsync(&sink);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].numbers["id"], id);
    EXPECT_EQ(sink.events[0].numbers["status"], 0);
    EXPECT_EQ(sink.events[0].strings["result"], "");
    EXPECT_EQ(sink.events[1].numbers["status"], 0);
}

TEST_F(DialogsTest, ModalDialogLeavesPendingAsyncRequestAlone) {
    int id = InputQuery_GetStringAsync(TestResult, "Cap", "async?", "");
    ASSERT_EQ(driver.OpenCount(), 1);
    DialogOutcome modal;
    modal.ok = true;
    modal.text = "modal answer";
    driver.modalAnswers.push_back(modal);
    // On success the call stores a newly allocated text here, which the caller has to release with
    // QD_FREE.
    char* result = nullptr;
    EXPECT_TRUE(InputQuery_GetString("Cap", "modal?", "", &result));
    EXPECT_STREQ(result, "modal answer");
    QD_FREE(result);
    DialogOutcome yes;
    yes.ok = true;
    driver.modalAnswers.push_back(yes);
    EXPECT_TRUE(InputQuery_ShowQuestion("Cap", "modal question"));
    // Neither modal answer completed the waiting request.
    EXPECT_EQ(ProcessAsync(&sink), 0);
    // The waiting dialog was open all along and can still be answered after two modal ones.
    driver.Answer(true, "async answer");
    ProcessAsync(&sink);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].numbers["id"], id);
    EXPECT_EQ(sink.events[0].strings["result"], "async answer");
}

TEST_F(DialogsTest, DialogsAreRecordsOfTheQueueWithItsIds) {
    // A record of another owner made between two dialogs takes the id between theirs.
    const int first = InputQuery_ShowMessageAsync(TestResult, "Cap", "first");
    // Making a record takes the next id from the counter shared with the dialogs and puts the
    // record into the queue.
    auto* other = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, true);
    const int between = other->requestId;
    const int second = InputQuery_GetStringAsync(TestResult, "Cap", "second?", "");
    EXPECT_EQ(between, first + 1);
    EXPECT_EQ(second, between + 1);
    ASSERT_NE(AsyncQueue_FindById(first), nullptr);
    ASSERT_NE(AsyncQueue_FindById(second), nullptr);

    // The answered dialog is dispatched with its event; the next one opens.
    driver.Answer(true);
    // One and not two: the other owner's record is unfinished, so the pass leaves it in the queue.
    EXPECT_EQ(ProcessAsync(&sink), 1);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].numbers["id"], first);
    sink.events.clear();
    ASSERT_EQ(driver.shown.size(), 2u);
    EXPECT_EQ(driver.shown[1].prompt, "second?");
    EXPECT_EQ(AsyncQueue_FindById(first), nullptr);

    // The end of a run clears the queue: the waiting dialog goes with it and none stays open.
    EXPECT_TRUE(AsyncQueue_Remove(other));
    delete other;
    AsyncQueue_Clear();
    EXPECT_EQ(InputQuery_PendingCount(), 0);
    EXPECT_EQ(AsyncQueue_FindById(second), nullptr);
    EXPECT_EQ(ProcessAsync(&sink), 0);
    // A later answer of the dropped dialog is let go.
    InputQuery_PostResult(second, 1, static_cast<char*>(QD_ALLOC(1, true)));
    EXPECT_EQ(ProcessAsync(&sink), 0);
    // And the next dialog opens at once: nothing stands before it.
    InputQuery_ShowMessageAsync(TestResult, "Cap", "after");
    EXPECT_EQ(driver.shown.back().prompt, "after");
}

TEST_F(DialogsTest, LongAnswerIsCutAtACharacterBoundary) {
    std::string longText;
    for (int i = 0; i < 5000; ++i) longText += "\xC3\xA9";  // 10,000 bytes
    int id = InputQuery_GetStringAsync(TestResult, "Cap", "?", "");
    driver.Answer(true, longText);
    ProcessAsync(&sink);
    const std::string& r = sink.events[0].strings["result"];
    EXPECT_EQ(sink.events[0].numbers["id"], id);
    // Each character takes two bytes, so 8192 bytes are 4096 whole characters out of 5000 and none
    // is split.
    EXPECT_EQ(r.size(), 8192u);
    EXPECT_EQ(r, longText.substr(0, 8192));
}

// With nobody to ask, messages and questions are accepted, while text input, login and file choice
// report that no dialog was shown. A caller then falls back to its cancel result.
TEST(HeadlessDialogsTest, DefaultAnswersWithoutAPerson) {
    IDialogDriver* d = PlatformDialogs_Default(true);
    DialogText t;
    DialogOutcome o;
    t.kind = DialogKind::Message;
    EXPECT_TRUE(d->RunModal(t, &o));
    EXPECT_TRUE(o.ok);
    t.kind = DialogKind::Question;
    EXPECT_TRUE(d->RunModal(t, &o));
    EXPECT_TRUE(o.ok);  // the question's default button
    t.kind = DialogKind::Input;
    EXPECT_FALSE(d->RunModal(t, &o));
    t.kind = DialogKind::Login;
    EXPECT_EQ(d->OpenModeless(t), 0);
    std::string path;
    EXPECT_FALSE(d->ChooseFile(&path));
    // Under tests the default driver is the headless one whatever the display.
    EXPECT_EQ(PlatformDialogs_Default(false), d);
}

// A stand-in zenity on PATH: records its arguments one per line and answers from a file.
class ZenityTest : public ::testing::Test {
protected:
    std::string dir, oldPath, oldDisplay;
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // six X characters.
        char tmpl[] = "/tmp/qd_zenity_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::ofstream s(dir + "/zenity");
        // The script writes its arguments to "args", prints the contents of "answer" and exits
        // with the number in "code", so a test controls both output and exit status through files.
        s << "#!/bin/sh\n"
             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << dir << "/args\"\n"
             "cat \"" << dir << "/answer\"\n"
             "exit $(cat \"" << dir << "/code\")\n";
        s.close();
        chmod((dir + "/zenity").c_str(), 0755);
        oldPath = getenv("PATH") ? getenv("PATH") : "";
        oldDisplay = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        // The test's folder goes in front, so this script is found before an installed zenity,
        // while the old entries still lead to sh and cat.
        setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
        // Gives the driver a display name even on a machine that has none; the script never
        // connects to it.
        setenv("DISPLAY", ":99", 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        // An empty saved value means that the variable was not set or was empty, and it is then
        // removed.
        if (oldDisplay.empty()) unsetenv("DISPLAY"); else setenv("DISPLAY", oldDisplay.c_str(), 1);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Has to run before the dialog opens, since the script reads both files when it starts. Each
    // stream is a temporary and closes at the end of its statement, so the text is on disk by
    // then.
    void Script(const std::string& answer, int code) {
        std::ofstream(dir + "/answer") << answer;
        std::ofstream(dir + "/code") << code;
    }
    std::vector<std::string> Args() {
        std::ifstream f(dir + "/args");
        std::vector<std::string> v;
        for (std::string l; std::getline(f, l);) v.push_back(l);
        return v;
    }
};

TEST_F(ZenityTest, TextInputRunsWithAnArgumentVector) {
    IDialogDriver* z = PlatformDialogs_Zenity();
    Script("typed text\n", 0);
    DialogText t;
    t.kind = DialogKind::Input;
    // A shell would run both substitutions and create the files pwned and pwned2. Passed as one
    // element of an argument vector, the text arrives unchanged and neither file appears.
    t.caption = "$(touch pwned); `touch pwned2`";
    t.prompt = "Name 'quoted' \"x\"";
    t.text = "def";
    DialogOutcome o;
    ASSERT_TRUE(z->RunModal(t, &o));
    EXPECT_TRUE(o.ok);
    // The line break that ends zenity's output is not part of the answer.
    EXPECT_EQ(o.text, "typed text");
    std::vector<std::string> args = Args();
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "--entry");
    EXPECT_EQ(args[1], "--title=$(touch pwned); `touch pwned2`");
    EXPECT_EQ(args[2], "--text=Name 'quoted' \"x\"");
    EXPECT_EQ(args[3], "--entry-text=def");
    struct stat st;
    EXPECT_NE(stat("pwned", &st), 0);
    EXPECT_NE(stat("pwned2", &st), 0);

    // Exit code 1 means the dialog was shown and cancelled: the call succeeds with ok false. Code
    // 5 makes the call itself fail, which is the difference between a refusal and no dialog.
    Script("", 1);  // Cancel
    ASSERT_TRUE(z->RunModal(t, &o));
    EXPECT_FALSE(o.ok);
    Script("", 5);  // zenity failed: the dialog did not show
    EXPECT_FALSE(z->RunModal(t, &o));
}

TEST_F(ZenityTest, ModelessLoginDoesNotPutThePasswordOnTheCommandLine) {
    IDialogDriver* z = PlatformDialogs_Zenity();
    // User name and password are separated by the byte 0x1F. The hex escape ends at the p because
    // that is no hex digit; a password starting with a digit or a to f would be read into the
    // escape.
    Script("bob\x1fpw123\n", 0);
    DialogText t;
    t.kind = DialogKind::Login;
    t.text = "bob";
    t.second = "defaultpw";
    int h = z->OpenModeless(t);
    ASSERT_GT(h, 0);
    DialogOutcome o;
    // The dialog runs as its own process, so its answer is polled every 10 ms, for 500 rounds or
    // about 5 seconds at most.
    for (int i = 0; i < 500 && !z->PollModeless(h, &o); ++i) usleep(10000);
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.text, "bob");
    EXPECT_EQ(o.second, "pw123");
    // Other processes can read a command line, so the default password must not appear in any
    // argument.
    for (const std::string& a : Args()) EXPECT_EQ(a.find("defaultpw"), std::string::npos);
}

}  // namespace
