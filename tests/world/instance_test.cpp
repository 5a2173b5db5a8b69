// Instances: motion setters, depth order, object changes, copies, the with-list and the save record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/value.h"
#include "core/variable_ids.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/step.h"
#include "support/save_state_memory.h"

namespace {
class Instances : public WorldFixture {};
using testsupport::MemoryState;

TEST_F(Instances, MotionSettersKeepDirectionAndSpeedConsistent) {
    CInstance inst(0, 0, 100001, -1, false);
    EXPECT_EQ(inst.object_index, 0);  // -1 becomes 0, with no object type
    EXPECT_EQ(inst.object, nullptr);

    inst.SetHspeed(3);
    inst.SetVspeed(-4);
    EXPECT_NEAR(inst.direction, 53.1301f, 1e-4);
    EXPECT_EQ(inst.speed, 5.0f);

    inst.SetHspeed(0);
    inst.SetVspeed(5);
    EXPECT_EQ(inst.direction, 270.0f);

    inst.SetDirection(90);
    inst.SetSpeed(2);
    EXPECT_EQ(inst.hspeed, 0.0f);  // cos(90 degrees) in single precision is snapped
    EXPECT_FALSE(std::signbit(inst.hspeed));
    EXPECT_EQ(inst.vspeed, -2.0f);

    struct Case {
        float in, out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case c : {Case{-30, 330}, Case{725, 5}, Case{360, 0}, Case{-360, 0}, Case{-1e-8f, 0}, Case{1e30f, std::fmod(1e30f, 360.0f)},
                         Case{std::nanf(""), 0}, Case{inf, 0}, Case{-inf, 0}}) {
        SCOPED_TRACE(c.in);
        inst.SetDirection(c.in);  // every one ends at once, inside 0 <= d < 360
        EXPECT_EQ(inst.direction, c.out);
        EXPECT_TRUE(inst.direction >= 0 && inst.direction < 360);
    }
}

TEST_F(Instances, FrictionStopsInsteadOfReversingAndGravityAddsMotion) {
    CInstance inst(0, 0, 100001, -1, false);
    inst.SetDirection(0);
    inst.SetSpeed(0.5f);
    inst.friction = 1;
    inst.ApplyFrictionGravity();
    EXPECT_EQ(inst.speed, 0.0f);
    EXPECT_EQ(inst.hspeed, 0.0f);

    inst.SetSpeed(3);
    inst.ApplyFrictionGravity();
    EXPECT_EQ(inst.speed, 2.0f);

    CInstance falling(0, 0, 100002, -1, false);
    falling.gravity = 0.5f;  // gravity_direction 270: down
    falling.ApplyFrictionGravity();
    falling.ApplyFrictionGravity();
    EXPECT_EQ(falling.vspeed, 1.0f);
    EXPECT_EQ(falling.direction, 270.0f);
}

TEST_F(Instances, EqualDepthsKeepInsertionOrderAndSmallerDepthsComeFirst) {
    InstanceList list;
    CInstance a(0, 0, 1, -1, false), b(0, 0, 2, -1, false), c(0, 0, 3, -1, false), d(0, 0, 4, -1, false);
    a.depth = 5;
    b.depth = 5;
    c.depth = 1;
    d.depth = 9;
    for (CInstance* i : {&a, &b, &c, &d}) list.InsertByDepth(i);
    std::vector<int32_t> order;
    for (CInstance* i = list.first; i; i = i->listNext) order.push_back(i->id);
    EXPECT_EQ(order, (std::vector<int32_t>{3, 1, 2, 4}));
    b.depth = -100;  // a later depth change does not disturb the walk: the recorded depth counts
    CInstance e(0, 0, 5, -1, false);
    e.depth = 5;
    list.InsertByDepth(&e);
    EXPECT_EQ(b.listNext, &e);
    for (CInstance* i : {&a, &b, &c, &d, &e}) list.Remove(i);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
}

TEST_F(Instances, SpriteChangesKeepAFrameInsideTheNewSprite) {
    for (int n = 0; n < 8; ++n) AddSprite({.frames = 4});  // sprite 7 has four frames
    CInstance inst(0, 0, 100001, -1, false);
    inst.image_index = 2.5f;
    inst.SetSpriteIndex(7);
    EXPECT_EQ(inst.image_index, 2.5f);
    inst.image_index = 4.0f;
    inst.SetSpriteIndex(7);
    EXPECT_EQ(inst.image_index, 0.0f);
    inst.image_index = 0.5f;
    inst.SetSpriteIndex(99);  // no such sprite: no frames
    EXPECT_EQ(inst.image_index, 0.0f);
}

TEST_F(Instances, AnObjectChangeTakesEffectOnTheListsWhenTheStepAppliesIt) {
    const int32_t a = AddObject("A");
    const int32_t b = AddObject("B");
    Object_Get(b)->depth = -3;
    StartGame();
    CInstance* inst = Create(a);
    Command_InstanceChange(inst, b, false);
    EXPECT_EQ(inst->object_index, b);
    EXPECT_EQ(Object_Get(a)->ownInstances.Count(), 1);  // still on its former type's list
    EXPECT_EQ(Object_Get(b)->ownInstances.Count(), 0);
    EXPECT_EQ(inst->depth, -3.0f);  // the older mode takes the new type's depth at once
    UpdateActiveLists();
    EXPECT_EQ(Object_Get(a)->ownInstances.Count(), 0);
    EXPECT_EQ(Object_Get(b)->ownInstances.Count(), 1);
    EXPECT_EQ(inst->previousObject, nullptr);
}

TEST_F(Instances, ChangesAndActivationInOneStepLeaveOneEntryOnTheNewTypesLists) {
    const int32_t a = AddObject("A");
    const int32_t b = AddObject("B");
    StartGame();
    CInstance* inst = Create(a);
    inst->SetDeactivated(true);
    Step_PendActivation(inst);
    UpdateActiveLists();
    // Changed while deactivated, then activated in the same step.
    Command_InstanceChange(inst, b, false);
    inst->SetDeactivated(false);
    Step_PendActivation(inst);
    UpdateActiveLists();
    EXPECT_EQ(Object_Get(a)->allInstances.Count(), 0);
    EXPECT_EQ(Object_Get(b)->ownInstances.Count(), 1);
    EXPECT_EQ(Object_Get(b)->allInstances.Count(), 1);
    // Changed while active, then deactivated in the same step: off both types' lists.
    Command_InstanceChange(inst, a, false);
    inst->SetDeactivated(true);
    Step_PendActivation(inst);
    UpdateActiveLists();
    EXPECT_EQ(Object_Get(a)->allInstances.Count() + Object_Get(b)->allInstances.Count(), 0);
}

TEST_F(Instances, ACopyTakesVariablesAndPathAndKeepsItsOwnBookkeeping) {
    Variable_InitTables(0, 2);
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* src = Create(a, 10, 20);
    RValue_SetReal(src->GetSlot(1), 42);
    src->path_index = 3;
    src->path_position = 0.25f;
    src->passStamp = 99;
    CInstance copy(0, 0, 7, -1, false);
    RValue_SetString(copy.GetSlot(0), "replaced");
    copy.CopyFrom(src, false);
    EXPECT_EQ(copy.id, src->id);
    EXPECT_EQ(copy.x, 10.0f);
    EXPECT_EQ(copy.path_index, 3);
    EXPECT_EQ(copy.path_position, 0.25f);
    EXPECT_EQ(copy.GetSlot(1)->val, 42.0);
    EXPECT_EQ(copy.GetSlot(0)->Kind(), VALUE_UNSET);  // the source never set it
    EXPECT_NE(copy.passStamp, 99u);
    EXPECT_EQ(Object_Get(a)->ownInstances.Count(), 1);  // not joined
    Variable_FreeTables();
}

TEST_F(Instances, TheWithListKeepsOneEntryPerInstanceAtTheTail) {
    CInstance a(0, 0, 1, -1, false), b(0, 0, 2, -1, false), c(0, 0, 3, -1, false);
    EXPECT_FALSE(a.AddToWithListWasPresent());
    b.AddToWithList();
    c.AddToWithList();
    EXPECT_TRUE(a.AddToWithListWasPresent());  // moves to the tail
    EXPECT_EQ(WithList_Count(), 3);
    CInstance* out[4] = {};
    WithRecord record;
    CInstance** end = WithList_TakeAll(out, &record);
    EXPECT_EQ(end - out, 3);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], &b);
    EXPECT_EQ(out[2], &c);
    EXPECT_EQ(record.pending, &a);
    EXPECT_EQ(WithList_Count(), 0);
}

TEST_F(Instances, TheSaveRecordRoundTripsAndReadsOnlyWhatItHolds) {
    Variable_InitTables(0, 3);
    const int32_t a = AddObject("A");
    StartGame();
    CInstance* src = Create(a, 12.5f, -3);
    src->SetHspeed(2);
    src->SetAlarm(4, 17);
    src->timeline_index = 2;
    src->timeline_loop = 1;
    src->layer = 9;
    src->image_blend = 0x123456;
    RValue_SetReal(src->GetSlot(0), 1.5);
    RValue_SetString(src->GetSlot(2), "kept");
    MemoryState state;
    src->Serialise(&state);
    const size_t recordSize = state.bytes.size();

    CInstance back(0, 0, 0, -1, false);
    ASSERT_TRUE(back.Deserialise(&state, false));
    EXPECT_EQ(state.pos, recordSize);
    EXPECT_EQ(back.id, src->id);
    EXPECT_EQ(back.object_index, a);
    EXPECT_EQ(back.x, 12.5f);
    EXPECT_EQ(back.hspeed, 2.0f);
    EXPECT_EQ(back.GetAlarm(4), 17);
    EXPECT_EQ(back.timeline_index, 2);
    EXPECT_EQ(back.timeline_loop, 1);
    EXPECT_EQ(back.layer, 9);
    EXPECT_EQ(back.image_blend, 0x123456u);
    EXPECT_EQ(back.GetSlot(0)->val, 1.5);
    EXPECT_STREQ(RValue_GetText(back.GetSlot(2)), "kept");
    EXPECT_EQ(debugTap.text, "");

    // A record from a game with more variables: the warning, the extra value read and dropped, and the
    // data after the record still where it should be.
    MemoryState more;
    src->Serialise(&more);
    const size_t countAt = 64 * 4;  // after the 64 four-byte fields
    const int32_t four = 4;
    memcpy(more.bytes.data() + countAt, &four, 4);
    RValue extra;
    RValue_SetReal(&extra, 8);
    RValue_Serialise(&extra, &more);
    more.WriteS32(0x51515151);
    CInstance wide(0, 0, 0, -1, false);
    ASSERT_TRUE(wide.Deserialise(&more, false));
    EXPECT_EQ(more.ReadS32(), 0x51515151);
    EXPECT_EQ(debugTap.text, "WARNING! game_load variable mismatch - unpredictable results!\n");

    // A record that claims a billion values sizes nothing from it and fails when the data runs out.
    MemoryState huge;
    src->Serialise(&huge);
    const int32_t billion = 1000000000;
    memcpy(huge.bytes.data() + countAt, &billion, 4);
    CInstance truncated(0, 0, 0, -1, false);
    EXPECT_FALSE(truncated.Deserialise(&huge, false));
    // And one cut inside its fixed fields.
    MemoryState cut;
    cut.bytes.assign(state.bytes.begin(), state.bytes.begin() + 40);
    CInstance short1(0, 0, 0, -1, false);
    EXPECT_FALSE(short1.Deserialise(&cut, false));
    Variable_FreeTables();
}

// The fields that the walks of every step and draw read or write of each instance (skipping, finding the
// event, the animation, the motion, the previous position, the position setters and their dirty list,
// the room's drawing) lie within three cache lines: a field put in among them, or one of them moved out
// to the rest, makes each walk of a large room fetch more lines per instance.
TEST_F(Instances, TheWalkedFieldsLieWithinThreeCacheLines) {
    CInstance inst(0, 0, 100001, -1, false);
    struct Field {
        const char* name;
        const void* at;
        size_t size;
    };
#define QD_FIELD(f) Field{#f, &inst.f, sizeof inst.f}
    const Field walked[] = {
        QD_FIELD(bboxDirty),  QD_FIELD(visible),      QD_FIELD(persistent),    QD_FIELD(marked),
        QD_FIELD(deactivated), QD_FIELD(destroyed),   QD_FIELD(timeline_running), QD_FIELD(passStamp),
        QD_FIELD(object_index), QD_FIELD(object),     QD_FIELD(skeleton),      QD_FIELD(x),
        QD_FIELD(y),          QD_FIELD(xprevious),    QD_FIELD(yprevious),     QD_FIELD(hspeed),
        QD_FIELD(vspeed),     QD_FIELD(friction),     QD_FIELD(gravity),       QD_FIELD(sprite_index),
        QD_FIELD(image_index), QD_FIELD(image_speed), QD_FIELD(image_xscale),  QD_FIELD(image_yscale),
        QD_FIELD(image_angle), QD_FIELD(image_alpha), QD_FIELD(image_blend),   QD_FIELD(path_index),
        QD_FIELD(path_position), QD_FIELD(path_positionprevious), QD_FIELD(depth), QD_FIELD(listNext),
        QD_FIELD(boxDirtyNode),
    };
#undef QD_FIELD
    const auto* lo = static_cast<const char*>(walked[0].at);
    const auto* hi = lo;
    for (const Field& f : walked) {
        lo = std::min(lo, static_cast<const char*>(f.at));
        hi = std::max(hi, static_cast<const char*>(f.at) + f.size);
    }
    EXPECT_LE(hi - lo, 3 * 64) << "the walked fields spread over " << (hi - lo) << " bytes";
    // The fields only some code uses lie outside the span.
    for (const void* cold : {static_cast<const void*>(&inst.alarm), static_cast<const void*>(&inst.creationCode),
                             static_cast<const void*>(&inst.movedNode), static_cast<const void*>(&inst.treeRect)}) {
        const auto* c = static_cast<const char*>(cold);
        EXPECT_TRUE(c < lo || c >= hi);
    }
}

}  // namespace
