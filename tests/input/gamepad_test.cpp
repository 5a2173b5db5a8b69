// Gamepad slots over a scripted device set: slot assignment, connection events, dead zone and threshold,
// hats, the mapped standard layout and the built-ins' translation of the gamepad constants.
#include <gtest/gtest.h>

#include <string>

#include "core/function_registry.h"
#include "input/gamepad.h"
#include "input/gamepad_mapping.h"
#include "lib/ds_map.h"
#include "platform/pads/pads.h"
#include "support/builtin_calls.h"
#include "support/console_capture.h"
#include "support/values.h"

using testsupport::CallByName;

namespace {
constexpr int kFace1 = 32769, kShoulderLB = 32775, kSelect = 32777, kAxisLV = 32786;

// The id ties a device to the reading that Read stores under the same number. The counts go in the
// order buttons, axes, hats.
PadDevice Device(int id, bool xbox, int buttons, int axes, int hats, const char* guid = "") {
    PadDevice d;
    d.id = id;
    d.xboxLayout = xbox;
    d.name = xbox ? "Xbox pad" : "Stick";
    d.guid = guid;
    d.buttons = buttons;
    d.axes = axes;
    d.hats = hats;
    return d;
}

// A missing map or key gives a marker text, so a failed comparison shows which one was absent.
// Numbers are cut to int: a pad_index of 4.0 becomes "4".
std::string MapText(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Lookup(map);
    if (!m) return "<no map>";
    DsMapEntry* e = m->Find(testsupport::Str(key));
    if (!e) return "<no key>";
    return e->value.kind == VALUE_STRING ? testsupport::TextOf(e->value) : std::to_string(int(e->value.val));
}

// A test fills pads.devices, stores readings with Read, calls Gamepad_Poll and then asks through
// the registered built-ins by name, as a game would. Nothing changes in the slots until the poll.
class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gamepads_SetDriver(&pads);
        Function_FreeAll();
        GamepadFunctions_Register();
    }
    void TearDown() override {
        Gamepad_Shutdown();
        for (int32_t m : Gamepad_TakeSystemEvents()) DsMap_Destroy(m);
        // The driver points at the pads member, which dies with the fixture, so it is dropped
        // here, after Gamepad_Shutdown has finished with it.
        Gamepads_SetDriver(nullptr);
        Function_FreeAll();
        Mapping_FreeAll();
    }
    // Keeps one reading per id: a second call replaces the first. The reading stays in force for
    // later polls until it is replaced.
    void Read(int id, PadReading r) {
        for (auto& p : pads.readings)
            if (p.first == id) {
                p.second = r;
                return;
            }
        pads.readings.push_back({id, r});
    }
    double Num(const char* name, std::vector<RValue> args) { return CallByName(name, std::move(args)).val; }
    testsupport::ConsoleCapture quiet{testsupport::ConsoleCapture::kAll};
    ScriptedGamepads pads;
};

TEST_F(GamepadTest, ConnectAndLoseGiveSystemEventsAndTheSlotIsReused) {
    Gamepad_Init(true);
    // Counts slots, not connected pads: no device exists yet.
    EXPECT_EQ(Num("gamepad_get_device_count", {}), 12.0);
    // Slots 0 to 3 are kept for Xbox pads, so this plain stick lands in slot 4.
    pads.devices = {Device(7, false, 4, 2, 0)};
    Read(7, {{1, 0, 0, 0}, {0.5f, 0}, {}});
    Gamepad_Poll();
    EXPECT_EQ(Num("gamepad_is_connected", {RValue(4.0)}), 1.0);
    EXPECT_EQ(Num("gamepad_button_check", {RValue(4.0), RValue(0.0)}), 1.0);
    std::vector<int32_t> events = Gamepad_TakeSystemEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(MapText(events[0], "event_type"), "gamepad discovered");
    EXPECT_EQ(MapText(events[0], "pad_index"), "4");
    // Only the device goes; its reading with button 0 held stays in the script. The zeros below
    // therefore come from the slot being cleared.
    pads.devices.clear();
    Gamepad_Poll();
    EXPECT_EQ(Num("gamepad_is_connected", {RValue(4.0)}), 0.0);
    EXPECT_EQ(Num("gamepad_button_value", {RValue(4.0), RValue(0.0)}), 0.0);
    EXPECT_EQ(Num("gamepad_axis_value", {RValue(4.0), RValue(0.0)}), 0.0);
    EXPECT_EQ(Num("gamepad_button_count", {RValue(4.0)}), 0.0);
    // Taking the events passed their maps to the test, so they are destroyed before the vector is
    // overwritten.
    for (int32_t m : events) DsMap_Destroy(m);
    events = Gamepad_TakeSystemEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(MapText(events[0], "event_type"), "gamepad lost");
    EXPECT_EQ(MapText(events[0], "pad_index"), "4");
    for (int32_t m : events) DsMap_Destroy(m);
    // A disconnected pad with threshold 0 reads every button held, as the slot stands.
    CallByName("gamepad_set_button_threshold", {RValue(4.0), RValue(0.0)});
    // A value of 0 reaches a threshold of 0, so the comparison includes equality, and button 3
    // passes although the button count is now 0.
    EXPECT_EQ(Num("gamepad_button_check", {RValue(4.0), RValue(3.0)}), 1.0);
    // The next device takes the freed slot.
    pads.devices = {Device(8, false, 2, 2, 0)};
    Read(8, {{0, 0}, {0, 0}, {}});
    Gamepad_Poll();
    EXPECT_EQ(Num("gamepad_is_connected", {RValue(4.0)}), 1.0);
    EXPECT_EQ(Num("gamepad_is_connected", {RValue(5.0)}), 0.0);
}

TEST_F(GamepadTest, NoDirectInputLeavesFourSlotsAndXboxPadsTakeTheFirst) {
    Gamepad_Init(false);
    EXPECT_EQ(Num("gamepad_get_device_count", {}), 4.0);
    // The plain stick is listed first, yet slot 0 must go to the Xbox pad. The stick's axes rest
    // at 0, so the 0.8 read below can only come from device 2.
    pads.devices = {Device(1, false, 4, 2, 0), Device(2, true, 16, 4, 0)};
    std::vector<float> b(16, 0.0f);
    b[12] = 1;  // A
    Read(1, {{1, 1, 1, 1}, {0, 0}, {}});
    Read(2, {b, {0, -0.8f, 0, 0}, {}});
    Gamepad_Poll();
    EXPECT_EQ(Num("gamepad_is_connected", {RValue(0.0)}), 1.0);
    EXPECT_EQ(Num("gamepad_button_check", {RValue(0.0), RValue(double(kFace1))}), 1.0);
    // The stick pushed down (y -0.8 in the XInput sense) reads positive through gp_axislv.
    EXPECT_NEAR(Num("gamepad_axis_value", {RValue(0.0), RValue(double(kAxisLV))}), 0.8, 1e-6);
    // Above 32767 and not a constant: button 0 (pad up) of an XInput slot.
    EXPECT_EQ(Num("gamepad_button_check", {RValue(0.0), RValue(100000.0)}), 0.0);
}

TEST_F(GamepadTest, TriggerAgainstThresholdAndTheDeadZoneTable) {
    Gamepad_Init(true);
    pads.devices = {Device(3, true, 16, 4, 0)};
    std::vector<float> b(16, 0.0f);
    // Raw button 10 is what gp_shoulderlb reads, and it is analog: 0.6 passes the default
    // threshold but not 0.7.
    b[10] = 0.6f;
    Read(3, {b, {0.1f, 0.6f, -1.0f, 0}, {}});
    Gamepad_Poll();
    EXPECT_EQ(Num("gamepad_button_check", {RValue(0.0), RValue(double(kShoulderLB))}), 1.0);
    // No poll follows: the threshold is applied when the button is asked for, not when it is read
    // from the device. The dead zone below works the same way.
    CallByName("gamepad_set_button_threshold", {RValue(0.0), RValue(0.7)});
    EXPECT_EQ(Num("gamepad_button_check", {RValue(0.0), RValue(double(kShoulderLB))}), 0.0);
    CallByName("gamepad_set_axis_deadzone", {RValue(0.0), RValue(0.2)});
    // With a dead zone of 0.2 the rest of the range is stretched back to 1: 0.1 lies inside and
    // gives 0, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -1 stays -1 with its sign. Axes asked for by
    // plain number are not flipped as gp_axislv is.
    const double want[3] = {0.0, 0.5, -1.0};
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(Num("gamepad_axis_value", {RValue(0.0), RValue(double(a))}), want[a], 1e-6) << a;
    // Lets a call that raises an error return, so that the test can read the error text.
    testsupport::ErrorsReturn errors;
    CallByName("gamepad_set_button_threshold", {RValue(0.0), RValue(1.5)});
    EXPECT_STREQ(Error_LastText(), "Button threshold is outside the accepted range");
    // The rejected 1.5 left the earlier threshold in place.
    EXPECT_NEAR(Num("gamepad_get_button_threshold", {RValue(0.0)}), 0.7, 1e-6);
    CallByName("gamepad_set_axis_deadzone", {RValue(0.0), RValue(-0.1)});
    EXPECT_STREQ(Error_LastText(), "Axis dead zone is outside the accepted range");
    // Pressed for one poll only while held.
    b[12] = 1;
    Read(3, {b, {0, 0, 0, 0}, {}});
    Gamepad_Poll();
    EXPECT_EQ(Num("gamepad_button_check_pressed", {RValue(0.0), RValue(double(kFace1))}), 1.0);
    // The same reading is polled again: the button was already down at the previous poll, so it is
    // held but no longer newly pressed.
    Gamepad_Poll();
    EXPECT_EQ(Num("gamepad_button_check_pressed", {RValue(0.0), RValue(double(kFace1))}), 0.0);
    EXPECT_EQ(Num("gamepad_button_check", {RValue(0.0), RValue(double(kFace1))}), 1.0);
}

TEST_F(GamepadTest, ARawHatGivesFourButtons) {
    Gamepad_Init(true);
    pads.devices = {Device(4, false, 2, 2, 1)};
    // The hat is a bit mask, 1 for up and 2 for right, so 3 holds both. They become buttons 2 and
    // 3, after the two real ones.
    Read(4, {{0, 1}, {0, 0}, {1 | 2}});  // up and right
    Gamepad_Poll();
    EXPECT_EQ(Num("gamepad_button_count", {RValue(4.0)}), 6.0);
    const double want[6] = {0, 1, 1, 1, 0, 0};  // buttons, then up, right, down, left
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Num("gamepad_button_check", {RValue(4.0), RValue(double(i))}), want[i]) << i;
}

TEST_F(GamepadTest, AMappedPadHasGuideAtEightAndBackAtSixteen) {
    // The GUID at the start must equal the device's GUID below, as that is how the pad finds its
    // mapping.
    Mapping_ParseString("03000000111100002222000000000000,Test Pad,a:b0,guide:b5,back:b6,leftx:a1,platform:Linux,");
    Gamepad_Init(true);
    pads.devices = {Device(5, false, 8, 2, 0, "03000000111100002222000000000000")};
    // Raw buttons 0, 5 and 7 are held. Guide (b5) is down while back (b6) is up, so the gp_select
    // check shows that the constant resolves to 8 and not to 16.
    Read(5, {{1, 0, 0, 0, 0, 1, 0, 1}, {0.25f, -0.5f}, {}});
    Gamepad_Poll();
    EXPECT_EQ(Num("gamepad_button_check", {RValue(4.0), RValue(8.0)}), 1.0);   // guide
    EXPECT_EQ(Num("gamepad_button_check", {RValue(4.0), RValue(16.0)}), 0.0);  // back
    EXPECT_EQ(Num("gamepad_button_check", {RValue(4.0), RValue(double(kSelect))}), 1.0);
    // Unused raw buttons 1-4 and 7 follow the 17 standard ones; raw axis 0 follows the four.
    EXPECT_EQ(Num("gamepad_button_count", {RValue(4.0)}), 17.0 + 5.0);
    // The unused raw buttons 1, 2, 3, 4 and 7 become 17 to 21, so 21 is raw button 7, which is
    // held.
    EXPECT_EQ(Num("gamepad_button_check", {RValue(4.0), RValue(21.0)}), 1.0);
    // leftx:a1 puts raw axis 1 at standard axis 0, hence -0.5.
    EXPECT_NEAR(Num("gamepad_axis_value", {RValue(4.0), RValue(0.0)}), -0.5, 1e-6);
    EXPECT_NEAR(Num("gamepad_axis_value", {RValue(4.0), RValue(4.0)}), 0.25, 1e-6);
    // The mapping's name wins over the device's own, "Stick".
    EXPECT_EQ(testsupport::TextOf(CallByName("gamepad_get_description", {RValue(4.0)})), "Test Pad");
}

// The database is read at its first need, in start-up's order: the stored mappings first, then what the
// game adds on top (newest first in the list).
TEST_F(GamepadTest, TheMappingDatabaseIsReadAtItsFirstNeed) {
    EXPECT_EQ(Mapping_Head(), nullptr) << "registering reads nothing";
    // Adding a mapping is itself a first need: the stored ones are read before this one goes to
    // the head of the list.
    CallByName("gamepad_add_hardware_mapping_from_string", {testsupport::Str("00aa,Added Pad,a:b0,platform:Linux,")});
    const std::string list = testsupport::TextOf(CallByName("gamepad_get_hardware_mappings", {}));
    // Searching backwards from position 0 can match only at the start, so this tests that the list
    // begins with the added pad.
    EXPECT_EQ(list.rfind("00aa,Added Pad,", 0), 0u) << list.substr(0, 80);
    EXPECT_NE(list.find("8f0e1200000000000000504944564944,Acme,"), std::string::npos);
    // A second need reads nothing again.
    const std::string again = testsupport::TextOf(CallByName("gamepad_get_hardware_mappings", {}));
    // A repeated read would show up as duplicated entries or a changed order.
    EXPECT_EQ(again, list);
}

TEST_F(GamepadTest, VibrationReachesXboxPadsAsMotorSpeeds) {
    Gamepad_Init(true);
    pads.devices = {Device(9, true, 16, 4, 0)};
    Read(9, {std::vector<float>(16, 0.0f), {0, 0, 0, 0}, {}});
    // Set before the pad is connected: the slot keeps the speeds and the poll that finds the pad
    // delivers them.
    CallByName("gamepad_set_vibration", {RValue(0.0), RValue(0.5), RValue(2.0)});
    Gamepad_Poll();
    // Reading the last element of an empty vector is undefined, so this must stop the test.
    ASSERT_FALSE(pads.rumbles.empty());
    // 0.5 * 65535 = 32767.5 is cut to 32767, and 2.0 is limited to 1 and gives the full 65535.
    EXPECT_EQ(pads.rumbles.back().second.first, 32767);
    EXPECT_EQ(pads.rumbles.back().second.second, 65535);
}
}  // namespace
