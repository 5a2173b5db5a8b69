// The GUI-space and application-surface built-ins called by name: the GUI size and its getters, maximise
// with and without its optional arguments, a setting changed during the GUI pass, and the application
// surface's switches.
#include <gtest/gtest.h>

#include <vector>

#include "core/function_registry.h"
#include "draw/fn_gui_display.h"
#include "draw/room_draw.h"
#include "draw/room_views.h"
#include "draw_road_test_util.h"
#include "gfx/surfaces.h"
#include "support/builtin_calls.h"
#include "support/values.h"

namespace {
using testsupport::CallByName;
using testsupport::Num;

// Calls the GUI-size and application-surface built-ins by name through the function registry and
// compares their results with the view and surface state behind them. SetUp fills an emptied
// registry with this family. The GUI settings and the application surface are shared by the whole
// test program, so both go back to their defaults before and after each test. Where a built-in
// returns nothing useful, the tests read GR_View_Gui or GR_AppSurface, or map a window point
// through GUI_WindowToGUI.
class GuiDisplayBuiltins : public drawtest::NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        Function_FreeAll();
        PlatformDisplayFunctions_Register();
        GR_View_SetGui(GUISettings{});
        GR_AppSurface_Reset();
    }
    void TearDown() override {
        GR_View_SetGui(GUISettings{});
        GR_AppSurface_Reset();
        Function_FreeAll();
        // The base class goes last, once the state set up on top of its device has been reset.
        NullDeviceTest::TearDown();
    }
    // Reads val whatever the kind of the result, so a call made only for its effect can ignore it.
    static double Call(const char* name, std::initializer_list<RValue> args = {}) {
        return CallByName(name, std::vector<RValue>(args)).val;
    }
};

TEST_F(GuiDisplayBuiltins, GuiSizeFollowsTheBackBufferUntilSetAndAfterMaximise) {
    GR_Display_SetTargetSize(64, 48);
    EXPECT_EQ(Call("display_get_gui_width"), 64);
    EXPECT_EQ(Call("display_get_gui_height"), 48);
    EXPECT_EQ(Call("display_set_gui_size", {Num(640), Num(360)}), 0);
    EXPECT_EQ(Call("display_get_gui_width"), 640);
    EXPECT_EQ(Call("display_get_gui_height"), 360);
    EXPECT_FALSE(GR_View_Gui().maximise);
    Call("display_set_gui_maximize");  // the American name shares the handler
    EXPECT_TRUE(GR_View_Gui().maximise);
    // Maximise drops the 640 x 360 set above, so the getters fall back to the 64 x 48 target.
    EXPECT_EQ(Call("display_get_gui_width"), 64);
    EXPECT_EQ(Call("display_get_gui_height"), 48);
}

TEST_F(GuiDisplayBuiltins, MaximiseTakesOnlyTheArgumentsGiven) {
    // Each row gives how many values of all are passed and the four settings expected. A scale not
    // passed is 1, an offset not passed is 2 to the power 31, which a float holds exactly.
    const struct {
        int argc;
        float xscale, yscale, xoffset, yoffset;
    } cases[] = {
        {0, 1, 1, 2147483648.0f, 2147483648.0f},
        {2, 2, 0.5f, 2147483648.0f, 2147483648.0f},  // two: both offsets stay unset
        {4, 2, 0.5f, 10, -20},
    };
    const RValue all[4] = {Num(2), Num(0.5), Num(10), Num(-20)};
    for (const auto& c : cases) {
        // A fixed size before each round means that the width of -1 checked below has to come from
        // this round's maximise call.
        Call("display_set_gui_size", {Num(100), Num(100)});
        // The pointer pair cuts the argument list: argc 0 gives an empty list, argc 2 gives {2,
        // 0.5}.
        CallByName("display_set_gui_maximise", std::vector<RValue>(all, all + c.argc));
        const GUISettings& s = GR_View_Gui();
        EXPECT_TRUE(s.maximise);
        EXPECT_EQ(s.width, -1);
        EXPECT_FLOAT_EQ(s.xscale, c.xscale) << c.argc;
        EXPECT_FLOAT_EQ(s.yscale, c.yscale) << c.argc;
        EXPECT_FLOAT_EQ(s.xoffset, c.xoffset) << c.argc;
        EXPECT_FLOAT_EQ(s.yoffset, c.yoffset) << c.argc;
    }
}

TEST_F(GuiDisplayBuiltins, ASizeSetDuringTheGuiPassAppliesAtOnce) {
    GR_Display_SetTargetSize(64, 48);
    DrawRoom_SetGUIView();
    float gx, gy;
    GUI_WindowToGUI(32, 24, &gx, &gy);
    EXPECT_NEAR(gx, 32, 1e-3);
    // Outside the pass the setting waits for the next GUI pass.
    Call("display_set_gui_size", {Num(32), Num(24)});
    GUI_WindowToGUI(32, 24, &gx, &gy);
    EXPECT_NEAR(gx, 32, 1e-3);
    // The call that follows is the same as the one above, so only this flag can explain the new
    // mapping. A 32 x 24 GUI over 64 x 48 halves the point: 32 * 32 / 64 = 16 and 24 * 24 / 48 =
    // 12.
    GUI_SetInPass(true);
    Call("display_set_gui_size", {Num(32), Num(24)});
    GUI_WindowToGUI(32, 24, &gx, &gy);
    EXPECT_NEAR(gx, 16, 1e-3);
    EXPECT_NEAR(gy, 12, 1e-3);
}

TEST_F(GuiDisplayBuiltins, ApplicationSurfaceSwitches) {
    GR_AppSurface_SetSize(320, 200);
    EXPECT_EQ(Call("application_surface_is_enabled"), 1);
    Call("application_surface_enable", {Num(0.5)});  // not above one half: off, the size kept
    EXPECT_EQ(Call("application_surface_is_enabled"), 0);
    EXPECT_EQ(GR_AppSurface().savedWidth, 320);
    EXPECT_EQ(GR_AppSurface().savedHeight, 200);
    // With the surface off, the size becomes 1 x 1, so a second save by the next call would show
    // up as a savedWidth of 1.
    GR_AppSurface_SetSize(1, 1);
    Call("application_surface_enable", {Num(0)});  // already off: the kept size stays
    EXPECT_EQ(GR_AppSurface().savedWidth, 320);
    // Cutting 0.6 to an integer would give 0 and leave the surface off.
    Call("application_surface_enable", {Num(0.6)});
    EXPECT_EQ(Call("application_surface_is_enabled"), 1);
    Call("application_surface_draw_enable", {Num(0)});
    EXPECT_FALSE(GR_AppSurface().autoDraw);
    Call("application_surface_draw_enable", {Num(1)});
    EXPECT_TRUE(GR_AppSurface().autoDraw);
}

TEST_F(GuiDisplayBuiltins, TheApplicationSurfaceGroupCarriesTheFamilyFlag) {
    for (const char* name : {"application_surface_draw_enable", "application_surface_enable",
                             "application_surface_is_enabled", "display_set_gui_size"}) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        // 9 is neither expected answer, so a lookup that left flag untouched would fail.
        uint8_t flag = 9;
        Function_Get(id, nullptr, nullptr, nullptr, &flag);
        // The first letter picks the expected value: application_surface names carry 1, and the
        // display name, there for contrast, carries 0.
        EXPECT_EQ(flag, name[0] == 'a' ? 1 : 0) << name;
    }
}
}  // namespace
