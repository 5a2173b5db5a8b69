// Virtual keys: reading options.ini, hits from the pointer, the room end, the saved-game section, the
// table operations of the virtual_key_* built-ins and the drawing over the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/surfaces.h"
#include "gfx/view_mapping.h"
#include "input_test_util.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "runner/constants.h"
#include "runner/ini_file.h"

using inputtest::Step;

namespace {
class VirtualKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        inputtest::ResetInput();
        Code_Constant_Init();
    }
    void TearDown() override {
        Code_Constant_Free();
        IO_FreeVirtualKeys();
    }
    static void Load(const std::string& text) {
        IniFile ini;
        ASSERT_TRUE(ini.OpenFromString(text.c_str()));
        IO_LoadVirtualKeys(&ini);
    }
};

// The cursor moves to (x, y) and the left button goes down there, or up.
void Pointer(bool down, int x, int y) {
    IO_OnMouseMove(x, y);
    if (down) IO_OnMouseDown(1, x, y);
    else IO_OnMouseUp(1, x, y);
}

// A saved-game buffer in memory: typed values in order.
class MemoryBuffer : public IOStateBuffer {
public:
    std::vector<int32_t> values;
    size_t at = 0;
    void WriteS16(int16_t v) override { values.push_back(v); }
    void WriteS32(int32_t v) override { values.push_back(v); }
    bool ReadS16(int16_t* v) override {
        if (at >= values.size()) return false;
        *v = int16_t(values[at++]);
        return true;
    }
    bool ReadS32(int32_t* v) override {
        if (at >= values.size()) return false;
        *v = values[at++];
        return true;
    }
};

TEST_F(VirtualKeysTest, OptionsIniGivesKeysAndButtons) {
    struct Case {
        const char* entry;
        int key, button;
    } cases[] = {
        {"KEY=A", 65, 0},          {"KEY=VK_SPACE", 32, 0}, {"KEY=vk_Left", 37, 0},  {"KEY=VK_NOSUCH", 0, 0},
        {"KEY=MB_LEFT", 0, 0},     {"KEY=\" x\"", 0, 0},    {"BUTTON=MB_RIGHT", 0, 2}, {"BUTTON=mb_middle", 0, 3},
        {"BUTTON=2", 0, 0},        {"KEY=\xC3\xA9", 0xE9, 0},
    };
    std::string text = "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=" + std::to_string(std::size(cases)) + "\nTEXTURE=keys.png\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "[IO_BUTTON_" + std::to_string(i) + "]\nX=" + std::to_string(i) + "\nY=5\nW=10\nH=20\nU=1\nV=2\n" +
                cases[i].entry + "\n";
    Load(text);
    EXPECT_STREQ(IO_VirtualKeyTexture(), "keys.png");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SVirtualKey& k = IO_VirtualKeys().keys[i];
        SCOPED_TRACE(cases[i].entry);
        EXPECT_EQ(k.key, cases[i].key);
        EXPECT_EQ(k.button, cases[i].button);
        EXPECT_EQ(k.flags, kVirtualKeyInUse);
        EXPECT_EQ(k.x2, int(i) + 10);
        EXPECT_EQ(k.y2, 25);
        EXPECT_EQ(k.u, 1);
    }
    EXPECT_EQ(IO_VirtualKeys().keys[std::size(cases)].flags, 0);
}

TEST_F(VirtualKeysTest, AFullTableSkipsTheRestAndHugeCountsEndAtOnce) {
    Load("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2000000000\n[IO_BUTTON_3]\nKEY=Z\nX=-2147483647\nW=100\n");
    EXPECT_EQ(IO_FindFreeVirtualKey(), -1);
    EXPECT_EQ(IO_VirtualKeys().keys[3].key, 'Z');
    EXPECT_EQ(IO_AddVirtualKey(0, 0, 1, 1, 'A'), -1);
}

TEST_F(VirtualKeysTest, AKeyBoundToACodeIsPressedHeldAndReleased) {
    const int handle = IO_AddVirtualKey(100, 100, 50, 40, 'J');
    ASSERT_EQ(handle, 1);
    Pointer(true, 120, 110);
    Step();
    EXPECT_TRUE(IO_KeyDown('J') && IO_KeyPressed('J'));
    Step();
    EXPECT_TRUE(IO_KeyDown('J'));
    EXPECT_FALSE(IO_KeyPressed('J'));
    Pointer(false, 120, 110);
    Step();
    EXPECT_FALSE(IO_KeyDown('J'));
    EXPECT_TRUE(IO_KeyReleased('J'));
    Step();
    EXPECT_FALSE(IO_KeyReleased('J'));

    // Leaving the rectangle with the button held releases the key too. The merge moves the pointer
    // record after the main loop copied it for this step, so the move is tested one step later.
    Pointer(true, 120, 110);
    Step();
    IO_OnMouseMove(10, 10);
    Step();
    EXPECT_TRUE(IO_KeyDown('J'));
    Step();
    EXPECT_TRUE(IO_KeyReleased('J'));
    EXPECT_FALSE(IO_KeyDown('J'));
}

// Clearing the input (as gaining or losing the window's focus does) lets go of a held pointer with the
// mouse buttons: the key under it is released, not left held while the mouse says no button is.
TEST_F(VirtualKeysTest, ClearingTheInputLetsGoOfTheKeyUnderAHeldPointer) {
    IO_AddVirtualKey(100, 100, 50, 40, 'J');
    Pointer(true, 120, 110);
    Step();
    ASSERT_TRUE(IO_KeyDown('J') && IO_MouseButtonDown(1, 0));
    IO_Clear();
    Step();
    Step();
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_FALSE(IO_KeyDown('J'));
}

TEST_F(VirtualKeysTest, AButtonKeyFeedsDeviceZeroAndARealKeyStillCounts) {
    int handle = IO_AddVirtualKey(0, 0, 10, 10, 0);
    IO_SetVirtualKeyButton(handle, 2);
    IO_AddVirtualKey(0, 0, 10, 10, 'K');
    IO_OnKeyDown('K', false);  // held on the real keyboard as well
    Pointer(true, 5, 5);
    Step();
    EXPECT_TRUE(IO_MouseButtonDown(2, 0) && IO_MouseButtonPressed(2, 0));
    Pointer(false, 5, 5);
    Step();
    EXPECT_TRUE(IO_MouseButtonReleased(2, 0));
    EXPECT_TRUE(IO_KeyDown('K'));  // hits only set flags, never clear them
}

TEST_F(VirtualKeysTest, EdgesAndSlotsBeyondTheMaskNeverReact) {
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{10, 10, true}, {59, 49, true}, {60, 20, false}, {20, 50, false}, {9, 20, false}};
    IO_AddVirtualKey(10, 10, 50, 40, 'E');  // x2 = 60, y2 = 50: exclusive
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        Pointer(true, c.x, c.y);
        Step();
        EXPECT_EQ(IO_KeyDown('E'), c.inside);
        Pointer(false, c.x, c.y);
        Step();
    }
    // A key in slot 40 registers no hit, even where slot 0 would.
    for (int i = 1; i < 40; ++i) IO_AddVirtualKey(-100, -100, 1, 1, 'X');
    ASSERT_EQ(IO_AddVirtualKey(0, 0, 100, 100, 'F'), 41);
    Pointer(true, 20, 20);
    Step();
    EXPECT_TRUE(IO_KeyDown('E'));
    EXPECT_FALSE(IO_KeyDown('F'));
}

TEST_F(VirtualKeysTest, HitsAreTestedInGuiSpace) {
    // A GUI twice as large as the window: the window point (20, 20) is GUI (40, 40).
    SMatrix twice = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    GR_View_SetWindowToGui(twice);
    IO_AddVirtualKey(35, 35, 10, 10, 'G');
    Pointer(true, 20, 20);
    Step();
    EXPECT_TRUE(IO_KeyDown('G'));
}

TEST_F(VirtualKeysTest, ARoomEndClearsEveryKey) {
    Load("[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n[IO_BUTTON_0]\nKEY=A\nW=50\nH=50\n");
    IO_AddVirtualKey(0, 0, 50, 50, 'B');
    IO_ClearVirtualKeys();
    Pointer(true, 5, 5);
    Step();
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_FALSE(IO_KeyDown('B'));
    EXPECT_EQ(IO_FindFreeVirtualKey(), 0);
}

TEST_F(VirtualKeysTest, TheSavedSectionRoundTrips) {
    const int a = IO_AddVirtualKey(1, 2, 3, 4, 'A');
    IO_VirtualKeyShow(a);
    IO_AddVirtualKey(-5, 6, 7, 8, 0);
    MemoryBuffer saved;
    IO_SaveState(saved);
    ASSERT_EQ(saved.values.size(), 2u + 128u * 12u);
    EXPECT_EQ(saved.values[0], kVirtualKeySaveMark);
    EXPECT_EQ(saved.values[1], 128);
    SVirtualKey before[kVirtualKeySlots];
    std::memcpy(before, IO_VirtualKeys().keys, sizeof before);

    IO_FreeVirtualKeys();
    EXPECT_TRUE(IO_LoadState(saved));
    EXPECT_EQ(std::memcmp(before, IO_VirtualKeys().keys, sizeof before), 0);
    EXPECT_EQ(IO_VirtualKeys().keys[0].flags, kVirtualKeyInUse | kVirtualKeyVisible);
}

TEST_F(VirtualKeysTest, ADamagedSectionIsRefusedAndTheTableStays) {
    IO_AddVirtualKey(1, 2, 3, 4, 'A');
    SVirtualKey before[kVirtualKeySlots];
    std::memcpy(before, IO_VirtualKeys().keys, sizeof before);
    MemoryBuffer good;
    IO_SaveState(good);

    MemoryBuffer wrongMark = good;
    wrongMark.values[0] = 850;
    MemoryBuffer tooMany = good;  // a count above the table, with the slots to fill it
    tooMany.values[1] = 129;
    tooMany.values.insert(tooMany.values.end(), 12, 1);
    MemoryBuffer negative = good;
    negative.values[1] = -1;
    MemoryBuffer cut = good;
    cut.values.resize(2 + 12 * 5 + 3);
    for (MemoryBuffer* b : {&wrongMark, &tooMany, &negative, &cut}) {
        IO_VirtualKeyShow(1);
        IO_VirtualKeyHide(1);
        EXPECT_FALSE(IO_LoadState(*b));
        EXPECT_EQ(std::memcmp(before, IO_VirtualKeys().keys, sizeof before), 0);
        EXPECT_EQ(IO_VirtualKeys().count, kVirtualKeySlots);
    }
}

TEST_F(VirtualKeysTest, HandlesOfTheBuiltins) {
    testsupport::ErrorsReturn errors;
    const int h = IO_AddVirtualKey(0, 0, 10, 10, 'A');
    IO_VirtualKeyShow(h);
    EXPECT_EQ(IO_VirtualKeys().keys[h - 1].flags, kVirtualKeyInUse | kVirtualKeyVisible);
    IO_VirtualKeyHide(h);
    EXPECT_EQ(IO_VirtualKeys().keys[h - 1].flags, kVirtualKeyInUse);
    for (int bad : {0, -3, 129, INT32_MIN}) {
        errors.Clear();
        IO_VirtualKeyShow(bad);
        EXPECT_NE(errors.Last().find("Illegal virtual key handle"), std::string::npos) << bad;
    }
    IO_VirtualKeyDelete(h);
    EXPECT_EQ(IO_VirtualKeys().keys[h - 1].flags, 0);
    EXPECT_EQ(IO_AddVirtualKey(0, 0, 1, 1, 'A'), h);  // the slot is free again
}

struct DrawnBatch {
    int kind;
    std::vector<SVertexTCP> vertices;
};
std::vector<DrawnBatch> g_Drawn;

TEST_F(VirtualKeysTest, VisibleKeysAreDrawnOverThePicture) {
    GR_Display_ResetState();
    GR_Display_SetClientSize(200, 100);
    ASSERT_TRUE(GR_D3D_Init(nullptr, 200, 100, 0));
    GR_Batch_SetDrawObserver([](const BatchDraw& d) {
        if (d.stride != sizeof(SVertexTCP) || d.texture) return;
        const auto* v = reinterpret_cast<const SVertexTCP*>(d.vertices);
        g_Drawn.push_back(DrawnBatch{d.kind, std::vector<SVertexTCP>(v, v + d.count)});
    });
    // GUI 100 x 50 shown in the window with a letterbox of 10 pixels left and right: a 180 x 100
    // application surface kept in proportion in the 200 x 100 back buffer.
    const ViewMappingState savedMapping = GR_ViewMapping();
    GUISettings gui;
    gui.width = 100;
    gui.height = 50;
    GR_View_SetGui(gui);
    GR_View_SetAppSurface(true, true);
    GR_Surface_SetAppSurface(GR_Surface_Create(180, 100, -1));
    IO_AddVirtualKey(0, 0, 10, 10, 'A');  // hidden: not drawn
    IO_VirtualKeyShow(IO_AddVirtualKey(50, 25, 50, 25, 'B'));
    g_Drawn.clear();
    IO_DrawVirtualKeys();
    GR_Batch_SetDrawObserver(nullptr);
    GR_Surface_FreeAll();
    GR_AppSurface_Reset();
    GR_View_SetAppSurface(savedMapping.appSurfaceEnabled, savedMapping.letterbox);
    GR_D3D_Close();
    ASSERT_EQ(g_Drawn.size(), 1u);
    EXPECT_EQ(g_Drawn[0].kind, PRIM_TRIANGLELIST);
    ASSERT_EQ(g_Drawn[0].vertices.size(), 6u);
    // x: 50 / 100 * 180 + 10 = 100 and 190; y: 25 / 50 * 100 = 50 and 100.
    const float expected[6][2] = {{100, 50}, {190, 50}, {190, 100}, {190, 100}, {100, 100}, {100, 50}};
    for (int i = 0; i < 6; ++i) {
        const SVertexTCP& v = g_Drawn[0].vertices[size_t(i)];
        EXPECT_FLOAT_EQ(v.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v.y, expected[i][1]) << i;
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(v.z, 0.5f);
    }
}
}  // namespace
