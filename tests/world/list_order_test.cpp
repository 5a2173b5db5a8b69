// The orders the step's loops keep, against the walks that used to make them: many instances put back
// by depth at once, an instance leaving its object's lists, the step's pending lists, and a room's
// layers found and placed by depth. Each reference below is the walk itself, run over a plain model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "runner/gen8_header.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/step.h"

namespace {
class ListOrder : public WorldFixture {
protected:
    std::vector<std::unique_ptr<CInstance>> made;
    CInstance* Make(float depth) {
        made.push_back(std::make_unique<CInstance>(0.0f, 0.0f, 100001 + int32_t(made.size()), -1, false));
        made.back()->depth = depth;
        return made.back().get();
    }
    void TearDown() override {
        made.clear();
        WorldFixture::TearDown();
    }
};

struct Placed {
    CInstance* inst;
    float listDepth;
};
std::vector<Placed> Read(const InstanceList& list) {
    std::vector<Placed> out;
    for (CInstance* i = list.first; i; i = i->listNext) out.push_back({i, i->listDepth});
    return out;
}
// The walk from the tail: past every node whose recorded depth is greater.
void WalkInsert(std::vector<Placed>& model, CInstance* inst) {
    size_t at = model.size();
    while (at > 0 && inst->depth < model[at - 1].listDepth) --at;
    model.insert(model.begin() + std::ptrdiff_t(at), Placed{inst, inst->depth});
}
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectList(const InstanceList& list, const std::vector<Placed>& model) {
    const std::vector<Placed> got = Read(list);
    ASSERT_EQ(got.size(), model.size());
    EXPECT_EQ(list.count, int32_t(model.size()));
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].inst, model[k].inst) << "place " << k;
        EXPECT_TRUE(SameBits(got[k].listDepth, model[k].listDepth)) << "place " << k;
    }
    // The links agree both ways.
    CInstance* prev = nullptr;
    for (CInstance* i = list.first; i; i = i->listNext) {
        EXPECT_EQ(i->listPrev, prev);
        prev = i;
    }
    EXPECT_EQ(list.last, prev);
}

// Rooms of instances at depths drawn from a small set (ties, negative, fractional, signed zeros,
// infinities and, in some rounds, NaN, which leaves the list out of order), some moved to new depths and
// put back all at once: the places are those of putting them back one by one with the walk.
TEST_F(ListOrder, PuttingManyBackByDepthGivesTheWalksPlaces) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> plain = {-2, -1.5f, -0.0f, 0, 0.5f, 1, 3, 3, 1000.25f, -inf, inf};
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        made.clear();
        const bool withNan = round % 5 == 4;
        auto pick = [&] {
            if (withNan && rng() % 8 == 0) return nan;
            return plain[rng() % plain.size()];
        };
        InstanceList list;
        const int n = 1 + int(rng() % 60);
        // Built one by one, some rounds at ever smaller depths (the head without the walk while the list
        // ascends), others at drawn depths: each is where the walk puts it.
        std::vector<Placed> built;
        const bool falling = round % 4 == 1;
        for (int k = 0; k < n; ++k) {
            CInstance* inst = Make(falling && rng() % 6 ? float(n - k) : pick());
            WalkInsert(built, inst);
            list.InsertByDepth(inst);
        }
        ExpectList(list, built);
        // Moved: none, a few (the walk) or many (the merge), in an order of their own.
        std::vector<CInstance*> moved;
        const int want = round % 3 == 0 ? int(rng() % 4) : int(rng() % (n + 1));
        for (CInstance* i = list.first; i && int(moved.size()) < want; i = i->listNext)
            if (rng() % 2) moved.push_back(i);
        std::shuffle(moved.begin(), moved.end(), rng);
        for (CInstance* i : moved) {
            list.Remove(i);
            i->depth = rng() % 4 == 0 ? i->depth : pick();
        }
        std::vector<Placed> model = Read(list);
        for (CInstance* i : moved) WalkInsert(model, i);
        list.InsertAllByDepth(moved.data(), moved.size());
        ExpectList(list, model);
        // And one more after the list has been through all of that.
        CInstance* extra = Make(falling ? -1000.0f : pick());
        WalkInsert(model, extra);
        list.InsertByDepth(extra);
        ExpectList(list, model);
    }
}

TEST_F(ListOrder, EqualDepthsKeepTheListFirstThenTheMovedInTheirOrder) {
    InstanceList list;
    CInstance* a = Make(1);
    CInstance* b = Make(1);
    CInstance* c = Make(2);
    for (CInstance* i : {a, b, c}) list.InsertByDepth(i);
    std::vector<CInstance*> moved;
    for (int k = 0; k < 12; ++k) moved.push_back(Make(k % 2 ? 1.0f : 0.5f));
    std::vector<Placed> model = Read(list);
    for (CInstance* i : moved) WalkInsert(model, i);
    list.InsertAllByDepth(moved.data(), moved.size());
    ExpectList(list, model);
    // 0.5s in their order, then a, b (already at 1), then the moved 1s in their order, then c.
    EXPECT_EQ(Read(list)[6].inst, a);
    EXPECT_EQ(Read(list)[7].inst, b);
    EXPECT_EQ(Read(list)[8].inst, moved[1]);
    EXPECT_EQ(list.last, c);
}

// The step's depth changes: instances set to new depths during a phase come back in the walk's order.
TEST_F(ListOrder, DepthChangesOfAStepGiveTheWalksOrder) {
    const int32_t obj = AddObject("o");
    StartGame();
    std::vector<CInstance*> all;
    for (int k = 0; k < 40; ++k) all.push_back(Create(obj));
    CRoom* room = Room_Running();
    for (size_t k = 0; k < all.size(); ++k) {
        all[k]->depth = float(int(k % 7) - 3) * 0.5f;
        Step_PendDepthChange(all[k]);
        Step_PendDepthChange(all[k]);  // once only
    }
    EXPECT_EQ(Step_PendingLists().depthChange.count, 40);
    std::vector<Placed> model;
    for (CInstance* i : all) WalkInsert(model, i);
    UpdateActiveLists();
    ExpectList(room->activeInstances, model);
    EXPECT_EQ(Step_PendingLists().depthChange.count, 0);
}

// ---- the pending lists ----
TEST_F(ListOrder, PendingListsHoldAnInstanceOnceAndForgetItWhenItGoes) {
    const int32_t obj = AddObject("o");
    StartGame();
    CInstance* a = Create(obj);
    CInstance* b = Create(obj);
    Step_PendActivation(a);
    Step_PendActivation(b);
    Step_PendActivation(a);
    Step_PendObjectChange(a);
    EXPECT_EQ(Step_PendingLists().activation.count, 2);
    EXPECT_TRUE(Step_PendingLists().activation.Contains(a));
    EXPECT_TRUE(Step_PendingLists().objectChange.Contains(a));
    EXPECT_FALSE(Step_PendingLists().objectChange.Contains(b));
    EXPECT_FALSE(Step_PendingLists().depthChange.Contains(a));
    Step_ClearPendingActivation();
    EXPECT_FALSE(Step_PendingLists().activation.Contains(a));
    Step_PendActivation(b);  // listed again after the list was emptied
    Step_PendActivation(a);
    ASSERT_EQ(Step_PendingLists().activation.count, 2);
    EXPECT_EQ(Step_PendingLists().activation.items[0], b);
    Run_RemovePendingInstance(b);
    EXPECT_EQ(Step_PendingLists().activation.count, 1);
    EXPECT_EQ(Step_PendingLists().activation.items[0], a);
    EXPECT_FALSE(Step_PendingLists().activation.Contains(b));
    Step_PendActivation(b);
    EXPECT_EQ(Step_PendingLists().activation.items[1], b);
    Step_ClearPendingActivation();
    UpdateActiveLists();
    EXPECT_EQ(Step_PendingLists().objectChange.count, 0);
    EXPECT_FALSE(Step_PendingLists().objectChange.Contains(a));
}

// ---- object lists ----
// Instances join and leave the lists of a parent and its child, some joining the same list twice; each
// leaving takes the first node that holds the instance, as the search from the list's head did.
TEST_F(ListOrder, LeavingAnObjectsListsTakesTheFirstNodeOfTheInstance) {
    const int32_t top = AddObject("top");
    const int32_t mid = AddObject("mid", top);
    const int32_t low = AddObject("low", mid);
    Object_LinkParents();
    CObjectType* types[3] = {Object_Get(top), Object_Get(mid), Object_Get(low)};
    std::vector<CInstance*> insts;
    for (int k = 0; k < 6; ++k) insts.push_back(Make(0));
    // Models: own and all lists per type, as sequences of instances.
    std::vector<CInstance*> own[3], all[3];
    auto model = [&](int t, bool add, CInstance* inst) {
        auto drop = [&](std::vector<CInstance*>& v) {
            for (size_t k = 0; k < v.size(); ++k)
                if (v[k] == inst) {
                    v.erase(v.begin() + std::ptrdiff_t(k));
                    return;
                }
        };
        if (add) own[t].push_back(inst); else drop(own[t]);
        for (int p = t; p >= 0; --p) {
            if (add) all[p].push_back(inst); else drop(all[p]);
        }
    };
    auto items = [](const ObjectInstanceList& l) {
        std::vector<CInstance*> v;
        for (auto* n = l.first; n; n = n->next) v.push_back(n->item);
        return v;
    };
    std::mt19937 rng(7);
    for (int step = 0; step < 400; ++step) {
        const int t = int(rng() % 3);
        CInstance* inst = insts[rng() % insts.size()];
        const bool add = rng() % 2 == 0;
        if (add) Object_AddInstance(types[t], inst); else Object_RemoveInstance(types[t], inst);
        model(t, add, inst);
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(items(types[k]->ownInstances), own[k]) << "step " << step;
            ASSERT_EQ(items(types[k]->allInstances), all[k]) << "step " << step;
            EXPECT_EQ(types[k]->ownInstances.Count(), int(own[k].size()));
        }
    }
    // Deleting the middle type and then the instances leaves nothing behind (the sanitizers watch).
    Object_Delete(mid);
    made.clear();
    EXPECT_EQ(Object_Get(top)->allInstances.Count(), 0);
    EXPECT_EQ(Object_Get(low)->ownInstances.Count(), 0);
}

// Instances of distinct depths destroyed: the room deletes them in depth order, each leaving its
// object's lists, and the lists keep the others in creation order.
TEST_F(ListOrder, DestroyingInDepthOrderKeepsTheOthersInCreationOrder) {
    const int32_t parent = AddObject("p");
    const int32_t obj = AddObject("o", parent);
    Object_LinkParents();
    StartGame();
    std::vector<CInstance*> all;
    for (int k = 0; k < 20; ++k) {
        all.push_back(Create(obj));
        all.back()->depth = float(20 - k);
        Step_PendDepthChange(all.back());
    }
    UpdateActiveLists();
    for (size_t k = 0; k < all.size(); k += 3) Command_InstanceDestroy(all[k]);
    Room_Running()->RemoveDestroyedInstances();
    std::vector<CInstance*> kept, own;
    for (size_t k = 0; k < all.size(); ++k)
        if (k % 3) kept.push_back(all[k]);
    for (auto* n = Object_Get(obj)->ownInstances.first; n; n = n->next) own.push_back(n->item);
    EXPECT_EQ(own, kept);
    std::vector<CInstance*> inParent;
    for (auto* n = Object_Get(parent)->allInstances.first; n; n = n->next) inParent.push_back(n->item);
    EXPECT_EQ(inParent, kept);
}

// ---- layers by depth ----
// Layers made, moved and destroyed at random over a few depths, static and dynamic: the list's order is
// the walks' (a new layer after the layers of its depth; a lowered one before those of its new depth, a
// raised one after them) and every depth finds the first layer the walk from the front finds.
TEST_F(ListOrder, LayersByDepthFollowTheWalks) {
    GeneralHeader_SetNewerMode(true);
    StartGame();
    CRoom* room = Room_Running();
    std::vector<CRoomLayer*> model;
    auto insertAt = [&](CRoomLayer* l, bool firstOfDepth) {
        size_t at = model.size();
        if (firstOfDepth) {
            at = 0;
            while (at < model.size() && model[at]->depth < l->depth) ++at;
        } else {
            while (at > 0 && model[at - 1]->depth > l->depth) --at;
        }
        model.insert(model.begin() + std::ptrdiff_t(at), l);
    };
    auto walkFind = [&](int32_t depth, bool dynamicOnly) -> CRoomLayer* {
        for (CRoomLayer* l : model) {
            if (l->depth > depth) break;
            if (l->depth == depth && (!dynamicOnly || l->dynamic)) return l;
        }
        return nullptr;
    };
    std::mt19937 rng(99);
    for (int step = 0; step < 600; ++step) {
        const int32_t depth = int32_t(rng() % 9) * 50 - 200;
        const int op = int(rng() % 4);
        if (op == 0 || model.size() < 3) {
            CRoomLayer* l = rng() % 2 ? Layer_Create(room, depth, nullptr) : Layer_CreateDynamic(room, depth);
            insertAt(l, false);
        } else if (op == 1) {
            CRoomLayer* l = model[rng() % model.size()];
            const int32_t old = l->depth;
            Layer_SetDepth(room, l, depth);
            if (depth != old) {  // the same depth leaves it where it is
                std::erase(model, l);
                insertAt(l, depth < old);
            }
        } else if (op == 2) {
            CRoomLayer* l = model[rng() % model.size()];
            std::erase(model, l);
            Layer_Destroy(room, l->id);
        } else {
            for (int32_t d = -250; d <= 250; d += 50)
                for (bool dyn : {false, true}) ASSERT_EQ(Layer_FindAtDepth(room, d, dyn), walkFind(d, dyn)) << d;
        }
        std::vector<CRoomLayer*> got;
        for (CRoomLayer* l = Layer_RoomState(room)->first; l; l = l->next) got.push_back(l);
        ASSERT_EQ(got, model) << "step " << step;
        EXPECT_EQ(Layer_RoomState(room)->count, int32_t(model.size()));
    }
    // A copy of the room keeps the order and finds the same layers.
    CRoom copy;
    Layer_CopyRoomLayers(&copy, room);
    std::vector<int32_t> ids, copied;
    for (CRoomLayer* l : model) ids.push_back(l->id);
    for (CRoomLayer* l = Layer_RoomState(&copy)->first; l; l = l->next) copied.push_back(l->id);
    EXPECT_EQ(copied, ids);
    for (int32_t d = -250; d <= 250; d += 50) {
        CRoomLayer* found = Layer_FindAtDepth(&copy, d, false);
        CRoomLayer* walked = walkFind(d, false);
        EXPECT_EQ(found ? found->id : -1, walked ? walked->id : -1);
    }
    Layer_FreeRoomState(&copy);
}
}  // namespace
