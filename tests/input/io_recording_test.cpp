// Input recording and playback: the file's size and layout, a scripted session replayed step for step,
// the end of the file and files that cannot be opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "input/gamepad.h"
#include "input/input_builtins.h"
#include "input/io_recording.h"
#include "input_test_util.h"
#include "lib/ds_map.h"
#include "platform/pads/pads.h"
#include "support/builtin_calls.h"
#include "support/values.h"

namespace fs = std::filesystem;
using inputtest::Step;

namespace {
class IORecordingTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qd_input_rec_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        inputtest::ResetInput();
    }
    void TearDown() override {
        IO_Shutdown();
        CommandLine_SetRecordFile("");
        CommandLine_SetPlaybackFile("");
        fs::remove_all(dir);
    }
    std::string File(const char* name) const { return (dir / name).string(); }
    static void Start(const std::string& record, const std::string& playback) {
        IO_Shutdown();
        CommandLine_SetRecordFile(record);
        CommandLine_SetPlaybackFile(playback);
        IO_Init();
    }
};

// What the scripts see in one step.
struct RecordedInput {
    std::vector<int> pressed;  // keys pressed in the step
    double leftHeld;
    std::string text;
    int mouseX, mouseY;
    bool operator==(const RecordedInput&) const = default;
};

RecordedInput Observe() {
    RecordedInput s;
    for (int k = 0; k < kIOKeyCount; ++k)
        if (IO_KeyPressed(k)) s.pressed.push_back(k);
    s.leftHeld = testsupport::Call(F_mouse_check_button, {RValue(1.0)}).val;
    s.text = IO_GetKeyboardString();
    s.mouseX = IO_GetDeviceWindowX(0);
    s.mouseY = IO_GetDeviceWindowY(0);
    return s;
}

// The window messages of step i of the session.
void Script(int i) {
    IO_OnMouseMove(10 * i, 200 - i);
    switch (i) {
        case 1: IO_OnKeyDown('H', false); IO_OnChar('h'); break;
        case 2: IO_OnKeyUp('H'); IO_OnKeyDown('I', false); IO_OnChar('i'); IO_OnMouseDown(1, 10, 20); break;
        case 4: IO_OnMouseUp(1, 30, 40); IO_OnChar(8); break;
        case 5: IO_OnKeyDown(' ', false); break;
        default: break;
    }
}

TEST_F(IORecordingTest, ASessionReplaysStepForStep) {
    constexpr int kSteps = 7;
    Start(File("session.rec"), "");
    std::vector<RecordedInput> live;
    for (int i = 0; i < kSteps; ++i) {
        Script(i);
        Step();
        live.push_back(Observe());
    }
    IO_Shutdown();
    EXPECT_EQ(fs::file_size(File("session.rec")), kSteps * kIOSnapshotSize);

    Start("", File("session.rec"));
    ASSERT_TRUE(IO_IsPlayingBack());
    for (int i = 0; i < kSteps; ++i) {
        IO_OnKeyDown('Z', false);  // live messages reach the window side but are never merged
        Step();
        EXPECT_EQ(Observe(), live[size_t(i)]) << "step " << i;
    }
    EXPECT_FALSE(IO_KeyDown('Z'));

    // Past the end: the last snapshot's held keys stay held, with no new presses or releases.
    ASSERT_TRUE(IO_KeyDown(' '));
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_TRUE(IO_KeyDown(' '));
        EXPECT_TRUE(Observe().pressed.empty());
        EXPECT_FALSE(IO_KeyReleased('H'));
        EXPECT_EQ(Observe().text, live.back().text);
    }
}

TEST_F(IORecordingTest, SnapshotFieldsSitAtTheirOffsetsLittleEndian) {
    SIOState s{};
    s.keyboardLastChar = 0x1234;
    s.keyboardString[0] = 0x00E9;
    s.keyboardString[1024] = 0xBEEF;
    s.keyboardLastKey = 0x01020304;
    s.keyboardKey = -2;
    s.keyDown[255] = 1;
    s.keyReleased[0] = 1;
    s.keyPressed[7] = 1;
    s.mouseLastButton[9] = 3;
    s.mouseButton[0] = 2;
    s.mouseDown[29] = 1;
    s.mouseReleased[0] = 1;
    s.mousePressed[1] = 1;
    s.wheelUp[9] = 1;
    s.wheelDown[0] = 1;
    s.cursorScreenX = 0x11223344;
    s.cursorScreenY = -1;
    s.windowX = 300;
    s.windowY = -7;
    s.deviceX[0] = 99;  // not part of a snapshot
    uint8_t b[kIOSnapshotSize];
    std::memset(b, 0xAA, sizeof b);
    IO_EncodeSnapshot(s, b);
    struct Case {
        size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x34, 0x12}},          {2, {0xE9, 0x00}},       {2050, {0xEF, 0xBE}},  {2052, {4, 3, 2, 1}},
        {2056, {0xFE, 0xFF, 0xFF, 0xFF}}, {2060 + 255, {1}},   {2316, {1}},           {2572 + 7, {1}},
        {2828 + 36, {3, 0, 0, 0}},  {2868, {2, 0, 0, 0}},    {2908 + 29, {1}},      {2938, {1}},
        {2968 + 1, {1}},            {2998 + 9, {1}},         {3008, {1}},           {3018, {0x44, 0x33, 0x22, 0x11}},
        {3022, {0xFF, 0xFF, 0xFF, 0xFF}}, {3026, {0x2C, 0x01, 0, 0}}, {3030, {0xF9, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(b[c.offset + i], c.bytes[i]) << c.offset + i;

    SIOState back{};
    EXPECT_EQ(IO_DecodeSnapshot(b, sizeof b, &back), kIOSnapshotSize);
    uint8_t again[kIOSnapshotSize];
    IO_EncodeSnapshot(back, again);
    EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
    EXPECT_EQ(back.deviceX[0], 0);
}

TEST_F(IORecordingTest, AFileEndingInsideASnapshotIsRefusedOnTheMainConsole) {
    SIOState s{};
    s.keyboardLastKey = 65;
    uint8_t b[kIOSnapshotSize];
    IO_EncodeSnapshot(s, b);
    {
        std::ofstream out(File("cut.rec"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(b), 2056);  // up to keyboard_lastkey
    }
    testsupport::CaptureConsole main;
    tagIConsole* saved = MainConsole();
    Console_SetMain(&main);
    IO_Shutdown();
    CommandLine_SetRecordFile("");
    CommandLine_SetPlaybackFile(File("cut.rec"));
    const bool opened = IO_OpenRecording();
    Console_SetMain(saved);
    EXPECT_FALSE(opened);
    ASSERT_EQ(main.calls.size(), 1u);
    EXPECT_NE(main.calls[0].find("damaged"), std::string::npos) << main.calls[0];
    IO_CloseRecording();
}

TEST_F(IORecordingTest, PlaybackWinsAndMissingFilesReadAndWriteNothing) {
    {
        std::ofstream out(File("in.rec"), std::ios::binary);
        SIOState s{};
        s.keyDown['K'] = 1;
        uint8_t b[kIOSnapshotSize];
        IO_EncodeSnapshot(s, b);
        out.write(reinterpret_cast<const char*>(b), sizeof b);
    }
    Start(File("out.rec"), File("in.rec"));
    EXPECT_TRUE(IO_IsPlayingBack());
    EXPECT_FALSE(IO_IsRecording());
    // Playback replaces the whole live update: no gamepad poll and no virtual keys either. A poll asks
    // the pads' driver for every attached device's reading.
    struct CountingPads : ScriptedGamepads {
        int polls = 0;
        bool Read(int id, PadReading* out) override {
            ++polls;
            return ScriptedGamepads::Read(id, out);
        }
    } pads;
    pads.devices = {PadDevice{3, true, "pad", "", 16, 4, 0}};
    pads.readings = {{3, PadReading{std::vector<float>(16, 0.0f), std::vector<float>(4, 0.0f), {}}}};
    Gamepads_SetDriver(&pads);
    Gamepad_Init(false);
    const int& polls = pads.polls;
    IO_AddVirtualKey(0, 0, 100, 100, 'V');
    IO_OnMouseMove(5, 5);
    IO_OnMouseDown(1, 5, 5);
    Step();
    EXPECT_TRUE(IO_KeyDown('K'));
    EXPECT_FALSE(IO_KeyDown('V'));
    EXPECT_EQ(polls, 0);
    EXPECT_FALSE(fs::exists(File("out.rec")));
    Start("", "");  // the end of a run empties the virtual-key table (and shuts the pads down)
    Gamepad_Init(false);
    IO_AddVirtualKey(0, 0, 100, 100, 'V');
    IO_OnMouseDown(1, 5, 5);  // a new run starts with nothing held: the pointer is pressed again
    Step();
    EXPECT_EQ(polls, 1);  // the live update polls once per step
    EXPECT_TRUE(IO_KeyDown('V'));
    Gamepad_Shutdown();
    Gamepads_SetDriver(nullptr);
    for (int32_t m : Gamepad_TakeSystemEvents()) DsMap_Destroy(m);

    testsupport::CaptureConsole main;
    tagIConsole* saved = MainConsole();
    Console_SetMain(&main);
    Start("", File("missing.rec"));
    Console_SetMain(saved);
    ASSERT_EQ(main.calls.size(), 1u);
    EXPECT_NE(main.calls[0].find("missing.rec"), std::string::npos);
    Step();
    IO_OnKeyDown('Q', false);
    Step();  // playback without a file: the live update does not run either
    EXPECT_FALSE(IO_KeyDown('Q'));

    Start(File("no/such/folder/out.rec"), "");
    Step();
    IO_OnKeyDown('Q', false);
    Step();  // recording without a file still runs the live update
    EXPECT_TRUE(IO_KeyDown('Q'));
}
}  // namespace
