// Finished asynchronous dialogs reach the Dialog event as maps: a login's password is wiped when its
// map is destroyed, and nothing of a result map is written to any console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory_manager.h"
#include "input/dialog_events.h"
#include "lib/ds_map.h"
#include "runner/dialogs.h"
#include "support/console_capture.h"
#include "support/values.h"

namespace {
struct Seen {
    int subtype = 0;
    std::string user, password;
    RefString* passwordHolder = nullptr;  // kept alive past the map to look at its bytes
} g_seen;

std::string Text(CDS_Map* m, const char* key) {
    DsMapEntry* e = m->Find(testsupport::Str(key));
    return e ? testsupport::TextOf(e->value) : "<none>";
}

TEST(DialogEvents, LoginPasswordIsWipedWhenItsMapGoesAndNothingIsLogged) {
    testsupport::ConsoleCapture all(testsupport::ConsoleCapture::kAll);
    auto dispatch = [](int subtype, int map) {
        CDS_Map* m = DsMap_Lookup(map);
        g_seen.subtype = subtype;
        g_seen.user = Text(m, "username");
        g_seen.password = Text(m, "password");
        DsMapEntry* e = m->Find(testsupport::Str("password"));
        g_seen.passwordHolder = e->value.pRefString;
        g_seen.passwordHolder->Retain();
    };
    const int id = InputQuery_GetLoginAsync("user", "");
    const char answer[] = "ann#s3cret";  // the name, '#', the password
    char* text = static_cast<char*>(QD_ALLOC(sizeof answer, false));
    memcpy(text, answer, sizeof answer);
    InputQuery_PostLogin(id, 3, text);
    EXPECT_EQ(DialogEvents_Process(dispatch), 1);
    EXPECT_EQ(g_seen.subtype, kDialogEventSubtype);
    EXPECT_EQ(g_seen.user, "ann");
    EXPECT_EQ(g_seen.password, "s3cret");
    ASSERT_NE(g_seen.passwordHolder, nullptr);
    const std::string zeros(6, '\0');
    EXPECT_EQ(std::string(g_seen.passwordHolder->text, 6), zeros);
    RefString_Release(g_seen.passwordHolder);
    EXPECT_EQ(all.Text().find("s3cret"), std::string::npos);
    InputQuery_Reset();
}
}  // namespace
