// Gestures on the injected clock: pointer devices driven frame by frame, events dispatched into a small
// world of rectangles whose objects have gesture events.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gfx/cameras.h"
#include "gfx/device.h"
#include "gfx/surfaces.h"
#include "gfx/view_mapping.h"
#include "input/gesture_classes.h"
#include "input/input_builtins.h"
#include "input_test_util.h"
#include "lib/ds_builtins.h"
#include "lib/ds_map.h"
#include "support/builtin_calls.h"
#include "support/world_fixture.h"
#include "support/values.h"
#include "runner/gen8_header.h"
#include "world/instance.h"
#include "world/world_hooks.h"

using testsupport::Call;

namespace {
constexpr int64_t kFrame = 16667;  // microseconds of one frame at 60 per second

// One performed event as an instance saw it, with the event map's contents at that moment.
struct Performed {
    int32_t id;
    int subtype;
    std::map<std::string, double> data;
    double Get(const char* key) const {
        auto it = data.find(key);
        return it == data.end() ? NAN : it->second;
    }
};

class GesturesTest;

// Instances are rectangles in room space (each with a sprite box of its own); an object has a set of
// gesture subtypes it handles, performed through the world's own event path. The objects are made and
// the game started at the first instance, so the handlers are listed before it.
class TouchWorld {
public:
    explicit TouchWorld(GesturesTest* f) : fixture(f) {}
    std::map<int, std::set<int>> handlers;  // object -> gesture subtypes
    std::vector<Performed> log;
    std::function<void(const Performed&)> onPerform;

    CInstance* Add(int object, float x1, float y1, float x2, float y2);
    std::vector<int> Subtypes(int32_t id) const {
        std::vector<int> s;
        for (const Performed& p : log)
            if (p.id == id) s.push_back(p.subtype);
        return s;
    }
    std::vector<Performed> OfSubtype(int subtype) const {
        std::vector<Performed> r;
        for (const Performed& p : log)
            if (p.subtype == subtype) r.push_back(p);
        return r;
    }
    // Sprite i's box: (0, 0) to boxes[i] exclusive, origin at the top left.
    static std::vector<std::pair<int32_t, int32_t>> boxes;

private:
    int32_t Object(int object);
    GesturesTest* fixture;
    std::map<int, int32_t> objects;  // the test's object numbers -> object indices
    bool started = false;
};
std::vector<std::pair<int32_t, int32_t>> TouchWorld::boxes;

class GesturesTest : public WorldFixture {
public:
    using WorldFixture::AddObject;
    using WorldFixture::Create;
    using WorldFixture::On;
    using WorldFixture::StartGame;

protected:
    inputtest::TestClock clock;
    TouchWorld world{this};
    bool savedNewer = Runner_NewerMode();

    void SetUp() override {
        WorldFixture::SetUp();
        inputtest::ResetInput();
        Gestures_Reset();
        Gesture_SetSettings(GestureSettings{});
        GeneralHeader_SetNewerMode(true);
        TouchWorld::boxes.clear();
    }
    void TearDown() override {
        Gestures_Reset();
        GR_View_InitTable();
        WorldFixture::TearDown();
        GeneralHeader_SetNewerMode(savedNewer);
        DS_FreeAll();
    }
    // The left button of a device, and where the device is.
    static void Finger(int device, bool down, int x, int y) {
        IO_SetDeviceLeftDown(device, down);
        IO_SetDevicePosition(device, x, y);
    }
    void Frame(int64_t dt = kFrame) {
        clock.now += dt;
        ProcessGestures();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
};

int32_t TouchWorld::Object(int object) {
    auto it = objects.find(object);
    if (it != objects.end()) return it->second;
    const std::string name = "O" + std::to_string(object);
    const int32_t index = fixture->AddObject(name.c_str());
    objects[object] = index;
    for (int subtype : handlers[object])
        fixture->On(index, kGestureEventType, subtype, [this, subtype](CInstance* self) {
            Performed p{self->id, subtype, {}};
            if (CDS_Map* m = DsMap_Lookup(Gestures_EventData()))
                m->ForEach([&](const DsMapEntry& e) { p.data[RValue_GetText(&e.key)] = e.value.val; });
            log.push_back(p);
            if (onPerform) onPerform(p);
        });
    return index;
}

CInstance* TouchWorld::Add(int object, float x1, float y1, float x2, float y2) {
    if (!started) {
        for (const auto& h : handlers) Object(h.first);
        Object(object);
        fixture->StartGame();
        started = true;
    }
    CInstance* inst = fixture->Create(Object(object), x1, y1);
    boxes.push_back({int32_t(x2 - x1), int32_t(y2 - y1)});
    inst->SetSpriteIndex(WorldFixture::AddSprite({.right = int32_t(x2 - x1) - 1, .bottom = int32_t(y2 - y1) - 1}));
    return inst;
}

TEST_F(GesturesTest, ATapIsReportedInTheFrameOfTheRelease) {
    world.handlers[1] = {GESTURE_TAP};
    world.handlers[2] = {kGestureGlobalBase + GESTURE_TAP};
    CInstance* under = world.Add(1, 90, 90, 110, 110);
    CInstance* elsewhere = world.Add(1, 300, 300, 310, 310);
    CInstance* global = world.Add(2, 500, 500, 501, 501);
    Finger(0, true, 100, 100);
    Frame();
    Frames(3);
    EXPECT_TRUE(world.log.empty());
    Finger(0, false, 100, 100);
    Frame();
    ASSERT_EQ(world.OfSubtype(GESTURE_TAP).size(), 1u);
    const Performed tap = world.OfSubtype(GESTURE_TAP)[0];
    EXPECT_EQ(tap.id, under->id);
    EXPECT_EQ(tap.Get("tapcount"), 1.0);
    EXPECT_EQ(tap.Get("rawposX"), 100.0);
    // Its previous position was never set while the finger was down: the difference is the position.
    EXPECT_EQ(tap.Get("rawdiffX"), 100.0);
    EXPECT_EQ(tap.Get("rawdiffY"), 100.0);
    EXPECT_TRUE(world.Subtypes(elsewhere->id).empty());
    EXPECT_EQ(world.Subtypes(global->id), std::vector<int>{kGestureGlobalBase + GESTURE_TAP});
    Frames(10);  // the sequence times out without further events
    EXPECT_EQ(world.log.size(), 2u);
    EXPECT_EQ(Gestures_ActiveCount(), 0);
    EXPECT_EQ(Gestures_TouchCount(), 0);
}

TEST_F(GesturesTest, TheOneFingerMapHoldsItsTwentyKeys) {
    world.handlers[1] = {GESTURE_TAP};
    world.Add(1, 1000, 2000, 1100, 2100);
    // Room = window + (1000, 2000): one unscaled view from (1000, 2000) fills the 400 x 400 window;
    // GUI = window / 2.
    const DisplayState savedDisplay = GR_Display();
    GR_Display_SetClientSize(400, 400);
    GR_Display_SetTargetSize(400, 400);
    GR_AppSurface_SetSize(400, 400);
    GR_View_InitTable();
    GR_View_SetPortScale(1, 1);
    GR_View_SetCameras(false);
    GR_View_SetSlot(0, 0, 0, 400, 400, 1000, 2000, 400, 400, 0, -1, -1);
    GR_View_SetWindowToGui(SMatrix{{{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    Finger(0, true, 40, 60);
    Frame();
    Finger(0, false, 40, 60);
    Frame();
    ASSERT_EQ(world.log.size(), 1u);
    const Performed& p = world.log[0];
    const std::map<std::string, double> expected = {
        {"gesture", p.Get("gesture")}, {"touch", 0},           {"posX", 1040},         {"posY", 2060},
        {"rawposX", 40},               {"rawposY", 60},        {"guiposX", 20},        {"guiposY", 30},
        {"diffX", 40},                 {"diffY", 60},          {"rawdiffX", 40},       {"rawdiffY", 60},
        {"guidiffX", 20},              {"guidiffY", 30},       {"rawstartposX", 40},   {"rawstartposY", 60},
        {"guistartposX", 20},          {"guistartposY", 30},   {"viewstartposX", 1040}, {"viewstartposY", 2060},
        {"tapcount", 1},
    };
    EXPECT_EQ(p.data, expected);
    EXPECT_GE(p.Get("gesture"), 0.0);
    GR_View_InitTable();
    GR_AppSurface_Reset();
    GR_Display_SetClientSize(savedDisplay.clientWidth, savedDisplay.clientHeight);
    GR_Display_SetTargetSize(savedDisplay.targetWidth, savedDisplay.targetHeight);
}

TEST_F(GesturesTest, ALongPressStartsADragAtThePressPosition) {
    world.handlers[1] = {GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END};
    CInstance* dragged = world.Add(1, 40, 40, 60, 60);
    Finger(0, true, 50, 50);
    Frame();
    Frames(9);  // 150 ms: not yet
    EXPECT_TRUE(world.log.empty());
    Frame();  // past 160 ms without moving
    ASSERT_EQ(world.log.size(), 1u);
    EXPECT_EQ(world.log[0].subtype, GESTURE_DRAG_START);
    EXPECT_EQ(world.log[0].Get("rawposX"), 50.0);
    EXPECT_EQ(world.log[0].Get("rawdiffX"), 0.0);
    Frame();  // no movement: no dragging event
    EXPECT_EQ(world.log.size(), 1u);
    Finger(0, true, 200, 52);  // the drag goes on away from the instance; its list was made at the start
    Frame();
    ASSERT_EQ(world.log.size(), 2u);
    EXPECT_EQ(world.log[1].subtype, GESTURE_DRAGGING);
    EXPECT_EQ(world.log[1].Get("rawdiffX"), 150.0);
    EXPECT_EQ(world.log[1].id, dragged->id);
    Frame();  // still again: a slow release then gives a drag end without a flick
    Finger(0, false, 200, 52);
    Frame();
    ASSERT_EQ(world.log.size(), 3u);
    EXPECT_EQ(world.log[2].subtype, GESTURE_DRAG_END);
    EXPECT_EQ(world.log[2].Get("isflick"), 0.0);
}

TEST_F(GesturesTest, AFastReleaseFlicksAndTheDragEndKeepsItsOwnRecipients) {
    world.handlers[1] = {GESTURE_DRAG_START, GESTURE_DRAG_END, GESTURE_FLICK};
    world.handlers[2] = {GESTURE_DRAG_END, GESTURE_FLICK};
    CInstance* dragged = world.Add(1, 0, 0, 20, 20);
    CInstance* target = world.Add(2, 100, 0, 140, 20);
    Finger(0, true, 10, 10);
    Frame();
    Finger(0, true, 25, 10);  // 15 pixels in one frame: fast enough to drag at once
    Frame();
    Finger(0, true, 120, 10);  // 95 pixels in the last frame
    Frame();
    Finger(0, false, 120, 10);
    Frame();
    const std::vector<Performed> ends = world.OfSubtype(GESTURE_DRAG_END);
    const std::vector<Performed> flicks = world.OfSubtype(GESTURE_FLICK);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].id, dragged->id);
    EXPECT_EQ(ends[0].Get("isflick"), 1.0);
    // The flick adds the instances with a flick event under the release point, after the drag end.
    ASSERT_EQ(flicks.size(), 2u);
    EXPECT_EQ(flicks[0].id, dragged->id);
    EXPECT_EQ(flicks[1].id, target->id);
    EXPECT_EQ(world.Subtypes(target->id), std::vector<int>{GESTURE_FLICK});
    EXPECT_EQ(world.log.back().subtype, GESTURE_FLICK);
}

TEST_F(GesturesTest, ThreeTapsCountUpAndGiveOneDoubleTap) {
    world.handlers[1] = {GESTURE_TAP, GESTURE_DOUBLE_TAP};
    world.Add(1, 0, 0, 200, 200);
    for (int i = 0; i < 3; ++i) {
        Finger(0, true, 100, 100);
        Frame();
        Finger(0, false, 100, 100);
        Frame();
    }
    std::vector<std::pair<int, double>> seen;
    for (const Performed& p : world.log) seen.push_back({p.subtype, p.Get("tapcount")});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(int(GESTURE_TAP), 1.0));
    EXPECT_EQ(seen[1], std::make_pair(int(GESTURE_TAP), 2.0));
    EXPECT_EQ(seen[2].first, GESTURE_DOUBLE_TAP);  // in the same frame, after the tap with count 2
    EXPECT_EQ(seen[3], std::make_pair(int(GESTURE_TAP), 3.0));
}

TEST_F(GesturesTest, WithoutTapCountingTwoQuickTapsAreOneDoubleTap) {
    world.handlers[1] = {GESTURE_TAP, GESTURE_DOUBLE_TAP};
    world.Add(1, 0, 0, 200, 200);
    Call(F_gesture_tap_count, {testsupport::Bool(false)});
    Finger(0, true, 100, 100);
    Frame();
    Finger(0, false, 100, 100);
    Frame();
    EXPECT_TRUE(world.log.empty());  // a single tap waits for the double-tap time
    Finger(0, true, 101, 100);
    Frame();
    Finger(0, false, 101, 100);
    Frame();
    Frames(10);
    ASSERT_EQ(world.log.size(), 1u);
    EXPECT_EQ(world.log[0].subtype, GESTURE_DOUBLE_TAP);
}

TEST_F(GesturesTest, PinchFromTwoDevices) {
    world.handlers[1] = {GESTURE_PINCH_START, GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_END};
    CInstance* pinched = world.Add(1, 140, 90, 160, 110);
    Finger(0, true, 100, 100);
    Finger(1, true, 200, 100);
    Frame();
    Finger(0, true, 80, 100);
    Finger(1, true, 220, 100);  // apart along their line by more than 0.1 inch
    Frame();
    EXPECT_TRUE(world.log.empty());  // detected at the end of this frame
    Frame();
    ASSERT_EQ(world.log.size(), 1u);
    EXPECT_EQ(world.log[0].subtype, GESTURE_PINCH_START);
    EXPECT_EQ(world.log[0].Get("rawmidpointX"), 150.0);
    EXPECT_EQ(world.log[0].Get("touch2"), 1.0);
    EXPECT_EQ(world.log[0].data.size(), 23u);
    Finger(0, true, 50, 100);
    Finger(1, true, 250, 100);
    Frame();
    ASSERT_EQ(world.log.size(), 2u);
    EXPECT_EQ(world.log[1].subtype, GESTURE_PINCH_OUT);
    EXPECT_FLOAT_EQ(world.log[1].Get("relativescale"), 200.0f / 140.0f);
    EXPECT_FLOAT_EQ(world.log[1].Get("absolutescale"), 200.0f / 140.0f);
    Frame();  // nobody moved: no event
    Finger(0, true, 60, 100);
    Finger(1, true, 260, 100);  // both moved, the distance stays: no event
    Frame();
    EXPECT_EQ(world.log.size(), 2u);
    Finger(1, false, 260, 100);
    Frame();
    ASSERT_EQ(world.log.size(), 3u);
    EXPECT_EQ(world.log[2].subtype, GESTURE_PINCH_END);
    EXPECT_EQ(world.log[2].Get("relativescale"), 1.0);
    EXPECT_EQ(world.log[2].id, pinched->id);
}

TEST_F(GesturesTest, RotateFromTwoDevicesAfterTheyHeldStill) {
    world.handlers[1] = {GESTURE_ROTATE_START, GESTURE_ROTATING, GESTURE_ROTATE_END};
    CInstance* rotated = world.Add(1, 0, 0, 400, 400);
    auto Place = [](double degrees) {
        const double r = degrees * M_PI / 180.0;
        Finger(1, true, int(std::lround(200 + 100 * std::sin(r))), int(std::lround(200 + 100 * std::cos(r))));
    };
    // A pair younger than the rotate time never rotates, however far it turns.
    Finger(0, true, 200, 200);
    Place(0);
    Frame();
    Place(10);
    Frame();
    Place(20);
    Frame();
    Finger(0, false, 200, 200);
    Finger(1, false, 0, 0);
    Frames(3);
    EXPECT_EQ(world.OfSubtype(GESTURE_ROTATE_START).size(), 0u);
    world.log.clear();

    Finger(0, true, 200, 200);
    Place(20);
    Frame();
    Frames(12);  // still for more than 0.16 s
    double angle = 20;
    int startedAt = -1;
    for (int i = 0; i < 6 && startedAt < 0; ++i) {
        angle += 3;
        Place(angle);
        Frame();
        if (!world.OfSubtype(GESTURE_ROTATE_START).empty()) startedAt = i;
    }
    // Detected once the turn passes 5 degrees (after the second step), reported in the next frame.
    EXPECT_EQ(startedAt, 2);
    angle += 3;
    Place(angle);
    Frame();
    const std::vector<Performed> turning = world.OfSubtype(GESTURE_ROTATING);
    ASSERT_EQ(turning.size(), 1u);
    EXPECT_NEAR(std::fabs(turning[0].Get("relativeangle")), 3.0, 0.7);
    EXPECT_EQ(turning[0].id, rotated->id);
    Finger(0, false, 200, 200);
    Frame();
    const std::vector<Performed> ends = world.OfSubtype(GESTURE_ROTATE_END);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Get("absoluteangle"), turning[0].Get("absoluteangle"));
    EXPECT_EQ(ends[0].Get("relativeangle"), 0.0);
}

TEST_F(GesturesTest, AnInstanceCreatedDuringDispatchWaitsForTheNextEvent) {
    world.handlers[1] = {GESTURE_TAP};
    world.handlers[2] = {kGestureGlobalBase + GESTURE_TAP};
    world.Add(1, 0, 0, 200, 200);
    CInstance* created = nullptr;
    world.onPerform = [&](const Performed& p) {
        if (p.subtype == GESTURE_TAP && !created) created = world.Add(2, 0, 0, 1, 1);
    };
    for (int i = 0; i < 2; ++i) {
        Finger(0, true, 100, 100);
        Frame();
        Finger(0, false, 100, 100);
        Frame();
    }
    ASSERT_NE(created, nullptr);
    // The first tap made it: it missed that tap's global event and got the second one's.
    EXPECT_EQ(world.Subtypes(created->id), std::vector<int>{kGestureGlobalBase + GESTURE_TAP});
    EXPECT_EQ(world.OfSubtype(GESTURE_TAP).size(), 2u);
}

TEST_F(GesturesTest, APressAndReleaseWithinOneFrameIsNotSeen) {
    world.handlers[1] = {GESTURE_TAP};
    world.Add(1, 0, 0, 200, 200);
    // The window side sees the click, but the frame side never holds the button down at a frame.
    IO_OnMouseDown(1, 100, 100);
    IO_OnMouseUp(1, 100, 100);
    inputtest::Step();
    Frame();
    Frames(10);
    EXPECT_TRUE(world.log.empty());
    EXPECT_EQ(Gestures_TouchCount(), 0);
    EXPECT_EQ(Gestures_ActiveCount(), 0);
}

TEST_F(GesturesTest, OnlyNewVersionGamesHaveGestures) {
    GeneralHeader_SetNewerMode(false);
    world.handlers[1] = {GESTURE_TAP};
    world.Add(1, 0, 0, 200, 200);
    Finger(0, true, 100, 100);
    Frame();
    Finger(0, false, 100, 100);
    Frame();
    EXPECT_TRUE(world.log.empty());
    EXPECT_EQ(Gestures_TouchCount(), 0);
}

TEST_F(GesturesTest, EventMapsLiveUntilTheNextFrame) {
    world.handlers[1] = {GESTURE_TAP, GESTURE_DOUBLE_TAP};
    world.Add(1, 0, 0, 200, 200);
    int32_t kept = -1;
    world.onPerform = [&](const Performed&) { kept = Gestures_EventData(); };
    Finger(0, true, 100, 100);
    Frame();
    Finger(0, false, 100, 100);
    Frame();
    ASSERT_GE(kept, 0);
    EXPECT_EQ(Gestures_EventData(), -1);  // outside the dispatch
    EXPECT_NE(DsMap_Lookup(kept), nullptr);
    // The script destroys the map itself and a new map takes its slot: the gesture code leaves it alone.
    DsMap_Destroy(kept);
    const DsMapPair pair{"mine", 1, nullptr};
    const int32_t mine = DsMap_CreateFromPairs(1, &pair);
    ASSERT_EQ(mine, kept);
    Frame();
    EXPECT_NE(DsMap_Lookup(mine), nullptr);
    DsMap_Destroy(mine);

    Finger(0, true, 100, 100);
    Frame();
    Finger(0, false, 100, 100);
    Frame();
    EXPECT_NE(DsMap_Lookup(kept), nullptr);
    Frame();
    EXPECT_EQ(DsMap_Lookup(kept), nullptr);
}

TEST_F(GesturesTest, TheTouchHistoryKeepsSixtyThreeSamples) {
    TouchRecord r;
    for (int i = 0; i < 70; ++i) AddSample(&r, 1000 * i, i, 2 * i);
    int n = 0;
    const TouchSample* s = r.Latest();
    EXPECT_EQ(s->x, 69);
    EXPECT_FLOAT_EQ(s->vx, (69.0f / 96.0f - 68.0f / 96.0f) / 0.001f);
    for (; s; s = r.Before(s)) ++n;
    EXPECT_EQ(n, 63);
    AddSample(&r, 69000, 100, 0);  // the same time as the sample before: no velocity
    EXPECT_EQ(r.Latest()->vx, 0.0f);
}

TEST_F(GesturesTest, SettingsReadBackAsStored) {
    Call(F_gesture_double_tap_time, {RValue(0.25)});
    EXPECT_EQ(Call(F_gesture_get_double_tap_time, {}).val, 0.25);
    Call(F_gesture_drag_distance, {RValue(0.2)});
    EXPECT_EQ(Call(F_gesture_get_drag_distance, {}).val, double(0.2f));
    EXPECT_EQ(Call(F_gesture_get_drag_time, {}).val, 0.16);
    EXPECT_EQ(Call(F_gesture_get_flick_speed, {}).val, 2.0);
    EXPECT_EQ(Call(F_gesture_get_tap_count, {}).val, 1.0);
    Call(F_gesture_rotate_angle, {});  // no argument: nothing changes
    EXPECT_EQ(Call(F_gesture_get_rotate_angle, {}).val, 5.0);
    EXPECT_EQ(Call(F_gesture_get_pinch_angle_away, {}).val, 45.0);
}
}  // namespace
