// Error texts of the interpreter name self by its instance: the object's name and the instance id.
#include <gtest/gtest.h>

#include <string>

#include "core/instance_fwd.h"
#include "support/fake_game.h"
#include "support/vm_harness.h"

namespace {

TEST(VMSelfId, AnUnsetReadNamesSelfsObjectAndAGlobalObjectSelfNoInstance) {
    VMHarness vm;
    FakeWorld world;
    Instance_SetWorld(&world);
    world.objectNames[3] = "obj_player";
    FakeInstance* player = world.Add(100005, 3);
    RValue r;
    const std::string tail = ".<unknown variable>(100000, -2147483648) not set before reading it.";
    // self is an instance of obj_player: its object names the read.
    EXPECT_EQ(vm.Run("push.v $hp$\nret.v", &r, player->Inst(), player->Inst()), "Variable obj_player" + tail);
    // self that is no instance (a plain object, as the global object in global initialisation).
    QDObjectBase plain(1, VALUE_UNSET);
    CInstance* notInstance = reinterpret_cast<CInstance*>(&plain);
    EXPECT_EQ(vm.Run("push.v $hp$\nret.v", &r, notInstance, notInstance), "Variable <unknown_object>" + tail);
    Instance_SetWorld(nullptr);
}

}  // namespace
