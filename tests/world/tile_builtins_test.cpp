// The legacy tile built-ins called by name on a running room: a new tile's defaults, the reports for a
// missing background and an unknown id, the results tile_get_ids leaves alone, and the per-depth
// operations, which change tiles in place without re-ordering the array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/background_table.h"
#include "core/error_report.h"
#include "core/ref_array.h"
#include "support/builtin_calls.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/room.h"
#include "world/room_tiles.h"
#include "world/tile_builtins.h"

using testsupport::CallByName;
using testsupport::Num;

namespace {
// Calls go by name, so the functions must be registered and a room running before the first one.
// Tests tell tiles apart by the id tile_add returns, and each test starts from a room without
// tiles.
class TileBuiltins : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        TileFunctions_Register();
        // Add passes background 0, and tile_add refuses an index with no background, so this one
        // must exist before the first tile.
        Background_CreateEmpty();
        StartGame();
    }
    static double Call(const char* name, std::vector<RValue> args) { return CallByName(name, std::move(args)).val; }
    static std::vector<double> Ids(const RValue& r) {
        std::vector<double> out;
        // A result that is not an array becomes {-999}, which matches no expected list, so the
        // comparison fails instead of reading an array that is not there.
        if (r.Kind() != VALUE_ARRAY) return {-999};
        for (int i = 0; i < r.pRefArray->rows[0].length; ++i) out.push_back(r.pRefArray->rows[0].cells[i].val);
        return out;
    }
    // tile_add(0, 0, 0, 16, 16, x, y, depth).
    static double Add(float x, float y, float depth) {
        return Call("tile_add", {Num(0), Num(0), Num(0), Num(16), Num(16), Num(x), Num(y), Num(depth)});
    }
    static std::string Shown() { return Error_LastText() ? Error_LastText() : ""; }
};

TEST_F(TileBuiltins, NewTileDefaultsAndReports) {
    testsupport::ErrorsReturn errors;
    // No background 7 exists, so the call gives -1 in place of an id.
    EXPECT_EQ(Call("tile_add", {Num(7), Num(0), Num(0), Num(1), Num(1), Num(0), Num(0), Num(0)}), -1);
    EXPECT_EQ(Shown(), "Background does not exist.");
    const double id = Add(10, 20, 5);
    EXPECT_EQ(Call("tile_exists", {Num(id)}), 1);
    const struct {
        const char* getter;
        double want;
    } defaults[] = {{"tile_get_xscale", 1}, {"tile_get_yscale", 1}, {"tile_get_blend", 16777215},
                    {"tile_get_alpha", 1},  {"tile_get_visible", 1}, {"tile_get_x", 10},
                    {"tile_get_depth", 5},  {"tile_get_width", 16}};
    for (const auto& d : defaults) EXPECT_EQ(Call(d.getter, {Num(id)}), d.want) << d.getter;
    errors.Clear();
    // An unknown id reads as 0, which is also a valid position; the report tells the two apart.
    EXPECT_EQ(Call("tile_get_x", {Num(id + 100)}), 0);
    EXPECT_EQ(Shown(), "Tile does not exist.");
    errors.Clear();
    Call("tile_set_alpha", {Num(id + 100), Num(0.5)});
    EXPECT_EQ(Shown(), "Tile does not exist.");
    // The failed write did not fall on the tile that exists: its alpha is still 1, not 0.5.
    EXPECT_EQ(Call("tile_get_alpha", {Num(id)}), 1);
}

TEST_F(TileBuiltins, IdListsAndTheirUntouchedResults) {
    testsupport::ErrorsReturn errors;
    // No tiles: both lists leave the prepared result.
    EXPECT_NE(CallByName("tile_get_ids", {}).Kind(), VALUE_ARRAY);
    EXPECT_NE(CallByName("tile_get_ids_at_depth", {Num(3)}).Kind(), VALUE_ARRAY);
    const double a = Add(0, 0, 3), b = Add(0, 0, 4), c = Add(0, 0, 3);
    EXPECT_EQ(Ids(CallByName("tile_get_ids", {})), (std::vector<double>{a, b, c}));
    EXPECT_EQ(Ids(CallByName("tile_get_ids_at_depth", {Num(3)})), (std::vector<double>{a, c}));
    // With tiles in the room but none at depth 9, the result is an array of one 0, unlike the
    // empty room above, where no array is made.
    EXPECT_EQ(Ids(CallByName("tile_get_ids_at_depth", {Num(9)})), (std::vector<double>{0}));
    errors.Clear();
    // Three tiles are present, yet the surplus argument alone keeps the list from being made.
    EXPECT_NE(CallByName("tile_get_ids", {Num(1)}).Kind(), VALUE_ARRAY);
    EXPECT_EQ(Shown(), "Incorrect argument count");
}

TEST_F(TileBuiltins, LayerOperationsWorkInPlace) {
    // Each tile is 16 x 16, so a covers x 0..16, b 32..48 and c 8..24; a and c share a depth and
    // overlap.
    const double a = Add(0, 0, 10), b = Add(32, 0, 20), c = Add(8, 0, 10);
    Call("tile_set_depth", {Num(a), Num(30)});
    EXPECT_EQ(Call("tile_get_id", {Num(0)}), a);  // not re-ordered
    // Back at 10, a is again in c's layer, which the layer calls below rely on.
    Call("tile_set_depth", {Num(a), Num(10)});
    Call("tile_layer_hide", {Num(10)});
    EXPECT_EQ(Call("tile_get_visible", {Num(a)}) + Call("tile_get_visible", {Num(c)}), 0);
    EXPECT_EQ(Call("tile_get_visible", {Num(b)}), 1);
    Call("tile_layer_show", {Num(10)});
    EXPECT_EQ(Call("tile_get_visible", {Num(c)}), 1);
    Call("tile_layer_shift", {Num(10), Num(2), Num(3)});
    EXPECT_EQ(Call("tile_get_x", {Num(c)}), 10);
    EXPECT_EQ(Call("tile_get_y", {Num(a)}), 3);
    // Point (12, 8) lies in a (x 2..18) and c (x 10..26); a's centre (10, 11) is nearer than c's (18, 11).
    EXPECT_EQ(Call("tile_layer_find", {Num(10), Num(12), Num(8)}), a);
    // b is at depth 20, was not shifted and starts at x = 32, so it misses the point.
    EXPECT_EQ(Call("tile_layer_find", {Num(20), Num(12), Num(8)}), -1);
    Call("tile_layer_depth", {Num(10), Num(15)});
    EXPECT_EQ(Call("tile_get_depth", {Num(c)}), 15);
    Call("tile_layer_delete_at", {Num(15), Num(20), Num(8)});  // only c covers x = 20
    EXPECT_EQ(Call("tile_exists", {Num(c)}), 0);
    EXPECT_EQ(Call("tile_exists", {Num(a)}), 1);
    // a moved to 15 along with c, so it goes now; b at 20 is the one tile left and becomes index
    // 0.
    Call("tile_layer_delete", {Num(15)});
    EXPECT_EQ(Call("tile_get_count", {}), 1);
    EXPECT_EQ(Call("tile_get_id", {Num(0)}), b);
}
}  // namespace
