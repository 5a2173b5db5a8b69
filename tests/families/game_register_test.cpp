// The game family as the registry sees it: 102 built-ins in their order with their counts and flags,
// and one handler for move_bounce and move_bounce_solid.
#include <gtest/gtest.h>

#include <string>

#include "core/function_registry.h"
#include "support/world_fixture.h"
#include "families/game_register.h"
#include "world/builtins.h"

namespace {
// Registers the game family into an emptied function registry and reads it back by id, so that
// position, name, argument count and flag byte are all checked through Function_Get. The registry
// is global, so the fixture empties it again before the base teardown runs.
class GameRegister : public WorldFixture {
protected:
    void TearDown() override {
        Function_FreeAll();
        WorldFixture::TearDown();
    }
    struct Row {
        std::string name;
        BuiltinHandler handler;
        int32_t argc;
        uint8_t flag;
    };
    static Row At(int32_t id) {
        const char* name = nullptr;
        BuiltinHandler h = nullptr;
        int32_t argc = 0;
        uint8_t flag = 0;
        Function_Get(id, &name, &h, &argc, &flag);
        // std::string cannot be built from a null pointer, so a name left null becomes empty and
        // fails the comparison instead of crashing.
        return Row{name ? name : "", h, argc, flag};
    }
};

TEST_F(GameRegister, TheHundredAndTwoInTheirOrder) {
    Function_FreeAll();
    GameFunctions_Register();
    const struct {
        int32_t id;
        const char* name;
        int32_t argc;
    } anchors[] = {{0, "move_random", 2},           {12, "move_bounce", 1},          {31, "mp_grid_create", 6},
                   {42, "mp_grid_to_ds_grid", 1},    {57, "instance_position_list", 4}, {81, "room_goto", 1},
                   {89, "game_load", 1},             {95, "sleep", 1},                {101, "rectangle_in_circle", 7},
                   {102, "room_instance_add", 4}};
    for (const auto& a : anchors) {
        const Row r = At(a.id);
        EXPECT_EQ(r.name, a.name) << a.id;
        EXPECT_EQ(r.argc, a.argc) << a.name;
    }
    int flagged = 0;
    // The sum covers ids 0 to 101 and leaves out 102, which the anchors do check. Flags are added
    // as numbers, so a flag of 2 would count twice.
    for (int32_t id = 0; id < 102; ++id) flagged += At(id).flag;
    EXPECT_EQ(flagged, 4 + 12 + 2 + 6);
    EXPECT_EQ(At(12).handler, At(13).handler);  // move_bounce and move_bounce_solid
    EXPECT_EQ(At(13).name, "move_bounce_solid");
}
}  // namespace
