// The background, sprite and tile element built-ins: make, find and destroy elements of one kind and
// read and change their fields. Setters and getters act only on an element of their own kind and are
// silent otherwise.
#include <cmath>
#include <vector>

#include "world/layer_builtin_args.h"
#include "world/layer_builtins.h"

namespace {
#define COUNT_OR_RETURN(n, text) \
    if (!Layer_CountIs(argc, n, text)) return

// Frees the element with that id whatever its kind (an instance is only taken off its layer); an
// emptied dynamic layer goes with it.
void DestroyElement(const RValue* args, int argc) {
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* layer = nullptr;
    CRoomLayerElement* e = Layer_ElementArg(room, args, 0, argc, 0, &layer);
    if (!e || !layer) return;
    Layer_DeleteElementObject(room, layer, e, false);
    if (layer->dynamic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
}

// 1 when the layer holds an element with the id (the first found) and it is of the kind.
void ElementExists(RValue& result, const RValue* args, int argc, int32_t kind) {
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) return;
    CRoomLayerElement* e = Layer_FindElementInLayer(l, BuiltinArgs{args, argc}.At(1).Int());
    if (e && e->kind == kind) Layer_SetResult(result, 1);
}

int32_t AddToRoom(CRoom* room, CRoomLayer* l, CRoomLayerElement* e) {
    return Layer_AddElement(room, l, e, Layer_IsRunning(room));
}

LayerBackgroundSettings* BackgroundArg(const RValue* args, int argc) {
    auto* e = Layer_ElementArg<CRoomLayerBackground>(Layer_GetTargetRoom(), args, 0, argc, LAYER_ELEMENT_BACKGROUND);
    return e ? e->settings : nullptr;
}
CRoomLayerSprite* SpriteArg(const RValue* args, int argc) {
    return Layer_ElementArg<CRoomLayerSprite>(Layer_GetTargetRoom(), args, 0, argc, LAYER_ELEMENT_SPRITE);
}
CRoomLayerTile* TileArg(const RValue* args, int argc) {
    return Layer_ElementArg<CRoomLayerTile>(Layer_GetTargetRoom(), args, 0, argc, LAYER_ELEMENT_TILE);
}

uint32_t LowBitsOfTruncated(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 9.2e18) return uint32_t(INT64_MAX);
    if (v <= -9.2e18) return uint32_t(INT64_MIN);
    return uint32_t(int64_t(std::trunc(v)));
}

// ---- backgrounds ----
QD_BUILTIN(F_LayerBackgroundCreate) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "layer_background_create() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_background_create() - could not find specified layer in current room");
        return;
    }
    CRoomLayerBackground* e = Layer_NewBackground();
    LayerBackgroundSettings* s = e->settings;
    s->visible = 1;
    s->sprite = BuiltinArgs{args, argc}.At(1).Int();
    s->xscale = s->yscale = 1.0f;
    s->blend = int32_t(0xFFFFFFFF);
    s->alpha = 1.0f;
    s->imageSpeed = 1.0f;
    Layer_SetResult(result, AddToRoom(room, l, e));
}

QD_BUILTIN(F_LayerBackgroundDestroy) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_background_destroy() - wrong number of arguments");
    DestroyElement(args, argc);
}

QD_BUILTIN(F_LayerBackgroundExists) {
    Layer_SetResult(result, 0);
    COUNT_OR_RETURN(2, "layer_background_exists() - wrong number of arguments");
    ElementExists(result, args, argc, LAYER_ELEMENT_BACKGROUND);
}

QD_BUILTIN(F_LayerBackgroundGetId) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_background_get_id() - wrong number of arguments");
    CRoomLayer* l = Layer_Arg(Layer_GetTargetRoom(), args, 0, argc);
    if (!l || !l->name) return;
    CRoomLayerElement* e = Layer_FindElementByName(l, l->name);
    if (e && e->kind == LAYER_ELEMENT_BACKGROUND) Layer_SetResult(result, e->id);
}

#define BG_FIELD(setter, getter, sname, gname, assign, read)                   \
    QD_BUILTIN(setter) {                                                     \
        Layer_SetResult(result, -1);                                            \
        COUNT_OR_RETURN(2, sname "() - wrong number of arguments");             \
        if (LayerBackgroundSettings* s = BackgroundArg(args, argc)) assign;     \
    }                                                                           \
    QD_BUILTIN(getter) {                                                     \
        Layer_SetResult(result, -1);                                            \
        COUNT_OR_RETURN(1, gname "() - wrong number of arguments");             \
        if (LayerBackgroundSettings* s = BackgroundArg(args, argc)) Layer_SetResult(result, read); \
    }
BG_FIELD(F_LayerBackgroundVisible, F_LayerBackgroundGetVisible, "layer_background_visible",
         "layer_background_get_visible", s->visible = (BuiltinArgs{args, argc}.At(1).Bool()), s->visible ? 1 : 0)
BG_FIELD(F_LayerBackgroundSprite, F_LayerBackgroundGetSprite, "layer_background_sprite", "layer_background_get_sprite",
         s->sprite = (BuiltinArgs{args, argc}.At(1).Int()), s->sprite)
BG_FIELD(F_LayerBackgroundHtiled, F_LayerBackgroundGetHtiled, "layer_background_htiled", "layer_background_get_htiled",
         s->htiled = (BuiltinArgs{args, argc}.At(1).Bool()), s->htiled ? 1 : 0)
BG_FIELD(F_LayerBackgroundVtiled, F_LayerBackgroundGetVtiled, "layer_background_vtiled", "layer_background_get_vtiled",
         s->vtiled = (BuiltinArgs{args, argc}.At(1).Bool()), s->vtiled ? 1 : 0)
BG_FIELD(F_LayerBackgroundStretch, F_LayerBackgroundGetStretch, "layer_background_stretch",
         "layer_background_get_stretch", s->stretch = (BuiltinArgs{args, argc}.At(1).Bool()), s->stretch ? 1 : 0)
BG_FIELD(F_LayerBackgroundXscale, F_LayerBackgroundGetXscale, "layer_background_xscale", "layer_background_get_xscale",
         s->xscale = (BuiltinArgs{args, argc}.At(1).Float()), s->xscale)
BG_FIELD(F_LayerBackgroundYscale, F_LayerBackgroundGetYscale, "layer_background_yscale", "layer_background_get_yscale",
         s->yscale = (BuiltinArgs{args, argc}.At(1).Float()), s->yscale)
BG_FIELD(F_LayerBackgroundBlend, F_LayerBackgroundGetBlend, "layer_background_blend", "layer_background_get_blend",
         s->blend = (BuiltinArgs{args, argc}.At(1).Int()), s->blend)
BG_FIELD(F_LayerBackgroundAlpha, F_LayerBackgroundGetAlpha, "layer_background_alpha", "layer_background_get_alpha",
         s->alpha = (BuiltinArgs{args, argc}.At(1).Float()), s->alpha)
BG_FIELD(F_LayerBackgroundIndex, F_LayerBackgroundGetIndex, "layer_background_index", "layer_background_get_index",
         s->imageIndex = (BuiltinArgs{args, argc}.At(1).Float()), s->imageIndex)
BG_FIELD(F_LayerBackgroundSpeed, F_LayerBackgroundGetSpeed, "layer_background_speed", "layer_background_get_speed",
         s->imageSpeed = (BuiltinArgs{args, argc}.At(1).Float()), s->imageSpeed)

// ---- sprites ----
QD_BUILTIN(F_LayerSpriteCreate) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(4, "layer_sprite_create() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_sprite_create() - could not find specified layer in current room\n");
        return;
    }
    CRoomLayerSprite* e = Layer_NewSprite();
    e->sprite = BuiltinArgs{args, argc}.At(3).Int();
    e->x = BuiltinArgs{args, argc}.At(1).Float();
    e->y = BuiltinArgs{args, argc}.At(2).Float();
    Layer_SetResult(result, AddToRoom(room, l, e));
}

QD_BUILTIN(F_LayerSpriteDestroy) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_sprite_destroy() - wrong number of arguments");
    DestroyElement(args, argc);
}

QD_BUILTIN(F_LayerSpriteExists) {
    Layer_SetResult(result, 0);
    COUNT_OR_RETURN(2, "layer_sprite_exists() - wrong number of arguments");
    ElementExists(result, args, argc, LAYER_ELEMENT_SPRITE);
}

QD_BUILTIN(F_LayerSpriteGetId) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "layer_sprite_get_id() - wrong number of arguments");
    CRoomLayer* l = Layer_Arg(Layer_GetTargetRoom(), args, 0, argc);
    if (!l) return;
    CRoomLayerElement* e = Layer_FindElementByName(l, BuiltinArgs{args, argc}.At(1).Text());
    if (e && e->kind == LAYER_ELEMENT_SPRITE) Layer_SetResult(result, e->id);
}

#define SPRITE_FIELD(setter, getter, sname, gname, assign, read)               \
    QD_BUILTIN(setter) {                                                     \
        Layer_SetResult(result, -1);                                            \
        COUNT_OR_RETURN(2, sname "() - wrong number of arguments");             \
        if (CRoomLayerSprite* s = SpriteArg(args, argc)) assign;                \
    }                                                                           \
    QD_BUILTIN(getter) {                                                     \
        Layer_SetResult(result, -1);                                            \
        COUNT_OR_RETURN(1, gname "() - wrong number of arguments");             \
        if (CRoomLayerSprite* s = SpriteArg(args, argc)) Layer_SetResult(result, read); \
    }
SPRITE_FIELD(F_LayerSpriteChange, F_LayerSpriteGetSprite, "layer_sprite_change", "layer_sprite_get_sprite",
             s->sprite = (BuiltinArgs{args, argc}.At(1).Int()), s->sprite)
SPRITE_FIELD(F_LayerSpriteIndex, F_LayerSpriteGetIndex, "layer_sprite_index", "layer_sprite_get_index",
             s->imageIndex = (BuiltinArgs{args, argc}.At(1).Float()), s->imageIndex)
SPRITE_FIELD(F_LayerSpriteSpeed, F_LayerSpriteGetSpeed, "layer_sprite_speed", "layer_sprite_get_speed",
             s->imageSpeed = (BuiltinArgs{args, argc}.At(1).Float()), s->imageSpeed)
SPRITE_FIELD(F_LayerSpriteXscale, F_LayerSpriteGetXscale, "layer_sprite_xscale", "layer_sprite_get_xscale",
             s->xscale = (BuiltinArgs{args, argc}.At(1).Float()), s->xscale)
SPRITE_FIELD(F_LayerSpriteYscale, F_LayerSpriteGetYscale, "layer_sprite_yscale", "layer_sprite_get_yscale",
             s->yscale = (BuiltinArgs{args, argc}.At(1).Float()), s->yscale)
SPRITE_FIELD(F_LayerSpriteAngle, F_LayerSpriteGetAngle, "layer_sprite_angle", "layer_sprite_get_angle",
             s->angle = (BuiltinArgs{args, argc}.At(1).Float()), s->angle)
SPRITE_FIELD(F_LayerSpriteBlend, F_LayerSpriteGetBlend, "layer_sprite_blend", "layer_sprite_get_blend",
             s->blend = uint32_t((BuiltinArgs{args, argc}.At(1).Int())), Layer_Unsigned(s->blend))
SPRITE_FIELD(F_LayerSpriteAlpha, F_LayerSpriteGetAlpha, "layer_sprite_alpha", "layer_sprite_get_alpha",
             s->alpha = (BuiltinArgs{args, argc}.At(1).Float()), s->alpha)
SPRITE_FIELD(F_LayerSpriteX, F_LayerSpriteGetX, "layer_sprite_x", "layer_sprite_get_x", s->x = (BuiltinArgs{args, argc}.At(1).Float()),
             s->x)
SPRITE_FIELD(F_LayerSpriteY, F_LayerSpriteGetY, "layer_sprite_y", "layer_sprite_get_y", s->y = (BuiltinArgs{args, argc}.At(1).Float()),
             s->y)

// ---- tiles ----
QD_BUILTIN(F_LayerTileCreate) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(8, "layer_tile_create() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_tile_create() - could not find specified layer in current room\n");
        return;
    }
    CRoomLayerTile* e = Layer_NewTile();
    e->sprite = BuiltinArgs{args, argc}.At(3).Int();
    e->x = BuiltinArgs{args, argc}.At(1).Float();
    e->y = BuiltinArgs{args, argc}.At(2).Float();
    e->left = BuiltinArgs{args, argc}.At(4).Int();
    e->top = BuiltinArgs{args, argc}.At(5).Int();
    e->width = BuiltinArgs{args, argc}.At(6).Int();
    e->height = BuiltinArgs{args, argc}.At(7).Int();
    e->visible = 1;
    Layer_SetResult(result, AddToRoom(room, l, e));
}

QD_BUILTIN(F_LayerTileDestroy) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_tile_destroy() - wrong number of arguments");
    DestroyElement(args, argc);
}

QD_BUILTIN(F_LayerTileExists) {
    Layer_SetResult(result, 0);
    if (argc != 1 && argc != 2) {
        Error_Show("layer_tile_exists() - takes one or two parameters", false);
        return;
    }
    if (argc == 1) {
        if (Layer_ElementArg(Layer_GetTargetRoom(), args, 0, argc, 0)) Layer_SetResult(result, 1);
        return;
    }
    ElementExists(result, args, argc, LAYER_ELEMENT_TILE);
}

#define TILE_FIELD(setter, getter, sname, gname, assign, read)                 \
    QD_BUILTIN(setter) {                                                     \
        Layer_SetResult(result, -1);                                            \
        COUNT_OR_RETURN(2, "\"" sname "\"() - wrong number of arguments");      \
        if (CRoomLayerTile* s = TileArg(args, argc)) assign;                    \
    }                                                                           \
    QD_BUILTIN(getter) {                                                     \
        Layer_SetResult(result, -1);                                            \
        COUNT_OR_RETURN(1, "\"" gname "\"() - wrong number of arguments");      \
        if (CRoomLayerTile* s = TileArg(args, argc)) Layer_SetResult(result, read); \
    }
TILE_FIELD(F_LayerTileChange, F_LayerTileGetSprite, "layer_tile_change", "layer_tile_get_sprite",
           s->sprite = (BuiltinArgs{args, argc}.At(1).Int()), s->sprite)
TILE_FIELD(F_LayerTileVisible, F_LayerTileGetVisible, "layer_tile_visible", "layer_tile_get_visible",
           s->visible = (BuiltinArgs{args, argc}.At(1).Float()) != 0.0f, s->visible ? 1 : 0)
TILE_FIELD(F_LayerTileX, F_LayerTileGetX, "layer_tile_x", "layer_tile_get_x", s->x = (BuiltinArgs{args, argc}.At(1).Float()), s->x)
TILE_FIELD(F_LayerTileY, F_LayerTileGetY, "layer_tile_y", "layer_tile_get_y", s->y = (BuiltinArgs{args, argc}.At(1).Float()), s->y)
TILE_FIELD(F_LayerTileXscale, F_LayerTileGetXscale, "layer_tile_xscale", "layer_tile_get_xscale",
           s->xscale = (BuiltinArgs{args, argc}.At(1).Float()), s->xscale)
TILE_FIELD(F_LayerTileYscale, F_LayerTileGetYscale, "layer_tile_yscale", "layer_tile_get_yscale",
           s->yscale = (BuiltinArgs{args, argc}.At(1).Float()), s->yscale)
TILE_FIELD(F_LayerTileBlend, F_LayerTileGetBlend, "layer_tile_blend", "layer_tile_get_blend",
           s->blend = LowBitsOfTruncated((BuiltinArgs{args, argc}.At(1).Real())), Layer_Unsigned(s->blend))
TILE_FIELD(F_LayerTileAlpha, F_LayerTileGetAlpha, "layer_tile_alpha", "layer_tile_get_alpha",
           s->alpha = (BuiltinArgs{args, argc}.At(1).Float()), s->alpha)

QD_BUILTIN(F_LayerTileRegion) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(5, "layer_tile_region() - wrong number of arguments");
    if (CRoomLayerTile* s = TileArg(args, argc)) {
        s->left = BuiltinArgs{args, argc}.At(1).Int();
        s->top = BuiltinArgs{args, argc}.At(2).Int();
        s->width = BuiltinArgs{args, argc}.At(3).Int();
        s->height = BuiltinArgs{args, argc}.At(4).Int();
    }
}

QD_BUILTIN(F_LayerTileGetRegion) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_tile_get_region() - wrong number of arguments");
    if (CRoomLayerTile* s = TileArg(args, argc))
        Layer_ArrayResult(result, {double(s->left), double(s->top), double(s->width), double(s->height)});
}

const BuiltinRow kElements[] = {
    {"layer_background_get_id", F_LayerBackgroundGetId, 1, 1},
    {"layer_background_destroy", F_LayerBackgroundDestroy, 1, 1},
    {"layer_background_get_visible", F_LayerBackgroundGetVisible, 1, 1},
    {"layer_background_get_sprite", F_LayerBackgroundGetSprite, 1, 1},
    {"layer_background_get_htiled", F_LayerBackgroundGetHtiled, 1, 1},
    {"layer_background_get_vtiled", F_LayerBackgroundGetVtiled, 1, 1},
    {"layer_background_get_xscale", F_LayerBackgroundGetXscale, 1, 1},
    {"layer_background_get_yscale", F_LayerBackgroundGetYscale, 1, 1},
    {"layer_background_get_stretch", F_LayerBackgroundGetStretch, 1, 1},
    {"layer_background_get_blend", F_LayerBackgroundGetBlend, 1, 1},
    {"layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1, 1},
    {"layer_background_get_index", F_LayerBackgroundGetIndex, 1, 1},
    {"layer_background_get_speed", F_LayerBackgroundGetSpeed, 1, 1},
    {"layer_sprite_destroy", F_LayerSpriteDestroy, 1, 1},
    {"layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1, 1},
    {"layer_sprite_get_index", F_LayerSpriteGetIndex, 1, 1},
    {"layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1, 1},
    {"layer_sprite_get_xscale", F_LayerSpriteGetXscale, 1, 1},
    {"layer_sprite_get_yscale", F_LayerSpriteGetYscale, 1, 1},
    {"layer_sprite_get_angle", F_LayerSpriteGetAngle, 1, 1},
    {"layer_sprite_get_blend", F_LayerSpriteGetBlend, 1, 1},
    {"layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1, 1},
    {"layer_sprite_get_x", F_LayerSpriteGetX, 1, 1},
    {"layer_sprite_get_y", F_LayerSpriteGetY, 1, 1},
    {"layer_tile_destroy", F_LayerTileDestroy, 1, 1},
    {"layer_tile_get_sprite", F_LayerTileGetSprite, 1, 1},
    {"layer_tile_get_xscale", F_LayerTileGetXscale, 1, 1},
    {"layer_tile_get_yscale", F_LayerTileGetYscale, 1, 1},
    {"layer_tile_get_blend", F_LayerTileGetBlend, 1, 1},
    {"layer_tile_get_alpha", F_LayerTileGetAlpha, 1, 1},
    {"layer_tile_get_x", F_LayerTileGetX, 1, 1},
    {"layer_tile_get_y", F_LayerTileGetY, 1, 1},
    {"layer_tile_get_region", F_LayerTileGetRegion, 1, 1},
    {"layer_tile_get_visible", F_LayerTileGetVisible, 1, 1},
    {"layer_background_exists", F_LayerBackgroundExists, 2, 1},
    {"layer_background_create", F_LayerBackgroundCreate, 2, 1},
    {"layer_background_visible", F_LayerBackgroundVisible, 2, 1},
    {"layer_background_htiled", F_LayerBackgroundHtiled, 2, 1},
    {"layer_background_vtiled", F_LayerBackgroundVtiled, 2, 1},
    {"layer_background_xscale", F_LayerBackgroundXscale, 2, 1},
    {"layer_background_yscale", F_LayerBackgroundYscale, 2, 1},
    {"layer_background_stretch", F_LayerBackgroundStretch, 2, 1},
    {"layer_background_blend", F_LayerBackgroundBlend, 2, 1},
    {"layer_background_alpha", F_LayerBackgroundAlpha, 2, 1},
    {"layer_background_index", F_LayerBackgroundIndex, 2, 1},
    {"layer_background_speed", F_LayerBackgroundSpeed, 2, 1},
    {"layer_background_sprite", F_LayerBackgroundSprite, 2, 1},
    {"layer_background_change", F_LayerBackgroundSprite, 2, 1},  // one handler under two names
    {"layer_sprite_get_id", F_LayerSpriteGetId, 2, 1},
    {"layer_sprite_exists", F_LayerSpriteExists, 2, 1},
    {"layer_sprite_change", F_LayerSpriteChange, 2, 1},
    {"layer_sprite_index", F_LayerSpriteIndex, 2, 1},
    {"layer_sprite_speed", F_LayerSpriteSpeed, 2, 1},
    {"layer_sprite_xscale", F_LayerSpriteXscale, 2, 1},
    {"layer_sprite_yscale", F_LayerSpriteYscale, 2, 1},
    {"layer_sprite_angle", F_LayerSpriteAngle, 2, 1},
    {"layer_sprite_blend", F_LayerSpriteBlend, 2, 1},
    {"layer_sprite_alpha", F_LayerSpriteAlpha, 2, 1},
    {"layer_sprite_x", F_LayerSpriteX, 2, 1},
    {"layer_sprite_y", F_LayerSpriteY, 2, 1},
    {"layer_tile_exists", F_LayerTileExists, 2, 1},
    {"layer_tile_change", F_LayerTileChange, 2, 1},
    {"layer_tile_xscale", F_LayerTileXscale, 2, 1},
    {"layer_tile_yscale", F_LayerTileYscale, 2, 1},
    {"layer_tile_blend", F_LayerTileBlend, 2, 1},
    {"layer_tile_alpha", F_LayerTileAlpha, 2, 1},
    {"layer_tile_x", F_LayerTileX, 2, 1},
    {"layer_tile_y", F_LayerTileY, 2, 1},
    {"layer_tile_visible", F_LayerTileVisible, 2, 1},
    {"layer_sprite_create", F_LayerSpriteCreate, 4, 1},
    {"layer_tile_region", F_LayerTileRegion, 5, 1},
    {"layer_tile_create", F_LayerTileCreate, 8, 1},
};
}  // namespace

std::span<const BuiltinRow> LayerBuiltins_Elements() { return kElements; }
