// Finished asynchronous dialogs reach the Dialog event through the request queue as maps of the data
// structures: a login's password is wiped when its map goes, and nothing of a result map is written to
// any console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "engine/async_phase.h"
#include "lib/ds_map.h"
#include "runner/async_queue.h"
#include "io/async_events.h"
#include "runner/dialogs.h"
#include "support/console_capture.h"
#include "support/values.h"

namespace {
struct Seen {
    int subtype = 0;
    double id = -1;
    std::string user, password;
    RefString* passwordHolder = nullptr;  // kept alive past the map to look at its bytes
} g_seen;

std::string Text(CDS_Map* m, const char* key) {
    DsMapEntry* e = m->Find(testsupport::Str(key));
    return e ? testsupport::TextOf(e->value) : "<none>";
}

TEST(AsyncPhaseDialogs, ALoginReachesItsEventAsAMapWhosePasswordIsWipedWhenItGoes) {
    testsupport::ConsoleCapture all(testsupport::ConsoleCapture::kAll);
    AsyncDispatchHost host = AsyncPhase_Host();
    host.perform = [](int32_t subtype, int32_t map) {
        CDS_Map* m = DsMap_Lookup(map);
        ASSERT_NE(m, nullptr);
        g_seen.subtype = subtype;
        DsMapEntry* id = m->Find(testsupport::Str("id"));
        g_seen.id = id ? id->value.val : -1;
        g_seen.user = Text(m, "username");
        g_seen.password = Text(m, "password");
        DsMapEntry* e = m->Find(testsupport::Str("password"));
        ASSERT_NE(e, nullptr);
        g_seen.passwordHolder = e->value.pRefString;
        g_seen.passwordHolder->Retain();
    };
    const int id = InputQuery_GetLoginAsync(Async_DialogResult, "user", "");
    const char answer[] = "ann#s3cret";  // the name, '#', the password
    char* text = static_cast<char*>(QD_ALLOC(sizeof answer, false));
    memcpy(text, answer, sizeof answer);
    InputQuery_PostLogin(id, 3, text);
    EXPECT_EQ(AsyncQueue_Dispatch(host), 1);
    EXPECT_EQ(g_seen.subtype, kDialogEventSubtype);
    EXPECT_EQ(g_seen.id, id);
    EXPECT_EQ(g_seen.user, "ann");
    EXPECT_EQ(g_seen.password, "s3cret");
    ASSERT_NE(g_seen.passwordHolder, nullptr);
    const std::string zeros(6, '\0');
    EXPECT_EQ(std::string(g_seen.passwordHolder->text, 6), zeros);
    RefString_Release(g_seen.passwordHolder);
    EXPECT_EQ(all.Text().find("s3cret"), std::string::npos);
    EXPECT_EQ(InputQuery_PendingCount(), 0);
    InputQuery_Reset();
}
}  // namespace
