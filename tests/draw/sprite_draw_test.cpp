// Sprite drawing on the null device: frame wrapping, culling, the kinds each operation draws, the sprite
// built-ins and direct entries with their frame rules and reports, and the texture handles of frames.
#include "draw_road_test_util.h"

#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/console.h"
#include "draw/draw_direct.h"
#include "draw/draw_state.h"
#include "draw/draw_hooks.h"
#include "draw/fn_graphic.h"
#include "runner/gen8_header.h"
#include "world/instance.h"
#include "world/room.h"

using drawtest::NullDeviceTest;
using testsupport::Call;

namespace {

class SpriteDrawTest : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        savedDebug = DebugConsole();
        Console_SetDebug(&debug);
        // A running room of 64 x 48 and an instance whose fields the built-ins read.
        CRoom* room = Room_Get(Room_Add());
        room->width = 64;
        room->height = 48;
        Room_SetRunning(room);
        kSelf = new CInstance(0, 0, 100001, -1, false);
        // A 4 x 1 page of 32 x 32 frames, each frame its own page item.
        std::vector<uint8_t> px(128 * 32 * 4, 255);
        page = GR_Texture_CreateFromPixels(128, 32, px.data(), uint32_t(px.size()));
        for (int i = 0; i < 4; ++i) {
            items[i] = STexturePageItem{int16_t(32 * i), 0, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page)};
            itemTable[i] = &items[i];
        }
        Sprite_ClearTable();
        index = Sprite_CreateEmpty();
        sprite = Sprite_Get(index);
        ASSERT_NE(sprite, nullptr);
        MakeFileSprite(sprite, 16, 16);
        GR_D3D_SetCullBounds(0, 0, 64, 48);
    }
    void TearDown() override {
        for (CSprite* s : {sprite, Sprite_Get(index)})
            if (s) Forget(s);
        delete kSelf;
        Console_SetDebug(savedDebug);
        GR_D3D_InvalidateCullBounds();
        NullDeviceTest::TearDown();
    }
    // A sprite as the game file gives it: 4 frames of 32 x 32 drawn from page items it does not own.
    void MakeFileSprite(CSprite* s, int ox, int oy) {
        s->frameCount = 4;
        s->width = s->height = 32;
        s->xOrigin = ox;
        s->yOrigin = oy;
        s->pageItems = itemTable;
        s->pageItemCount = 4;
        s->ownsPageItems = 0;
        s->ComputeCullRadius();
    }
    static void Forget(CSprite* s) {
        s->pageItems = nullptr;
        s->pageItemCount = 0;
    }
    // The frame a drawn quad shows: its left u on the 128-wide page over 32.
    int FrameDrawn(size_t quad = 0) {
        auto v = Verts<SVertexTCP>();
        if (v.size() < 6 * (quad + 1)) return -1;
        return int(v[6 * quad].u * 128.0f / 32.0f + 0.5f);
    }
    struct CaptureDebug : tagIConsole {
        std::string text;
        void Output(const char* fmt, ...) override {
            char buf[512];
            va_list ap;
            va_start(ap, fmt);
            vsnprintf(buf, sizeof buf, fmt, ap);
            va_end(ap);
            text += buf;
        }
    } debug;
    tagIConsole* savedDebug = nullptr;
    CInstance* kSelf = nullptr;
    STexturePageItem items[4];
    STexturePageItem* itemTable[4];
    int page = -1;
    int32_t index = -1;
    CSprite* sprite = nullptr;
};

TEST_F(SpriteDrawTest, FramesWrapIntoTheFrameCount) {
    struct Case { int asked, drawn; } cases[] = {{0, 0}, {5, 1}, {-1, 3}, {-5, 3}, {9, 1}, {3, 3}};
    for (auto c : cases) {
        GR_Batch_Flush();
        sprite->SpriteDrawSimple(c.asked, 32, 24);
        EXPECT_EQ(FrameDrawn(), c.drawn) << c.asked;
        GR_Batch_Flush();
        sprite->SpriteDrawStretched(c.asked, 0, 0, 10, 10, 0xFFFFFF, 1);
        EXPECT_EQ(FrameDrawn(), c.drawn) << c.asked;
    }
    sprite->frameCount = 0;
    GR_Batch_Flush();
    sprite->SpriteDrawSimple(0, 32, 24);
    EXPECT_EQ(Count(), 0);
}

TEST_F(SpriteDrawTest, CullRadiusAndCulling) {
    EXPECT_EQ(sprite->cullRadius, 23);
    MakeFileSprite(sprite, 0, 0);
    EXPECT_EQ(sprite->cullRadius, 46);
    MakeFileSprite(sprite, 16, 16);
    // A sprite whose radius still reaches the rectangle is drawn; one pixel further it is not.
    struct Case { float x, y; bool drawn; } cases[] = {{-23, 10, false}, {-24, 10, false}, {87, 10, true}, {88, 10, false},
                                                       {10, -23, true}, {10, 72, false}, {NAN, 10, false}};
    cases[0].drawn = true;
    for (auto c : cases) {
        for (float xs : {1.0f, -1.0f}) {  // a mirrored sprite culls as the unmirrored one
            GR_Batch_Flush();
            sprite->SpriteDraw(0, c.x, c.y, xs, 1, 0, 0xFFFFFF, 1);
            EXPECT_EQ(Count() > 0, c.drawn) << c.x << "," << c.y << " xs " << xs;
        }
        GR_Batch_Flush();
        sprite->SpriteDrawSimple(0, c.x, c.y);
        EXPECT_EQ(Count() > 0, c.drawn) << c.x << "," << c.y;
    }
    // The larger absolute scale widens the radius.
    GR_Batch_Flush();
    sprite->SpriteDraw(0, -40, 10, 1, -2, 0, 0xFFFFFF, 1);
    EXPECT_GT(Count(), 0);
    // No culling while the no-cull flag is up, nor in legacy 3-D mode for the transformed draw.
    GR_D3D_SetNoCull(1);
    GR_Batch_Flush();
    sprite->SpriteDrawSimple(0, -500, 10);
    EXPECT_GT(Count(), 0);
    GR_D3D_SetNoCull(0);
    GR_D3D_Set3D(true);
    GR_Batch_Flush();
    sprite->SpriteDraw(0, -500, 10, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_GT(Count(), 0);
    GR_Batch_Flush();
    sprite->SpriteDrawSimple(0, -500, 10);
    EXPECT_EQ(Count(), 0);
    GR_D3D_Set3D(false);
    // Under an active camera that is not two-dimensional, a new-version game draws what fails the test.
    const bool savedMode = Runner_NewerMode();
    GR_Quad_SetCameraIs3D(true);
    for (bool mode : {false, true}) {
        GeneralHeader_SetNewerMode(mode);
        GR_Batch_Flush();
        sprite->SpriteDraw(0, -500, 10, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(Count() > 0, mode);
    }
    GeneralHeader_SetNewerMode(savedMode);
    GR_Quad_SetCameraIs3D(false);
}

// Bounds made again from the world matrix (the view unchanged) move the culling test with them: the drawn
// side follows the translated rectangle, not the bounds last set.
TEST_F(SpriteDrawTest, CullingFollowsBoundsRemadeFromTheWorldMatrix) {
    SMatrix saved, moved;
    GR_D3D_GetMatrix(MATRIX_WORLD, &saved);
    GR_D3D_SetVisibleEdges(0, 0, 64, 48);
    Matrix_BuildTranslation(&moved, 200, 0, 0);  // the room's 0..64 lies at -200..-136 in the world
    GR_D3D_SetMatrix(MATRIX_WORLD, moved);
    GR_D3D_InvalidateCullBounds();
    struct Case { float x; bool drawn; } cases[] = {{10, false}, {-170, true}, {-136 + 23, true}, {-136 + 24, false}};
    for (auto c : cases) {
        GR_Batch_Flush();
        sprite->SpriteDrawSimple(0, c.x, 10);
        EXPECT_EQ(Count() > 0, c.drawn) << c.x;
    }
    GR_D3D_SetMatrix(MATRIX_WORLD, saved);
    GR_D3D_InvalidateCullBounds();
    GR_Batch_Flush();
    sprite->SpriteDrawSimple(0, 10, 10);
    EXPECT_GT(Count(), 0);
}

TEST_F(SpriteDrawTest, GeneralCullsWhereThePartIsDrawn) {
    // Both scales negative: the part lies up and to the left of (70, 60), across the visible rectangle.
    sprite->SpriteDrawGeneral(0, 0, 0, 32, 32, 70, 60, -1, -1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(Count(), 6);
    GR_Batch_Flush();
    // Mirrored: the part lies left of (-10, 10), outside by more than its radius.
    sprite->SpriteDrawGeneral(0, 0, 0, 32, 32, -10, 10, -1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(Count(), 0);
}

// Vector sprites have no drawer in this runner and a skeleton sprite without skeleton data has nothing to
// show: every drawing operation leaves them out, silently, and draws nothing from their page items.
TEST_F(SpriteDrawTest, VectorAndSkeletonSpritesDrawNothing) {
    for (const int32_t kind : {SPRITE_KIND_SKELETON, SPRITE_KIND_VECTOR}) {
        sprite->kind = kind;
        sprite->SpriteDraw(2, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
        sprite->SpriteDrawSimple(1, 10, 10);
        sprite->SpriteDrawStretched(0, 0, 0, 10, 10, 0xFFFFFF, 1);
        sprite->SpriteDrawTiled(0, 8, 0, 1, 1, true, false, 0, 0, 64, 32, 0xFFFFFF, 1);
        sprite->SpriteDrawPart(0, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1);
        EXPECT_EQ(Count(), 0) << kind;
        EXPECT_EQ(debug.text, "") << kind;
    }
    sprite->kind = SPRITE_KIND_BITMAP;
}

TEST_F(SpriteDrawTest, FailedFramesAreReportedOncePerDraw) {
    items[2].page = int16_t(page + 7);  // a page that does not exist
    sprite->SpriteDrawSimple(2, 32, 24);
    sprite->SpriteDraw(2, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(debug.text, std::string("Error attempting to draw sprite ") + (sprite->name ? sprite->name : "") + "\n" +
                              "Error attempting to draw sprite " + (sprite->name ? sprite->name : "") + "\n");
    debug.text.clear();
    sprite->SpriteDrawStretched(0, 0, 0, 0, 10, 0xFFFFFF, 1);
    sprite->SpriteDrawPos(0, 0, 0, 1, 0, 1, 1, 0, 1, 0xFFFFFF, 1);
    Forget(sprite);
    sprite->SpriteDrawPos(0, 0, 0, 1, 0, 1, 1, 0, 1, 0xFFFFFF, 1);  // no page items: nothing, silently
    EXPECT_EQ(debug.text, "");
}

TEST_F(SpriteDrawTest, SpriteBuiltInsChooseFrameAndDefaults) {
    kSelf->image_index = 3.9f;
    Call(F_DrawSprite, {RValue(index), RValue(-1), RValue(32), RValue(24)});  // not through self: no instance
    EXPECT_EQ(FrameDrawn(), 0);
    GR_Batch_Flush();
    RValue r;
    std::vector<RValue> args = {RValue(index), RValue(-1), RValue(32), RValue(24)};
    F_DrawSprite(r, kSelf, nullptr, 4, args.data());
    EXPECT_EQ(FrameDrawn(), 3);
    GR_Batch_Flush();
    GR_Draw_SetAlpha(0.5f);
    Call(F_DrawSprite, {RValue(index), RValue(7), RValue(32), RValue(24)});
    Call(F_DrawSpriteStretched, {RValue(index), RValue(0), RValue(0), RValue(0), RValue(64), RValue(64)});
    Call(F_DrawSpriteExt, {RValue(index), RValue(0), RValue(32), RValue(24), RValue(1), RValue(1), RValue(0),
                           RValue(0xFFFFFF), RValue(1)});
    auto v = Verts<SVertexTCP>();
    ASSERT_EQ(v.size(), 18u);
    EXPECT_EQ(FrameDrawn(0), 3);
    EXPECT_EQ(v[0].colour >> 24, 127u);
    EXPECT_EQ(v[6].colour >> 24, 127u);
    EXPECT_EQ(v[7].x - v[6].x, 64);  // stretched from 32 to 64, origin not applied
    EXPECT_EQ(v[6].x, 0);
    EXPECT_EQ(v[12].colour >> 24, 255u);
    GR_Batch_Flush();
    // Tiled over the room (64 x 48) whatever the view.
    Call(F_DrawSpriteTiled, {RValue(index), RValue(0), RValue(0), RValue(0)});
    EXPECT_GT(Count(), 0);
    EXPECT_EQ(errors.Last(), "");
    // Missing sprites, and the kinds the part, general and pos built-ins refuse.
    Call(F_DrawSprite, {RValue(index + 5), RValue(0), RValue(0), RValue(0)});
    EXPECT_EQ(errors.Last(), "Trying to draw non-existing sprite.");
    const struct { int kind; BuiltinHandler h; int argc; const char* text; } refusals[] = {
        {1, F_DrawSpritePart, 8, "draw_sprite_part: not supported for vector sprites"},
        {2, F_DrawSpritePart, 8, "draw_sprite_part: not supported for skeleton based sprites"},
        {1, F_DrawSpritePartExt, 12, "draw_sprite_part_ext: not supported for vector sprites"},
        {2, F_DrawSpriteGeneral, 16, "draw_sprite_general: not supported for skeleton based sprites"},
        {1, F_DrawSpritePos, 11, "draw_sprite_pos: not supported for vector sprites"}};
    for (const auto& c : refusals) {
        errors.Clear();
        GR_Batch_Flush();
        sprite->kind = c.kind;
        std::vector<RValue> a(size_t(c.argc), RValue(1));
        a[0] = RValue(index);
        Call(c.h, a);
        EXPECT_EQ(errors.Last(), c.text);
        EXPECT_EQ(Count(), 0);
    }
    sprite->kind = SPRITE_KIND_BITMAP;
    // draw_sprite_pos passes a negative sub-image on: the sprite wraps it to its last frame.
    GR_Batch_Flush();
    Call(F_DrawSpritePos, {RValue(index), RValue(-1), RValue(0), RValue(0), RValue(9), RValue(0), RValue(9), RValue(9),
                           RValue(0), RValue(9), RValue(1)});
    EXPECT_EQ(FrameDrawn(), 3);
}

TEST_F(SpriteDrawTest, DrawSelfAndTheDirectEntries) {
    kSelf->sprite_index = index;
    kSelf->image_index = -0.5f;
    kSelf->x = 32;
    kSelf->y = 24;
    int marker = 0;
    Draw_SetCurrentInstance(reinterpret_cast<CInstance*>(&marker));  // as the room drawer sets it
    Call(F_DrawSelf, {});
    RValue r;
    F_DrawSelf(r, kSelf, nullptr, 0, nullptr);
    EXPECT_EQ(FrameDrawn(), 3);  // floor(-0.5) = -1: the last frame
    EXPECT_EQ(Draw_CurrentInstance(), nullptr);
    GR_Batch_Flush();
    Direct_DrawSprite(kSelf, index, -1, 32, 24);
    EXPECT_EQ(FrameDrawn(), 0);  // trunc(-0.5) = 0
    GR_Batch_Flush();
    kSelf->image_index = 2.9f;
    Instance_DrawSelf(kSelf);
    Direct_DrawSpriteExt(kSelf, index, -1, 32, 24, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(FrameDrawn(0), 2);
    EXPECT_EQ(FrameDrawn(1), 2);
    errors.Clear();
    Direct_DrawSprite(kSelf, index + 9, 0, 0, 0);
    EXPECT_EQ(errors.Last(), "Trying to draw non-existing sprite.");
    Direct_DrawSetHAlign(7);
    EXPECT_EQ(GR_Text_GetHAlign(), 0);
}

TEST_F(SpriteDrawTest, FrameTexturesAndBackgroundsAsSprites) {
    kSelf->image_index = 1.5f;
    RValue r;
    std::vector<RValue> args = {RValue(index), RValue(-1)};
    F_SpriteGetTexture(r, kSelf, nullptr, 2, args.data());
    ASSERT_EQ(r.kind, uint32_t(VALUE_PTR));
    ASSERT_NE(TextureHandle_Item(intptr_t(r.ptr)), nullptr);
    EXPECT_EQ(TextureHandle_Item(intptr_t(r.ptr))->x, items[1].x);
    EXPECT_EQ(intptr_t(Call(F_SpriteGetTexture, {RValue(index), RValue(5)}).ptr), intptr_t(r.ptr));
    EXPECT_EQ(Call(F_TextureExists, {r}).val, 0);  // a page item, not a texture index
    const RValue uv = Call(F_SpriteGetUvs, {RValue(index), RValue(2)});
    ASSERT_EQ(uv.kind, uint32_t(VALUE_ARRAY));
    EXPECT_EQ(uv.pRefArray->rows[0].length, 8);
    EXPECT_DOUBLE_EQ(uv.pRefArray->rows[0].cells[0].val, 0.5);
    sprite->kind = SPRITE_KIND_SKELETON;
    Call(F_SpriteGetUvs, {RValue(index), RValue(0)});
    EXPECT_EQ(errors.Last(), "sprite_get_uvs: not supported for vector sprites");
    EXPECT_EQ(Call(F_SpriteGetTexture, {RValue(index), RValue(0)}).val, -1);
    EXPECT_EQ(errors.Last(), "sprite_get_texture: not supported for skeleton based sprites");
    sprite->kind = SPRITE_KIND_BITMAP;
    Call(F_SpriteGetTexture, {RValue(index + 3), RValue(0)});
    EXPECT_EQ(errors.Last(), "Trying to get texture from non-existing sprite.");
    // In new-version mode a background index names a sprite, and frame 0 is drawn.
    const bool saved = Runner_NewerMode();
    GeneralHeader_SetNewerMode(true);
    errors.Clear();
    GR_Batch_Flush();
    Call(F_DrawBackground, {RValue(index), RValue(32), RValue(24)});
    EXPECT_EQ(FrameDrawn(), 0);
    Call(F_DrawBackground, {RValue(index + 3), RValue(0), RValue(0)});
    EXPECT_EQ(errors.Last(), "Trying to draw non-existing background.");
    GeneralHeader_SetNewerMode(saved);
}

TEST_F(SpriteDrawTest, VectorShapeEntriesReadOnlyTheArgumentsGiven) {
    // The eleven registered arguments of the twelve it reads, or all twelve: nothing refused, nothing drawn.
    std::vector<RValue> eleven = {RValue(index), RValue(-1), RValue(0), RValue(0), RValue(5), RValue(6), RValue(1),
                                  RValue(1), RValue(0), RValue(255), RValue(7)};
    Call(F_DrawShape, eleven);
    eleven.push_back(RValue(0.25));
    Call(F_DrawShape, eleven);
    EXPECT_EQ(errors.Last(), "");
    EXPECT_EQ(Count(), 0);
    std::vector<RValue> ten = {RValue(index), RValue(0), testsupport::Str("t"), RValue(0), RValue(0), RValue(1),
                               RValue(1), RValue(0), RValue(0), RValue(0)};
    Call(F_DrawShapeString, ten);
    EXPECT_EQ(errors.Last(), "");
    // Without a vector module no shape holds a point.
    EXPECT_EQ(Call(F_CollisionShape, {RValue(index), RValue(0), RValue(0), RValue(0), RValue(0), RValue(1), RValue(1),
                                      RValue(0), RValue(0)}).val, 0);
    Call(F_DrawShape, {RValue(index + 4), RValue(0)});
    EXPECT_EQ(errors.Last(), "Trying to draw non-existing sprite.");
}
}  // namespace
