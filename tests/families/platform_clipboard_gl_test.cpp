// The clipboard rows of the misc family on the real desktop clipboard (SDL under a display): a
// non-ASCII text round trip, an empty text emptying it, and the DPI answer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "core/function_registry.h"
#include "families/misc_register.h"
#include "platform/window/platform_window.h"
#include "support/builtin_calls.h"
#include "support/lsan_window.h"

namespace {
using testsupport::CallByName;

class PlatformClipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
        // The video start-up's desktop-bus connection keeps a block whose stack cannot be unwound.
        QD_LSAN_DISABLE();
        const bool up = PlatformWindow_Init(false);
        QD_LSAN_ENABLE();
        ASSERT_TRUE(up) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        QD_LSAN_DISABLE();
        PlatformWindow_Shutdown();
        QD_LSAN_ENABLE();
    }
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
        Function_FreeAll();
        MiscFunctions_Register();
    }
    void TearDown() override { Function_FreeAll(); }
};

TEST_F(PlatformClipboard, NonAsciiRoundTripAndEmptying) {
    const char* text = "Grüße, ✓ 日本";
    RValue arg;
    RValue_InitString(&arg, text);
    QD_LSAN_DISABLE();  // the clipboard's desktop-bus traffic, as above
    RValue r = CallByName("clipboard_set_text", {arg});
    RValue_ReleaseToUndefined(&arg);
    EXPECT_EQ(CallByName("clipboard_has_text", {}).val, 1);
    RValue got = CallByName("clipboard_get_text", {});
    ASSERT_NE(RValue_GetText(&got), nullptr);
    EXPECT_STREQ(RValue_GetText(&got), text);
    RValue_ReleaseToUndefined(&got);

    RValue empty;
    RValue_InitString(&empty, "");
    r = CallByName("clipboard_set_text", {empty});
    RValue_ReleaseToUndefined(&empty);
    EXPECT_EQ(CallByName("clipboard_has_text", {}).val, 0);

    float x = 0, y = 0;
    PlatformWindow_GetDpi(&x, &y);
    QD_LSAN_ENABLE();
    EXPECT_GT(x, 0);
    EXPECT_GT(y, 0);
}
}  // namespace
