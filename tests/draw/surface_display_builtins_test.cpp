// The surface, display, window and camera built-ins called by name on the null device: checks, messages
// and results, pixels read back from cleared surfaces, PNG files written into the save area, and the
// settings the display and window built-ins record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "core/function_registry.h"
#include "core/ref_array.h"
#include "core/timing.h"
#include "core/variable_registry.h"
#include "draw/draw_hooks.h"
#include "draw/draw_test_util.h"
#include "draw/fn_camera.h"
#include "draw/fn_graphic.h"
#include "gfx/cameras.h"
#include "gfx/png_io.h"
#include "gfx/surfaces.h"
#include "platform/window/platform_window.h"
#include "runner/gen8_header.h"
#include "runner/window.h"
#include "support/builtin_calls.h"
#include "support/values.h"

namespace {
using testsupport::CallByName;
using testsupport::Num;
using testsupport::Str;

// Reads val without checking kind, so it suits only results that hold a real. Pointer, string and
// array results are read through their own fields in the tests below.
double R(const RValue& v) { return v.val; }

// Each test calls built-ins by name, so the fixture fills the function registry first and empties
// it afterwards. Surfaces, the application surface record and cameras are global state too, and
// are cleared so that ids and pending requests do not carry over from one test to the next.
class SurfaceBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration starts from an empty table, so a name is found below only if one of the two
        // register calls adds it.
        Function_FreeAll();
        GraphicFunctions_Register();
        CameraFunctions_Register();
        GR_Camera_Clear();
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the surfaces are freed
        // while the graphics member still exists.
        GR_Surface_FreeAll();
        GR_AppSurface_Reset();
        GR_Camera_Clear();
        Function_FreeAll();
    }
    drawtest::NullGraphics graphics;
    // Collects reported errors and lets the failing call return, so a test can check both the
    // message and the result. Last() keeps its text until Clear(), so tests clear it before
    // expecting a new message or none.
    testsupport::ErrorsReturn errors;
};

TEST_F(SurfaceBuiltins, DrawnSurfaceReadsBackItsColour) {
    const double id = R(CallByName("surface_create", {Num(8), Num(8)}));
    ASSERT_GE(id, 0);
    EXPECT_EQ(R(CallByName("surface_set_target", {Num(id)})), 1);
    // The clear reaches the surface only because it is the current target. The target is reset
    // before the pixels are read.
    CallByName("draw_clear_alpha", {Num(0x336699), Num(0.5)});
    EXPECT_EQ(R(CallByName("surface_reset_target", {})), 1);
    EXPECT_EQ(R(CallByName("surface_getpixel", {Num(id), Num(2), Num(3)})), double(0x336699));
    EXPECT_EQ(R(CallByName("surface_getpixel_ext", {Num(id), Num(2), Num(3)})), double(0x7F336699u));  // alpha 0.5 is byte 127
    // Outside the surface and for a missing one: 0 (the latter after its report).
    EXPECT_EQ(R(CallByName("surface_getpixel", {Num(id), Num(-1), Num(0)})), 0);
    EXPECT_EQ(R(CallByName("surface_getpixel", {Num(99), Num(0), Num(0)})), 0);
    EXPECT_EQ(errors.Last(), "Trying to use non-existing surface.");
}

TEST_F(SurfaceBuiltins, CreateAndResizeChecks) {
    const double id = R(CallByName("surface_create", {Num(4), Num(4)}));
    // The widths just outside the accepted range: 0 is below it and 8193 is one past the largest,
    // 8192, which the call after the loop accepts.
    for (double w : {0.0, 8193.0}) {
        // Cleared on each pass, so the message from width 0 cannot satisfy the check for width
        // 8193.
        errors.Clear();
        const RValue r = CallByName("surface_resize", {Num(id), Num(w), Num(10)});
        EXPECT_EQ(errors.Last(), "Invalid surface dimensions") << w;
        EXPECT_EQ(R(r), 0);
    }
    EXPECT_EQ(R(CallByName("surface_resize", {Num(id), Num(8192), Num(1)})), 1);
    EXPECT_EQ(R(CallByName("surface_get_width", {Num(id)})), 8192);
    errors.Clear();
    CallByName("surface_resize", {Num(55), Num(4), Num(4)});
    EXPECT_EQ(errors.Last(), "Surface does not exist");
    // Before the first frame there is no application surface yet: the request waits for it.
    errors.Clear();
    EXPECT_EQ(R(CallByName("surface_resize", {Num(kNoAppSurface), Num(960), Num(540)})), 1);
    EXPECT_EQ(errors.Last(), "");
    EXPECT_TRUE(GR_AppSurface().resizePending);
    EXPECT_EQ(GR_AppSurface().requestedWidth, 960);
    // Drops the waiting 960 x 540 request, so the pending flag checked further down can come only
    // from the second resize.
    GR_AppSurface_ClearResize();
    // The application surface's resize waits for the room drawer.
    const int32_t app = GR_Surface_Create(64, 48, -1);
    GR_Surface_SetAppSurface(app);
    // The result 1 means the request was recorded, not that the size changed: the width still
    // reads 64 while requestedWidth is 32.
    EXPECT_EQ(R(CallByName("surface_resize", {Num(app), Num(32), Num(16)})), 1);
    EXPECT_EQ(R(CallByName("surface_get_width", {Num(app)})), 64);
    EXPECT_TRUE(GR_AppSurface().resizePending);
    EXPECT_EQ(GR_AppSurface().requestedWidth, 32);
    // surface_free leaves the application surface alone.
    CallByName("surface_free", {Num(app)});
    EXPECT_EQ(R(CallByName("surface_exists", {Num(app)})), 1);
    errors.Clear();
    EXPECT_EQ(R(CallByName("surface_create_ext", {Num(1), Num(2), Num(3)})), -1);
    EXPECT_EQ(errors.Last(), "surface_create_ext() not supported");
    // A size of 0 is fatal, and nothing is created after it.
    const int before = GR_Surface_Exists(app + 1) ? 1 : 0;
    EXPECT_EQ(R(CallByName("surface_create", {Num(0), Num(10)})), -1);
    EXPECT_EQ(errors.Last(), "Can't create a surface with either a width or height of 0");
    // Compared with the state before the call rather than with 0, so the check holds whether or
    // not the id after app was already in use.
    EXPECT_EQ(GR_Surface_Exists(app + 1) ? 1 : 0, before);
}

TEST_F(SurfaceBuiltins, DepthFlagAndTexture) {
    EXPECT_EQ(R(CallByName("surface_get_depth_disable", {})), 0);
    // The flag belongs to no particular surface: it is set and read without an id. It is put back
    // to 0 before the surface below is created.
    CallByName("surface_depth_disable", {Num(1)});
    EXPECT_EQ(R(CallByName("surface_get_depth_disable", {})), 1);
    CallByName("surface_depth_disable", {Num(0)});
    const double id = R(CallByName("surface_create", {Num(4), Num(4)}));
    const RValue t = CallByName("surface_get_texture", {Num(id)});
    // The texture comes back as a pointer value, not a real, so R() would not do here. The pointer
    // carries the texture number itself, which is why it is cast to intptr_t, and a missing
    // surface gives -1.
    EXPECT_EQ(t.kind & KIND_MASK, VALUE_PTR);
    EXPECT_EQ(intptr_t(t.ptr), GR_Surface_GetTexture(int32_t(id)));
    EXPECT_EQ(intptr_t(CallByName("surface_get_texture", {Num(77)}).ptr), -1);
}

TEST_F(SurfaceBuiltins, SavesWriteThroughTheSaveArea) {
    drawtest::Folders folders;
    const double id = R(CallByName("surface_create", {Num(6), Num(5)}));
    CallByName("surface_save", {Num(id), Str("shots/whole.png")});
    // The part starts two pixels left of the surface, yet the file keeps the full 4 x 3 that was
    // asked for; it is not cut down to the 2 x 3 that overlaps.
    CallByName("surface_save_part", {Num(id), Str("part.png"), Num(-2), Num(0), Num(4), Num(3)});
    // From the save folder this path leads up into folders.root, where the last check makes sure
    // that no file appeared.
    CallByName("surface_save", {Num(id), Str("../escape.png")});
    // Reads the whole file but takes only its dimensions. They start at -1, so values left
    // untouched cannot match an expected size.
    auto size = [&](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        int w = -1, h = -1;
        PNG_GetSize(bytes.data(), bytes.size(), &w, &h, false);
        return std::pair<int, int>(w, h);
    };
    EXPECT_EQ(size(folders.save / "shots/whole.png"), std::make_pair(6, 5));
    EXPECT_EQ(size(folders.save / "part.png"), std::make_pair(4, 3));
    EXPECT_FALSE(std::filesystem::exists(folders.root / "escape.png"));
}

TEST_F(SurfaceBuiltins, DisplaySettings) {
    // The getter does not echo the setter: 0 and 2 both read back as 1, and 1 reads back as 0.
    CallByName("display_set_timing_method", {Num(0)});
    EXPECT_EQ(R(CallByName("display_get_timing_method", {})), 1);
    CallByName("display_set_timing_method", {Num(2)});
    EXPECT_EQ(R(CallByName("display_get_timing_method", {})), 1);
    CallByName("display_set_timing_method", {Num(1)});
    EXPECT_EQ(R(CallByName("display_get_timing_method", {})), 0);
    // The margin is global, so the old value is kept and put back after the check.
    const int32_t margin = Timing_GetSleepMargin();
    CallByName("display_set_sleep_margin", {Num(-1)});
    // The stored -1 is read back as an unsigned 32-bit number: 2^32 - 1 = 4294967295.
    EXPECT_EQ(R(CallByName("display_get_sleep_margin", {})), 4294967295.0);
    Timing_SetSleepMargin(margin);
    // display_reset passes the low byte of the integer and arms the reset for the next frame.
    GR_Display_SetSampleCounts(4 | 2);
    GR_Display_SetResetCountdown(0);
    // 4.7 is cut to 4, which is in the supported mask 4 | 2, so the level becomes 4. The countdown
    // was set to 0 just before, so the 1 seen below comes from this call.
    CallByName("display_reset", {Num(4.7), Num(1)});
    EXPECT_EQ(GR_Display().antiAliasLevel, 4);
    EXPECT_TRUE(GR_Display().verticalSync);
    EXPECT_EQ(GR_Display_ResetCountdown(), 1);
    // 256 + 8 is 0x108, whose low byte is 8. That bit is not in the mask 4 | 2, so the level falls
    // to 0.
    CallByName("display_reset", {Num(256 + 8), Num(0)});
    EXPECT_EQ(GR_Display().antiAliasLevel, 0);  // 8 samples not supported
    GR_Display_SetResetCountdown(0);
    EXPECT_EQ(R(CallByName("display_get_orientation", {})), 0);
    // A mode change the system refuses still resets the display, which frees every surface.
    const double id = R(CallByName("surface_create", {Num(4), Num(4)}));
    EXPECT_EQ(R(CallByName("display_set_size", {Num(0), Num(0)})), 0);
    EXPECT_EQ(R(CallByName("surface_exists", {Num(id)})), 0);
    EXPECT_EQ(R(CallByName("display_get_windows_alternate_sync", {})), 0);
}

TEST_F(SurfaceBuiltins, WindowSettings) {
    CallByName("window_set_caption", {Str("Hello")});
    EXPECT_STREQ(CallByName("window_get_caption", {}).pRefString->text, "Hello");
    // Set under one spelling and read under the other, which shows that both names reach the same
    // setting.
    CallByName("window_set_colour", {Num(0x123456)});
    EXPECT_EQ(R(CallByName("window_get_color", {})), double(0x123456));
    CallByName("window_set_showborder", {Num(1)});
    EXPECT_EQ(R(CallByName("window_get_showborder", {})), 0);
    EXPECT_EQ(R(CallByName("window_get_visible", {})), 1);
    CallByName("window_set_cursor", {Num(5)});
    EXPECT_EQ(R(CallByName("window_get_cursor", {})), 5);
    // Setting the current size does nothing; another size arms the reset.
    GR_Display_SetResetCountdown(0);
    CallByName("window_set_size", {Num(64), Num(48)});
    EXPECT_EQ(GR_Display_ResetCountdown(), 0);
    CallByName("window_set_size", {Num(100), Num(80)});
    // A new window size arms a countdown of 10 frames, where display_reset arms 1.
    EXPECT_EQ(GR_Display_ResetCountdown(), 10);
    GR_Display_SetResetCountdown(0);
    CallByName("window_set_min_width", {Num(50)});
    EXPECT_EQ(Window_Get().minWidth, 50);
    // Zeroes the limits again, since the minimum width of 50 would otherwise stay in the global
    // window state.
    Window_SetSizeLimits(0, 0, 0, 0);
    // Two displays: 8 values each, the part of the rectangle on each and the display's own rectangle.
    const std::vector<DisplayRect> two = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    PlatformWindow_SetDisplayBoundsOverride(&two);
    // The arguments are left, top, right and bottom. The displays meet at x = 1920, so the
    // rectangle splits into 1800 to 1920 on the first and 1920 to 2000 on the second, both from y
    // 100 to 200.
    const RValue rects = CallByName("window_get_visible_rects", {Num(1800), Num(100), Num(2000), Num(200)});
    // Removed before the ASSERT lines, which leave the test when they fail: an override still set
    // then would outlast the local vector it points to.
    PlatformWindow_SetDisplayBoundsOverride(nullptr);
    ASSERT_EQ(rects.kind & KIND_MASK, VALUE_ARRAY);
    const ArrayRow& row = rects.pRefArray->rows[0];
    ASSERT_EQ(row.length, 16);
    const double want[16] = {1800, 100, 1920, 200, 0, 0, 1920, 1080, 1920, 100, 2000, 200, 1920, 0, 3200, 1024};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(row.cells[i].val, want[i]) << i;
}

TEST_F(SurfaceBuiltins, CameraBuiltins) {
    // SetUp cleared the cameras, so ids start at 0 and the next camera gets 1. The direct
    // GR_Camera_Find(1) below relies on this.
    EXPECT_EQ(R(CallByName("camera_create", {})), 0);
    const double v = R(CallByName("camera_create_view", {Num(10), Num(20), Num(320), Num(240)}));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(R(CallByName("camera_get_view_width", {Num(v)})), 320);
    EXPECT_EQ(R(CallByName("camera_get_view_speed_x", {Num(v)})), -1);
    EXPECT_EQ(R(CallByName("camera_get_view_target", {Num(v)})), -1);
    // The -1 here is no sign of failure: the position does change, as the next line shows. The
    // getter for the unknown camera 42 also gives -1, so the result alone does not tell the two
    // apart.
    EXPECT_EQ(R(CallByName("camera_set_view_pos", {Num(v), Num(5), Num(6)})), -1);
    EXPECT_EQ(R(CallByName("camera_get_view_y", {Num(v)})), 6);
    EXPECT_EQ(R(CallByName("camera_get_view_x", {Num(42)})), -1);
    // Wrong counts.
    errors.Clear();
    EXPECT_EQ(R(CallByName("camera_apply", {})), -1);
    // The argument count reports are looked for in the quiet text rather than in Last(). Each
    // message names its own function, so searching the text tells them apart.
    EXPECT_EQ(errors.quiet.Text().find("camera_apply() - wrong number of arguments") != std::string::npos, true);
    EXPECT_EQ(R(CallByName("camera_create", {Num(1)})), -1);
    EXPECT_NE(errors.quiet.Text().find("camera_create() - doesn't take any arguments"), std::string::npos);
    EXPECT_EQ(R(CallByName("camera_create_view", {Num(1), Num(2), Num(3)})), -1);
    EXPECT_NE(errors.quiet.Text().find("camera_create_view() - must have at least 4 arguments"), std::string::npos);
    // Matrices: 16 values round-trip; a non-array and another length change nothing.
    const RValue m = CallByName("camera_get_view_mat", {Num(v)});
    ASSERT_EQ(m.pRefArray->rows[0].length, 16);
    RValue copy = m;
    RValue_SetReal(&copy.pRefArray->rows[0].cells[12], 77);
    CallByName("camera_set_view_mat", {Num(v), copy});
    // Entry 12 of the flat array is row 3, column 0 of the matrix, as 3 x 4 + 0 = 12.
    EXPECT_EQ(GR_Camera_Find(1)->view.m[3][0], 77.0f);
    errors.Clear();
    CallByName("camera_set_view_mat", {Num(v), Num(3)});
    EXPECT_EQ(errors.Last(), "camera_set_view_mat() - array invalid (has it been created properly?)");
    // Writing index 16 makes the array 17 long, one more than a matrix takes, so the next call
    // gets a real array of the wrong length.
    RValue_SetReal(Array_GetWritableElement(&copy, 16), 1);
    CallByName("camera_set_proj_mat", {Num(v), copy});
    EXPECT_EQ(errors.Last(), "camera_set_proj_mat() - must be 16 entries in array");
    // The active camera destroyed: none is active.
    GR_Camera_SetActive(int32_t(v));
    EXPECT_EQ(R(CallByName("camera_get_active", {})), v);
    CallByName("camera_destroy", {Num(v)});
    EXPECT_EQ(R(CallByName("camera_get_active", {})), -1);
    // Camera 0, made at the start of the test, still exists, as only v was destroyed.
    CallByName("camera_set_default", {Num(0)});
    EXPECT_EQ(R(CallByName("camera_get_default", {})), 0);
    // The view built-ins read and write the view variables at the view index.
    static double ports[8];
    // Stands in for the view variable with a getter and setter over ports, so the test can see
    // which index the built-ins pass on. Masking with 7 keeps the index within the eight slots.
    BuiltinVariable_Add(
        "view_xport", [](CInstance*, int32_t i, RValue* out) { RValue_SetReal(out, ports[i & 7]); return true; },
        [](CInstance*, int32_t i, RValue* v) { ports[i & 7] = v->val; return true; });
    CallByName("view_set_xport", {Num(3), Num(120)});
    EXPECT_EQ(ports[3], 120);
    EXPECT_EQ(R(CallByName("view_get_xport", {Num(3)})), 120);
    // TearDown empties the function registry but not the variable one, so the variable added here
    // is removed by the test itself.
    BuiltinVariable_FreeAll();
    int32_t id;
    int count = 0;
    // These names are only looked up, not called. A count of 4 means every one is registered.
    for (const char* n : {"camera_create", "view_get_camera", "view_set_surface_id", "camera_get_view_target"})
        count += Function_Find(n, &id) ? 1 : 0;
    EXPECT_EQ(count, 4);
}
}  // namespace
