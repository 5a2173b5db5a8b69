// Room layers: ROOM layer records into resources and running copies, depth order and dynamic layers,
// instance binding, saved layer state, and the layer, element and tilemap built-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "draw/world_draw_builtins.h"
#include "core/function_registry.h"
#include "core/ref_array.h"
#include "packer/lib/asset_writer.h"
#include "runner/gen8_header.h"
#include "support/builtin_calls.h"
#include "support/save_state_memory.h"
#include "support/values.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/layer_builtins.h"
#include "world/layer_state.h"
#include "world/layers.h"
#include "world/room.h"
#include "engine/game_step.h"
#include "assets/background_table.h"
#include "assets/background.h"
#include "world/world_hooks.h"

using testsupport::CallByName;
using testsupport::MemoryState;
using testsupport::Num;
using testsupport::Str;

namespace {
// A tile set 0 of 16x16 tiles, 10 tiles, 4 frames of 0.1 s.
class Layers : public WorldFixture {
protected:
    // The base SetUp has to run before the layer built-ins are registered, because Call and
    // CallArray look every function up by name. The tile set created here is the one the tests
    // pass as tile set 0, so its ten tiles make 0 to 9 the valid tile indices throughout.
    void SetUp() override {
        WorldFixture::SetUp();
        LayerFunctions_Register();
        GeneralHeader_SetNewerMode(true);
        // Tile set 0: 16 x 16 tiles, ten of them, four frames of a tenth of a second each.
        CBackground* ts = Background_Get(Background_CreateEmpty());
        ts->tileWidth = ts->tileHeight = 16;
        ts->tileCount = 10;
        ts->framesPerTile = 4;
        // Frame length is counted in microseconds: 100000 of them are the tenth of a second named
        // above, so four frames make a cycle of 0.4 s.
        ts->frameLength = 100000;
    }
    CRoom* Running() { return Room_Running(); }
    // A null error text becomes an empty string, since building a std::string from a null pointer
    // is undefined and would crash the test instead of failing the comparison.
    static std::string LastShown() { return Error_LastText() ? Error_LastText() : ""; }
    // Only the numeric field of the result is returned. Where the kind of the result matters, as
    // with layer_get_name, a test has to use CallByName itself, and arrays go through CallArray.
    double Call(const char* name, std::vector<RValue> args) { return CallByName(name, std::move(args)).val; }
    // Copies the numbers of the array's first row. A result that is not an array comes back as the
    // single value -999, which no test expects, so the comparison fails rather than reading
    // through a wrong pointer.
    std::vector<double> CallArray(const char* name, std::vector<RValue> args) {
        RValue r = CallByName(name, std::move(args));
        std::vector<double> out;
        if (r.Kind() != VALUE_ARRAY) return {-999};
        for (int i = 0; i < r.pRefArray->rows[0].length; ++i) out.push_back(r.pRefArray->rows[0].cells[i].val);
        return out;
    }
    // Walks the element list from first to last, so the result shows the order of the list as well
    // as its content.
    static std::vector<int32_t> Ids(const CRoomLayer* l) {
        std::vector<int32_t> ids;
        for (const CRoomLayerElement* e = l->elements.first; e; e = e->next) ids.push_back(e->id);
        return ids;
    }
    // Follows the room's layer list in its stored order without sorting, which lets the tests read
    // the depth order directly. It works on resource rooms and on the running room alike.
    static std::vector<int32_t> LayerIds(CRoom* room) {
        std::vector<int32_t> ids;
        for (const CRoomLayer* l = Layer_RoomState(room)->first; l; l = l->next) ids.push_back(l->id);
        return ids;
    }
};

// ---- ROOM layer records ----
class LayerRecords : public Layers {
protected:
    packer::AssetWriter w;
    std::vector<uint8_t> bytes;  // the loaded file: resource names and cells point into it
    // Adds one room whose records come in the depth order 100, 0, 50, 200, so a loader that kept
    // the record order would be noticed. The tilemap is 4 by 3 and needs 12 cells; a smaller count
    // gives a record that claims more cells than it has. Cell values run 0 to 9 and then start
    // again, so they stay inside the ten tiles of tile set 0.
    void AddRoom(size_t cells = 12) {
        packer::RoomSpec r;
        r.name = "rm";
        r.format = 2;
        packer::RoomLayerSpec bg;
        bg.name = "Background";
        bg.id = 6, bg.type = 1, bg.depth = 100;
        bg.bgSprite = 3;
        bg.bgColour = 0xFFFFFFFF;
        packer::RoomLayerSpec inst;
        inst.name = "Instances";
        inst.id = 7, inst.type = 2, inst.depth = 0;
        inst.instances = {100001, 100002};
        packer::RoomLayerSpec assets;
        assets.name = "Assets";
        assets.id = 8, assets.type = 3, assets.depth = 50;
        // The last number of a tile packs alpha above colour: 0x80123456 has to load as alpha
        // 0x80, that is 128/255, and blend 0x123456. Both tiles come before the sprite in record
        // order, which the list order checks depend on.
        assets.tiles = {{1, 2, 5, 16, 32, 8, 8, 1, 1, 0x80123456}, {3, 4, 5, 0, 0, 8, 8, 1, 1, 0xFFFFFFFF}};
        assets.sprites = {{"Tree", 2, 10, 20, 1, 1, 0xFFFFFFFF, 1, 0, 0, 0}};
        packer::RoomLayerSpec tiles;
        tiles.name = "Tiles_1";
        tiles.id = 9, tiles.type = 4, tiles.depth = 200;
        tiles.tileset = 0, tiles.mapWidth = 4, tiles.mapHeight = 3;
        for (uint32_t i = 0; i < cells; ++i) tiles.cells.push_back(i % 10);
        r.layers = {bg, inst, assets, tiles};
        w.AddRoom(r);
    }
    bool Load() {
        std::string error;
        // The image goes into the member, not a local, because the loaded room keeps pointers into
        // it. Building again while a room is in use would leave those pointers dangling.
        bytes = w.Build(&error);
        EXPECT_FALSE(bytes.empty()) << error;
        return ReadChunk(bytes, "ROOM", Room_Load);
    }
};

TEST_F(LayerRecords, AllFourTypesLoadIntoTheResourceAndCopyIntoTheRunningRoom) {
    AddRoom();
    ASSERT_TRUE(Load());
    CRoom* res = Room_Get(0);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(LayerIds(res), (std::vector<int32_t>{7, 8, 6, 9}));  // by depth 0, 50, 100, 200
    // The ids in the file are 6 to 9, and the highest one is remembered so that layers made at run
    // time cannot collide with loaded ones.
    EXPECT_EQ(Layer_State().maxLoadedId, 9);

    CRoomLayer* assets = Layer_GetById(res, 8);
    // Two tiles and one sprite. The assertion is fatal because the lines below follow the first
    // and last pointers of this list.
    ASSERT_EQ(assets->elements.count, 3);
    // Front insertion: the resource holds the records reversed (sprite, tile 2, tile 1).
    const CRoomLayerElement* first = assets->elements.first;
    EXPECT_EQ(first->kind, LAYER_ELEMENT_SPRITE);
    EXPECT_STREQ(first->name, "Tree");
    // The cast is valid only because the list is reversed: the last element is the first tile
    // record, the one with left 16 and the half-transparent colour.
    const auto* tile1 = static_cast<const CRoomLayerTile*>(assets->elements.last);
    EXPECT_EQ(tile1->blend, 0x123456u);
    EXPECT_FLOAT_EQ(tile1->alpha, 128.0f / 255.0f);
    EXPECT_EQ(tile1->left, 16);
    const auto* bg = static_cast<const CRoomLayerBackground*>(Layer_GetById(res, 6)->elements.first);
    EXPECT_EQ(bg->settings->blend, 0xFFFFFF);
    EXPECT_FLOAT_EQ(bg->settings->alpha, 1.0f);
    // The element takes the name of its layer record, which is what later lets
    // layer_background_get_id find a loaded background by name.
    EXPECT_STREQ(bg->name, "Background");

    const auto* resMap = static_cast<const CRoomLayerTilemap*>(Layer_GetById(res, 9)->elements.first);
    // Cells are wider than a byte, so the pointer is viewed as bytes to test whether it lies
    // inside the loaded image.
    const auto* cells = reinterpret_cast<const uint8_t*>(resMap->cells);
    EXPECT_TRUE(cells >= bytes.data() && cells < bytes.data() + bytes.size()) << "resource cells stay in the file";

    Room_SetOrder({0});
    Run_StartGame();
    CRoom* run = Running();
    ASSERT_NE(run, res);
    CRoomLayer* runAssets = Layer_GetById(run, 8);
    std::vector<int32_t> resIds = Ids(assets), runIds = Ids(runAssets);
    // Ids are the same in both rooms and only the order differs: sprite, tile 2, tile 1 in the
    // resource becomes tile 1, tile 2, sprite in the running room.
    EXPECT_EQ(runIds, std::vector<int32_t>(resIds.rbegin(), resIds.rend())) << "the copy is in record order";
    auto* runMap = static_cast<CRoomLayerTilemap*>(Layer_GetById(run, 9)->elements.first);
    EXPECT_NE(runMap->cells, resMap->cells);
    // Cell 0 was loaded as 0, so a 7 showing up in the resource would mean that both rooms share
    // one cell buffer.
    runMap->cells[0] = 7;
    EXPECT_EQ(resMap->cells[0], 0u) << "changing the running copy leaves the resource alone";

    // Run-time layer ids continue above the loaded maximum, for both kinds of run-time layer.
    EXPECT_EQ(Call("layer_create", {Num(10)}), 10);
    // The argument 5 is the depth, not the id. With 9 loaded and 10 just taken by layer_create,
    // the next id from the shared counter is 11.
    EXPECT_EQ(Layer_CreateDynamic(run, 5)->id, 11);
    // The layer is named "Tiles_1", so this lookup succeeds only if names are compared without
    // regard to case.
    EXPECT_EQ(Call("layer_get_id", {Str("tiles_1")}), 9);
    EXPECT_EQ(Call("layer_tilemap_get_id", {Str("Tiles_1")}), runMap->id);
    // The inner call turns layer 6 into the id of its background element, and the outer one reads
    // that element. 16777215 is 0xFFFFFF, the colour without its alpha byte.
    EXPECT_EQ(Call("layer_background_get_blend", {Num(Call("layer_background_get_id", {Num(6)}))}), 16777215);
}

TEST_F(LayerRecords, RecordsOutsideTheChunkFailTheLoad) {
    AddRoom(5);  // a tilemap of 4x3 with 5 cells
    EXPECT_FALSE(Load());
    // A failed load must not leave a half-read room in the table, even though the three layers
    // before the short tilemap were complete.
    EXPECT_EQ(Room_Count(), 0);
}

TEST_F(LayerRecords, WritingResourceCellsCopiesThemOutOfTheFile) {
    AddRoom();
    ASSERT_TRUE(Load());
    std::vector<uint8_t> before = bytes;
    Room_SetOrder({0});
    Run_StartGame();
    // From here the tilemap built-ins work on the resource of room 0 instead of the running copy.
    // The element id is therefore taken from the resource as well.
    Layer_SetTargetRoom(0);
    const int32_t id = static_cast<CRoomLayerTilemap*>(Layer_GetById(Room_Get(0), 9)->elements.first)->id;
    EXPECT_TRUE(CallByName("tilemap_set", {Num(id), Num(3), Num(0), Num(0)}).val);
    EXPECT_EQ(Call("tilemap_get", {Num(id), Num(0), Num(0)}), 3);
    // The write reached the resource, as tilemap_get shows, yet the image is byte for byte the
    // same. The cells must have been copied to memory of their own before the first change.
    EXPECT_EQ(bytes, before) << "the loaded file is never patched";
}

// ---- depth order and instances ----
TEST_F(Layers, SetDepthTieRules) {
    StartGame();
    CRoom* room = Running();
    CRoomLayer* a = Layer_Create(room, 10, "a");
    CRoomLayer* b = Layer_Create(room, 20, "b");
    CRoomLayer* c = Layer_Create(room, 20, "c");
    CRoomLayer* d = Layer_Create(room, 30, "d");
    // Layers of equal depth keep their order of creation, so b stays before c. The moves below
    // start from this order.
    EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{a->id, b->id, c->id, d->id}));
    Layer_SetDepth(room, a, 20);  // raised: after the layers already at 20
    EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{b->id, c->id, a->id, d->id}));
    Layer_SetDepth(room, d, 20);  // lowered: before them
    EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{d->id, b->id, c->id, a->id}));
    Layer_SetDepth(room, c, 5);
    // Leaving the group at depth 20 does not disturb the order of those that stay: d, b, a remain
    // as they were, here and after the next move.
    EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{c->id, d->id, b->id, a->id}));
    Layer_SetDepth(room, c, 99);
    EXPECT_EQ(LayerIds(room), (std::vector<int32_t>{d->id, b->id, a->id, c->id}));
    // Reordering relinks the same object, so pointers held by callers and lookups by id stay valid
    // after any of these moves.
    EXPECT_EQ(Layer_GetById(room, c->id), c);
}

// Creating the instance already binds it to a layer, so it is taken off first and then added again
// with a chosen depth. The named layer at 150 is a decoy: its depth matches, but an instance
// placed by depth must not land on it.
TEST_F(Layers, InstanceGoesToADynamicLayerAtItsTruncatedDepth) {
    const int32_t obj = AddObject("o");
    StartGame();
    CRoom* room = Running();
    CRoomLayer* named = Layer_Create(room, 150, "named");
    CInstance* inst = Command_InstanceCreateDepth(obj, 0, 0, 0);
    Layer_RemoveInstance(room, inst);
    inst->depth = 150.7f;
    // With no layer id set, depth alone decides where the instance goes.
    inst->layer = -1;
    Layer_AddInstance(room, inst);
    CRoomLayer* dyn = Layer_GetById(room, inst->layer);
    ASSERT_NE(dyn, nullptr);
    EXPECT_NE(dyn, named);
    EXPECT_TRUE(dyn->dynamic);
    EXPECT_EQ(dyn->depth, 150);
    // The truncated depth is written back to the instance, 150.7 becoming 150, so that instance
    // and layer agree.
    EXPECT_EQ(inst->depth, 150.0f);
    // The id is saved first because removing the instance deletes the layer, after which dyn must
    // not be dereferenced.
    const int32_t dynId = dyn->id;
    Layer_RemoveInstance(room, inst);
    EXPECT_EQ(Layer_GetById(room, dynId), nullptr) << "an emptied dynamic layer goes";
    // Only dynamic layers vanish when empty. The named layer holds no elements either and stays.
    EXPECT_EQ(Layer_GetById(room, named->id), named);
}

TEST_F(Layers, AttachingABoundInstanceTwiceReportsAndChangesNothing) {
    const int32_t obj = AddObject("o");
    StartGame();
    CRoom* room = Running();
    CInstance* inst = Create(obj);
    CRoomLayer* home = Layer_GetById(room, inst->layer);
    ASSERT_NE(home, nullptr);
    CRoomLayer* other = Layer_Create(room, 0, "other");
    // The instance still has its element on the home layer while the flag denies it. Attaching
    // must notice the existing binding without relying on this flag, or the instance would sit in
    // two lists.
    inst->onLayer = 0;  // as a caller that lost track would leave it
    Layer_AttachInstance(room, other, inst);
    EXPECT_NE(debugTap.text.find("Attempting to add instance " + std::to_string(inst->id) + " multiple times to a layer"),
              std::string::npos);
    EXPECT_EQ(other->elements.count, 0);
    EXPECT_EQ(home->elements.count, 1);
    // Brings the flag back in line with the element that is still on the home layer, before the
    // fixture is torn down.
    inst->onLayer = 1;
}

TEST_F(Layers, DeactivatedInstancesStayAtTheTailAndComeBack) {
    const int32_t obj = AddObject("o");
    StartGame();
    CRoom* room = Running();
    const double layer = Call("layer_create", {Num(0), Str("l")});
    std::vector<CInstance*> insts;
    for (int i = 0; i < 3; ++i) {
        insts.push_back(Create(obj));
        Call("layer_add_instance", {Num(layer), Num(insts.back()->id)});
    }
    Call("layer_sprite_create", {Num(layer), Num(0), Num(0), Num(1)});
    insts[0]->SetDeactivated(true);
    CRoomLayer* l = Layer_GetById(room, int32_t(layer));
    // The sprite was added after all three instances, yet the first instance is now last:
    // deactivating moved its element behind it. The cast relies on that position.
    EXPECT_EQ(static_cast<CRoomLayerInstance*>(l->elements.last)->instance, insts[0]);
    EXPECT_EQ(Call("instance_deactivate_layer", {Num(layer)}), 0);
    for (CInstance* i : insts) EXPECT_TRUE(i->deactivated);
    EXPECT_EQ(Call("instance_activate_layer", {Num(layer)}), 0);
    for (CInstance* i : insts) EXPECT_FALSE(i->deactivated) << "also the one deactivated before";
    // Deactivating and activating moves elements but loses none: three instances and one sprite.
    EXPECT_EQ(CallArray("layer_get_all_elements", {Num(layer)}).size(), 4u);
}

TEST_F(Layers, AddInstanceMovesItOffItsDynamicLayer) {
    const int32_t obj = AddObject("o"), child = AddObject("c", obj);
    StartGame();
    CRoom* room = Running();
    CInstance* inst = Command_InstanceCreateDepth(child, 0, 0, 40);
    // Keeps the id rather than the pointer, since the move below empties this layer and so deletes
    // it.
    const int32_t dyn = inst->layer;
    ASSERT_TRUE(Layer_GetById(room, dyn)->dynamic);
    const double named = Call("layer_create", {Num(7), Str("named")});
    // The result is -1 although the instance is moved, as the next lines show, so this value
    // cannot be used to tell success from failure.
    EXPECT_EQ(Call("layer_add_instance", {Num(named), Num(inst->id)}), -1);
    EXPECT_EQ(Layer_GetById(room, dyn), nullptr);
    // The instance takes on the depth of its new layer, going from 40 to 7.
    EXPECT_EQ(inst->depth, 7.0f);
    EXPECT_EQ(Call("layer_has_instance", {Num(named), Num(inst->id)}), 1);
    EXPECT_EQ(Call("layer_has_instance", {Num(named), Num(obj)}), 1) << "instances of child objects count";
    const double other = Call("layer_create", {Num(8)});
    // Absence is answered with -1 and presence with 1, so a test for nonzero would not tell them
    // apart.
    EXPECT_EQ(Call("layer_has_instance", {Num(other), Num(inst->id)}), -1);

    // Twice on the same layer: taken off and put back with a new element id, the layer kept.
    const double before = CallArray("layer_get_all_elements", {Num(named)})[0];
    Call("layer_add_instance", {Num(named), Num(inst->id)});
    const auto after = CallArray("layer_get_all_elements", {Num(named)});
    ASSERT_EQ(after.size(), 1u);
    // An element id does not survive adding the instance again, so code that stored the old one
    // must look it up anew.
    EXPECT_NE(after[0], before);
}

TEST_F(Layers, DestroyingALayerDestroysItsInstancesWithTheirEvents) {
    const int32_t obj = AddObject("o");
    // Without a Destroy event on the object nothing would be logged, and Joined could not show
    // that the event ran exactly once.
    On(obj, 1, 0);  // Destroy
    StartGame();
    const double l = Call("layer_create", {Num(0), Str("l")});
    CInstance* inst = Create(obj);
    Call("layer_add_instance", {Num(l), Num(inst->id)});
    Call("layer_destroy", {Num(l)});
    EXPECT_EQ(Joined(), "o Destroy");
    EXPECT_EQ(Call("layer_exists", {Num(l)}), 0);
    // The second call meets an id that is already gone. That is only a debug message, not an error
    // that stops the game.
    Call("layer_destroy", {Num(l)});
    EXPECT_NE(debugTap.text.find("layer_destroy() - layer not found in current room\n"), std::string::npos);
}

// ---- saved layer state ----
TEST_F(Layers, StateRoundTripsAndBadRecordsChangeNothing) {
    StartGame();
    CRoom* room = Running();
    const double l = Call("layer_create", {Num(40), Str("saved")});
    Call("layer_x", {Num(l), Num(3.5)});
    Call("layer_background_create", {Num(l), Num(4)});
    // Position 1, 2, tile set 0, then 3 cells wide and 2 high. The write that follows goes to x 2,
    // y 1, which is index 1 * 3 + 2 = 5, the last of the six cells.
    const double tm = Call("layer_tilemap_create", {Num(l), Num(1), Num(2), Num(0), Num(3), Num(2)});
    CallByName("tilemap_set", {Num(tm), Num(5), Num(2), Num(1)});
    Call("layer_sprite_create", {Num(l), Num(10), Num(20), Num(2)});
    // Made last, so it has the highest element id of the saved layer. The loaded elements are
    // compared with it to prove that their ids are new.
    const double tile = Call("layer_tile_create", {Num(l), Num(0), Num(0), Num(1), Num(16), Num(32), Num(8), Num(8)});
    MemoryState state;
    Layer_WriteState(Layer_GetById(room, int32_t(l)), &state);

    CRoom copy;
    // Reading goes into an empty room of its own, so whatever is found there can only have come
    // from the saved state.
    ASSERT_TRUE(Layer_ReadState(&copy, &state));
    CRoomLayer* back = Layer_GetById(&copy, int32_t(l));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, "saved");
    EXPECT_EQ(back->depth, 40);
    EXPECT_EQ(back->x, 3.5f);
    EXPECT_EQ(back->elements.count, 4);
    std::vector<int32_t> kinds;
    for (const CRoomLayerElement* e = back->elements.first; e; e = e->next) {
        kinds.push_back(e->kind);
        EXPECT_GT(e->id, int32_t(tile)) << "loaded elements get new ids";
        if (e->kind == LAYER_ELEMENT_TILEMAP) {
            const auto* t = static_cast<const CRoomLayerTilemap*>(e);
            // Fatal on purpose: the next line reads index 5, which exists only if the map really
            // has six cells.
            ASSERT_EQ(t->width * t->height, 6);
            EXPECT_EQ(t->cells[1 * 3 + 2], 5u);
        }
    }
    // Type 7 is the tile. It was created last and comes back first, so the order in the list is
    // not the order of creation.
    EXPECT_EQ(kinds, (std::vector<int32_t>{7, 4, 5, 1}));

    // Truncated anywhere, or a tilemap far larger than its data: refused, the room as it was.
    for (size_t cut : {size_t(2), state.bytes.size() / 2, state.bytes.size() - 1}) {
        MemoryState part;
        part.bytes.assign(state.bytes.begin(), state.bytes.begin() + long(cut));
        // Each cut gets a fresh room, so a layer count of 0 proves that nothing was linked in
        // before the missing data was noticed.
        CRoom target;
        EXPECT_FALSE(Layer_ReadState(&target, &part)) << cut;
        EXPECT_EQ(Layer_RoomState(&target)->count, 0);
    }
    MemoryState big;
    CRoomLayer fake;
    fake.id = 1;
    // A layer without elements gives a valid record with empty groups, from which the tail is then
    // removed and rewritten by hand.
    Layer_WriteState(&fake, &big);
    // Replace the empty tilemap group by one map claiming 65536 x 65536 cells with none present.
    big.bytes.resize(big.bytes.size() - 12);
    big.WriteS32(1);
    big.WriteS32(0);
    big.WriteString("m");
    big.WriteF32(0);
    big.WriteF32(0);
    // 65536 times 65536 is 2 to the power 32, which wraps to 0 in 32 bits. A reader that
    // multiplied in 32 bits would take this for an empty map and accept it.
    big.WriteS32(65536);
    big.WriteS32(65536);
    big.WriteF32(0);
    CRoom target;
    EXPECT_FALSE(Layer_ReadState(&target, &big));
    EXPECT_EQ(Layer_RoomState(&target)->count, 0);
}

// ---- layer built-ins ----
TEST_F(Layers, LayerBuiltinsDefaultsAndMessages) {
    StartGame();
    const double five = Call("layer_create", {Num(1), Str("5")});
    Call("layer_create", {Num(2)});
    // The number 5 is turned into the text "5" and matched against names. It is not taken as a
    // layer id, and the result is the id of the layer so named.
    EXPECT_EQ(Call("layer_get_id", {Num(5)}), five) << "a number is looked up as its name";
    EXPECT_EQ(Call("layer_get_visible", {Num(9999)}), 0);
    EXPECT_NE(debugTap.text.find("layer_get_visible() - could not find specified layer in current room\n"),
              std::string::npos);
    // Emptied so that the comparison with an empty text below sees only what layer_get_x writes.
    debugTap.text.clear();
    EXPECT_EQ(Call("layer_get_x", {Num(9999)}), 0);
    EXPECT_EQ(debugTap.text, "") << "layer_get_x is silent";
    // The layer at five + 1 was created without a name, relying on ids being handed out in
    // sequence. It still yields a string, while a layer that does not exist yields the number -1.
    EXPECT_EQ(CallByName("layer_get_name", {Num(five + 1)}).Kind(), VALUE_STRING);
    EXPECT_EQ(Call("layer_get_name", {Num(9999)}), -1);
    // Even when nothing is found the result is an array, holding the single value -1, so callers
    // can index it without checking the kind.
    EXPECT_EQ(CallArray("layer_get_id_at_depth", {Num(77)}), std::vector<double>{-1});
    Call("layer_force_draw_depth", {Num(1), Num(0)});
    EXPECT_EQ(Call("layer_is_draw_depth_forced", {}), 1);
    // A forced depth of 0 is a legal value, so whether forcing is on has to be read from the
    // separate flag.
    EXPECT_EQ(Call("layer_get_forced_depth", {}), 0);
    Call("layer_force_draw_depth", {Num(0), Num(0)});

    // The calls below pass wrong argument counts. This object stays alive to the end of the test
    // so that they come back and their message can be read.
    testsupport::ErrorsReturn errors;
    Call("layer_exists", {});
    EXPECT_EQ(LastShown(), "layer_exists() - wrong number of arguments");
    Call("layer_create", {});
    EXPECT_EQ(LastShown(), "layer_create() - must have at least 1 argument");
}

TEST_F(Layers, TargetRoomChangesShowOnTheNextEntryOnly) {
    StartGame(2);
    Layer_SetTargetRoom(1);
    const double l = Call("layer_create", {Num(3), Str("later")});
    EXPECT_EQ(Layer_GetById(Room_Get(1), int32_t(l))->depth, 3);
    Layer_SetTargetRoom(0);
    Call("layer_create", {Num(4), Str("own resource")});
    // Target 0 is the resource of room 0, not the copy that is running, even though the running
    // room was made from it.
    EXPECT_EQ(Layer_GetByName(Room_Running(), "own resource"), nullptr) << "the running room waits for its next entry";
    // The value -1 points the built-ins back at the running room. Entering room 1 afterwards
    // copies its resource, which by now includes the new layer.
    Layer_SetTargetRoom(-1);
    SwitchRoom(1);
    EXPECT_NE(Layer_GetByName(Room_Running(), "later"), nullptr);
}

// ---- element built-ins ----
TEST_F(Layers, ElementBuiltins) {
    StartGame();
    const double l = Call("layer_create", {Num(0), Str("Background")});
    const double bg = Call("layer_background_create", {Num(l), Num(2)});
    // The layer is called "Background" too, so a lookup that matched layer names instead of
    // element names would wrongly succeed.
    EXPECT_EQ(Call("layer_background_get_id", {Str("background")}), -1) << "a created background has no name";
    EXPECT_EQ(Call("layer_background_get_blend", {Num(bg)}), -1);
    // A background's visibility goes through a threshold, so 0.4 counts as off, while the tile
    // further down is visible with 0.3. Sharing one conversion between the two setters would
    // change one of them.
    Call("layer_background_visible", {Num(bg), Num(0.4)});
    EXPECT_EQ(Call("layer_background_get_visible", {Num(bg)}), 0);
    Call("layer_background_change", {Num(bg), Num(9)});
    EXPECT_EQ(Call("layer_background_get_sprite", {Num(bg)}), 9);

    const double sp = Call("layer_sprite_create", {Num(l), Num(10.5), Num(20), Num(1)});
    // The default blend has all 32 bits set. Here it is reported as unsigned, 4294967295, where
    // the background above reports -1.
    EXPECT_EQ(Call("layer_sprite_get_blend", {Num(sp)}), 4294967295.0);
    EXPECT_EQ(Call("layer_sprite_get_x", {Num(sp)}), 10.5);
    Call("layer_background_alpha", {Num(sp), Num(0.5)});  // another kind: nothing
    EXPECT_EQ(Call("layer_background_get_alpha", {Num(sp)}), -1);
    // With one argument the built-in only asks whether the element id exists, so a sprite passes.
    // With a layer and an element it also checks the kind, and the same sprite is refused.
    EXPECT_EQ(Call("layer_tile_exists", {Num(sp)}), 1);
    EXPECT_EQ(Call("layer_tile_exists", {Num(l), Num(sp)}), 0);

    const double tile = Call("layer_tile_create", {Num(l), Num(0), Num(0), Num(1), Num(16), Num(32), Num(8), Num(8)});
    EXPECT_EQ(Call("layer_tile_get_blend", {Num(tile)}), 4294967295.0);
    // The fraction is cut off, not rounded: rounding would give 16777216, which no longer fits in
    // 24 bits.
    Call("layer_tile_blend", {Num(tile), Num(16777215.9)});
    EXPECT_EQ(Call("layer_tile_get_blend", {Num(tile)}), 16777215);
    Call("layer_tile_visible", {Num(tile), Num(0.3)});
    EXPECT_EQ(Call("layer_tile_get_visible", {Num(tile)}), 1);
    EXPECT_EQ(CallArray("layer_tile_get_region", {Num(tile)}), (std::vector<double>{16, 32, 8, 8}));
    EXPECT_EQ(Call("layer_get_element_type", {Num(tile)}), 7);

    Call("layer_sprite_destroy", {Num(bg)});  // any kind goes
    EXPECT_EQ(Call("layer_get_element_type", {Num(bg)}), -1);
    EXPECT_NE(debugTap.text.find("layer_get_element_type() - can't find specified element\n"), std::string::npos);

    testsupport::ErrorsReturn errors;
    const struct {
        const char* name;
        int argc;
        const char* text;
    } counts[] = {
        {"layer_tile_alpha", 1, "\"layer_tile_alpha\"() - wrong number of arguments"},
        {"layer_tile_get_visible", 0, "\"layer_tile_get_visible\"() - wrong number of arguments"},
        {"layer_tile_exists", 3, "layer_tile_exists() - takes one or two parameters"},
        {"layer_tile_region", 1, "layer_tile_region() - wrong number of arguments"},
        {"layer_background_get_alpha", 0, "layer_background_get_alpha() - wrong number of arguments"},
        {"layer_sprite_get_angle", 2, "layer_sprite_get_angle() - wrong number of arguments"},
        {"layer_get_all_elements", 0, "layer_get_all_elements() - takes one argument"},
    };
    for (const auto& c : counts) {
        // Cleared for each row, so that a call reporting nothing cannot pass on the text left by
        // the row before.
        errors.Clear();
        // The arguments are all 0 because only their number matters: the count must be checked
        // before any layer or element is looked up.
        CallByName(c.name, std::vector<RValue>(size_t(c.argc), Num(0)));
        EXPECT_EQ(LastShown(), c.text) << c.name;
    }
}

// ---- tilemaps ----
TEST_F(Layers, TilemapCellsAndWords) {
    StartGame();
    const double l = Call("layer_create", {Num(0), Str("Tiles")});
    // Four by three cells of 16 pixels cover 64 by 48 pixels, the area used by the pixel lookups
    // below.
    const double tm = Call("layer_tilemap_create", {Num(l), Num(0), Num(0), Num(0), Num(4), Num(3)});
    EXPECT_EQ(Call("layer_tilemap_get_id", {Num(l)}), -1);
    EXPECT_EQ(Call("layer_tilemap_exists", {Num(l), Num(tm)}), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Call("tilemap_get", {Num(tm), Num(x), Num(y)}), 0);
    // Columns run from 0 to 3. Outside the map the answer is -1, which keeps it apart from an
    // empty cell, 0.
    EXPECT_EQ(Call("tilemap_get", {Num(tm), Num(4), Num(0)}), -1);

    EXPECT_FALSE(CallByName("tilemap_set", {Num(tm), Num(10), Num(0), Num(0)}).val);
    EXPECT_NE(debugTap.text.find("tilemap_set() - tile index outside tile set size\n"), std::string::npos);
    // The low bits hold index 9, the last valid tile, and the high bits are flags. The range check
    // must look at the index alone, or a flagged tile would be refused.
    EXPECT_TRUE(CallByName("tilemap_set", {Num(tm), Num(0x80000000u | 0x10000009u), Num(3), Num(2)}).val);
    EXPECT_EQ(Call("tilemap_get", {Num(tm), Num(3), Num(2)}), double(0x90000009u)) << "bit 31 stored unmasked";

    // Pixel to cell: the last pixel's cell is the last cell; outside the map nothing.
    EXPECT_EQ(Call("tilemap_get_at_pixel", {Num(tm), Num(63.9), Num(47.9)}), double(0x90000009u));
    EXPECT_EQ(Call("tilemap_get_cell_x_at_pixel", {Num(tm), Num(-1), Num(0)}), -1);
    // 40 / 16 is 2.5, cut down to cell 2.
    EXPECT_EQ(Call("tilemap_get_cell_x_at_pixel", {Num(tm), Num(40), Num(5)}), 2);
    EXPECT_EQ(Call("tilemap_get_cell_y_at_pixel", {Num(tm), Num(5), Num(40)}), 2);

    const double flip = Call("tile_set_flip", {Num(0), Num(1)});
    // Setting the index has to leave the flip bit alone, so the word carries both and each getter
    // finds its own part.
    const double word = Call("tile_set_index", {Num(flip), Num(5)});
    EXPECT_EQ(Call("tile_get_flip", {Num(word)}), 1);
    EXPECT_EQ(Call("tile_get_index", {Num(word)}), 5);
    // 0x80000 is bit 19, just above the index field, so it is masked away and index 0 remains
    // instead of spilling into other bits.
    EXPECT_EQ(Call("tile_get_index", {Num(Call("tile_set_index", {Num(0), Num(0x80000)}))}), 0);
    // Emptiness depends on the index alone: a word with only the mirror bit set still counts as
    // empty.
    EXPECT_EQ(Call("tile_get_empty", {Num(Call("tile_set_mirror", {Num(0), Num(1)}))}), 1);

    Call("tilemap_set", {Num(tm), Num(1), Num(1), Num(0)});
    Call("tilemap_set_height", {Num(tm), Num(5)});
    // Narrowing from 4 to 2 columns changes where each row starts, so cells must be moved row by
    // row; copying the buffer as one block would put them in wrong places. The added rows 3 and 4
    // are filled with 0.
    Call("tilemap_set_width", {Num(tm), Num(2)});
    EXPECT_EQ(Call("tilemap_get", {Num(tm), Num(1), Num(0)}), 1) << "the overlap is kept";
    EXPECT_EQ(Call("tilemap_get", {Num(tm), Num(1), Num(4)}), 0);
    Call("tilemap_set_width", {Num(tm), Num(0)});
    // A width of 0 is raised to 1, so resizing cannot produce an empty map. With the height of 5
    // set above, five cells remain.
    EXPECT_EQ(Call("tilemap_get_width", {Num(tm)}), 1);
    CRoomLayerTilemap* map = static_cast<CRoomLayerTilemap*>(Layer_GetElementById(Running(), int32_t(tm)));
    // The product 2 to the power 32 does not fit in 32 bits. The resize must refuse it and leave
    // size and cells as they are, which the next line checks.
    EXPECT_FALSE(Layer_ResizeTilemap(map, 1 << 16, 1 << 16));
    EXPECT_EQ(map->width * map->height, 5);

    const double empty = Call("layer_tilemap_create", {Num(l), Num(0), Num(0), Num(0), Num(-4), Num(3)});
    // Creation treats a bad size differently from resizing: a width of -4 gives a map of 0 by 0,
    // and writing to it is refused with a message of its own.
    EXPECT_EQ(Call("tilemap_get_width", {Num(empty)}), 0);
    EXPECT_FALSE(CallByName("tilemap_set", {Num(empty), Num(1), Num(0), Num(0)}).val);
    EXPECT_NE(debugTap.text.find("tilemap_set() - tilemap is 0 by 0, not setting anything\n"), std::string::npos);

    Call("tilemap_get_mask", {Num(99999)});
    EXPECT_NE(debugTap.text.find("tilemap_get_mask() - couldn't find specified tilemap\n"), std::string::npos);
    testsupport::ErrorsReturn errors;
    Call("tilemap_set", {Num(tm)});
    EXPECT_EQ(LastShown(), "tilemap_set() - wrong number of arguments\n");
    Call("tile_get_rotate", {});
    EXPECT_EQ(LastShown(), "tilemap_tile_get_rotate() - wrong number of arguments");
}

TEST_F(Layers, DrawingTilesChecksItsArguments) {
    StartGame();
    const double l = Call("layer_create", {Num(0)});
    const double tm = Call("layer_tilemap_create", {Num(l), Num(0), Num(0), Num(0), Num(2), Num(2)});
    Call("draw_tile", {Num(0), Num(10), Num(0), Num(1), Num(2)});
    EXPECT_NE(debugTap.text.find("draw_tile() - tile index outside tile set count\n"), std::string::npos);
    // A high flag bit together with index 9 is a valid word. Like the tilemap_draw below, it is
    // only run to show that it completes; nothing is asserted about the picture.
    Call("draw_tile", {Num(0), Num(0x20000000 | 9), Num(1), Num(1), Num(2)});
    Call("draw_tilemap", {Num(tm), Num(5), Num(6)});
    const double sp = Call("layer_sprite_create", {Num(l), Num(0), Num(0), Num(0)});
    // A sprite's element id exists but is the wrong kind, and it is reported in the same way as an
    // id that is not there.
    Call("draw_tilemap", {Num(sp), Num(5), Num(6)});
    EXPECT_NE(debugTap.text.find("draw_tilemap() - couldn't find specified tilemap\n"), std::string::npos);
}

TEST_F(Layers, UpdateScrollsLayersAndAnimatesOnlyWithATimer) {
    StartGame();
    CRoom* room = Running();
    const double l = Call("layer_create", {Num(0)});
    Call("layer_hspeed", {Num(l), Num(2)});
    const double tm = Call("layer_tilemap_create", {Num(l), Num(0), Num(0), Num(0), Num(1), Num(1)});
    // One update adds the horizontal speed to the position once, from 0 to 2.
    Layer_UpdateRoom(room);
    EXPECT_EQ(Call("layer_get_x", {Num(l)}), 2);
    const double frame = Call("tilemap_get_frame", {Num(tm)});
    // Only the range is checked, because the frame depends on elapsed time. It has to stay below
    // the four frames of tile set 0.
    EXPECT_TRUE(frame >= 0 && frame < 4) << frame;
}

// ---- the registry ----
TEST_F(Layers, RegisterAddsTheFamilyNameByNameWithItsCounts) {
    // Each entry pairs a registered argument count with the names that carry it. The count is not
    // a strict limit: layer_create is listed under 2, yet the tests above call it with one
    // argument. A new built-in needs its name here and higher totals below.
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "layer_get_target_room layer_reset_target_room layer_get_all layer_is_draw_depth_forced "
            "layer_get_forced_depth tilemap_get_global_mask"},
        {1, "layer_get_id layer_get_id_at_depth layer_get_depth layer_destroy layer_destroy_instances layer_get_visible "
            "layer_exists layer_get_x layer_get_y layer_get_hspeed layer_get_vspeed layer_get_script_begin "
            "layer_get_script_end layer_get_shader layer_set_target_room layer_get_all_elements layer_get_name "
            "layer_get_element_layer layer_get_element_type layer_background_get_id layer_background_destroy "
            "layer_background_get_visible layer_background_get_sprite layer_background_get_htiled "
            "layer_background_get_vtiled layer_background_get_xscale layer_background_get_yscale "
            "layer_background_get_stretch layer_background_get_blend layer_background_get_alpha "
            "layer_background_get_index layer_background_get_speed layer_sprite_destroy layer_sprite_get_sprite "
            "layer_sprite_get_index layer_sprite_get_speed layer_sprite_get_xscale layer_sprite_get_yscale "
            "layer_sprite_get_angle layer_sprite_get_blend layer_sprite_get_alpha layer_sprite_get_x layer_sprite_get_y "
            "instance_activate_layer instance_deactivate_layer layer_tilemap_get_id layer_tilemap_destroy "
            "tilemap_get_tileset tilemap_get_tile_width tilemap_get_tile_height tilemap_get_width tilemap_get_height "
            "tilemap_set_width tilemap_set_height tilemap_get_x tilemap_get_y tilemap_set_global_mask tilemap_get_mask "
            "tilemap_get_frame tile_set_empty tile_get_empty tile_get_index tile_get_flip tile_get_mirror tile_get_rotate "
            "layer_tile_destroy layer_tile_get_sprite layer_tile_get_xscale layer_tile_get_yscale layer_tile_get_blend "
            "layer_tile_get_alpha layer_tile_get_x layer_tile_get_y layer_tile_get_region layer_tile_get_visible "
            "layer_instance_get_instance"},
        {2, "layer_create layer_add_instance layer_has_instance layer_set_visible layer_x layer_y layer_hspeed "
            "layer_vspeed layer_script_begin layer_script_end layer_shader layer_depth layer_element_move "
            "layer_force_draw_depth layer_background_exists layer_background_create layer_background_visible "
            "layer_background_htiled layer_background_vtiled layer_background_xscale layer_background_yscale "
            "layer_background_stretch layer_background_blend layer_background_alpha layer_background_index "
            "layer_background_speed layer_background_sprite layer_background_change layer_sprite_get_id "
            "layer_sprite_exists layer_sprite_change layer_sprite_index layer_sprite_speed layer_sprite_xscale "
            "layer_sprite_yscale layer_sprite_angle layer_sprite_blend layer_sprite_alpha layer_sprite_x layer_sprite_y "
            "layer_tilemap_exists tilemap_tileset tilemap_x tilemap_y tilemap_clear tilemap_set_mask tile_set_index "
            "tile_set_flip tile_set_mirror tile_set_rotate layer_tile_exists layer_tile_change layer_tile_xscale "
            "layer_tile_yscale layer_tile_blend layer_tile_alpha layer_tile_x layer_tile_y layer_tile_visible"},
        {3, "tilemap_get tilemap_get_at_pixel tilemap_get_cell_x_at_pixel tilemap_get_cell_y_at_pixel draw_tilemap"},
        {4, "layer_sprite_create tilemap_set tilemap_set_at_pixel"},
        {5, "draw_tile layer_tile_region"},
        {6, "layer_tilemap_create"},
        {8, "layer_tile_create"},
    };
    std::set<std::string> all;
    size_t total = 0;
    for (const auto& [count, names] : expected) {
        std::istringstream in(names);
        for (std::string name; in >> name;) {
            ++total;
            // The set drops repeats while total counts every name, so equal sizes at the end prove
            // that no name is listed twice.
            all.insert(name);
            // Starting values that no entry expects, so an output that Function_Get left unwritten
            // fails the comparison.
            int32_t id = -1, argc = -99;
            uint8_t flag = 0;
            ASSERT_TRUE(Function_Find(name.c_str(), &id)) << name;
            Function_Get(id, nullptr, nullptr, &argc, &flag);
            EXPECT_EQ(argc, count) << name;
            EXPECT_EQ(flag, 1) << name;
        }
    }
    EXPECT_EQ(total, 153u);
    EXPECT_EQ(all.size(), 153u);
    size_t tableTotal = 0;
    for (std::span<const BuiltinRow> t : {LayerBuiltins_Layers(), LayerBuiltins_Elements(), LayerBuiltins_Tilemaps()})
        tableTotal += t.size();
    // 151 rows plus the two drawing functions give the 153 names counted above. The sum catches a
    // row added to a table but not to the list, which the lookup by name cannot see.
    EXPECT_EQ(tableTotal, 151u);  // and draw_tile and draw_tilemap, the drawing's
}
}  // namespace

TEST_F(Layers, LookupsByNameIntegrityAndEmptiedDynamicLayers) {
    const int32_t obj = AddObject("o");
    StartGame();
    CRoom* room = Running();
    CRoomLayer* bg = Layer_Create(room, 100, "Background");
    EXPECT_EQ(Layer_GetByName(room, "background"), bg);
    EXPECT_EQ(Layer_GetByName(room, "BACKGROUND"), bg);
    // A name missing its last letter must not match: case is ignored, but the whole name is
    // compared.
    EXPECT_EQ(Layer_GetByName(room, "Backgroun"), nullptr);

    // The only element of a dynamic layer: deleting it with destroy takes the layer too, without keeps it.
    for (bool destroy : {false, true}) {
        CRoomLayer* dyn = Layer_CreateDynamic(room, 50);
        // Both ids are kept as values, since the layer object may be gone after the delete and can
        // then only be asked for by id.
        const int32_t layerId = dyn->id;
        const int32_t id = Layer_AddElement(room, dyn, Layer_NewSprite(), true);
        ASSERT_NE(Layer_GetElementById(room, id), nullptr);
        Layer_DeleteElement(room, id, destroy);
        EXPECT_EQ(Layer_GetElementById(room, id), nullptr);
        EXPECT_EQ(Layer_GetById(room, layerId) != nullptr, !destroy) << "destroy " << destroy;
        // The pass without destroy leaves an empty dynamic layer behind, so it is removed by hand
        // before the next pass creates its own at the same depth.
        if (!destroy) Layer_Destroy(room, layerId);
    }

    // Taking an instance off a layer it is not on is reported and changes nothing.
    CInstance* inst = Command_InstanceCreateDepth(obj, 0, 0, 0);
    // Creation has already put the instance on a layer of its own. Without taking it off first,
    // attaching it to bg would be rejected as a second binding.
    Layer_RemoveInstance(room, inst);
    Layer_AttachInstance(room, bg, inst);
    CRoomLayer* other = Layer_Create(room, 7, "other");
    Layer_RemoveInstanceFromLayer(room, other, inst);
    std::ostringstream want;
    want << "Layer system integrity compromised, instance " << inst->id << " not on layer " << other->id << "\n";
    EXPECT_NE(debugTap.text.find(want.str()), std::string::npos) << debugTap.text;
    // The instance still belongs to bg, so the failed removal touched neither its binding nor its
    // element.
    EXPECT_EQ(Layer_GetInstanceLayerId(room, inst->id), bg->id);
}
