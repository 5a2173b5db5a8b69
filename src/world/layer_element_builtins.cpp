// The background, sprite and tile element built-ins: make, find and destroy elements of one kind and
// read and change their fields. Setters and getters act only on an element of their own kind and are
// silent otherwise.
#include <cmath>
#include <vector>

#include "world/layer_builtin_args.h"
#include "world/layer_builtins.h"

namespace {
// Expands to a bare if with a return, so it works only in a void handler that has argc in scope.
// The return leaves result as it stands, which is why each handler stores its default result
// before using it.
#define COUNT_OR_RETURN(n, text) \
    if (!Layer_CountIs(argc, n, text)) return

// 1 when the layer holds an element with the id (the first found) and it is of the kind.
void ElementExists(RValue& result, const RValue* args, int argc, int32_t kind) {
    // The callers have already stored 0 in result, so each path that finds nothing simply returns
    // and the script reads 0.
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) return;
    // Argument 1 is the element id. The search stops at the first match, so if that element is of
    // another kind the answer stays 0, with no further search for one of the right kind.
    CRoomLayerElement* e = Layer_FindElementInLayer(l, BuiltinArgs{args, argc}.At(1).Int());
    if (e && e->kind == kind) Layer_SetResult(result, 1);
}

// Shared last step of the three create built-ins: links the finished element into the layer and
// gives back the id that the script receives. The final flag depends on whether the target room is
// running; the loader in layer_rooms.cpp passes false there instead.
int32_t AddToRoom(CRoom* room, CRoomLayer* l, CRoomLayerElement* e) {
    return Layer_AddElement(room, l, e, Layer_IsRunning(room));
}

// Returns the settings block and not the element, because the background field descriptors below
// point at members of LayerBackgroundSettings. When no element is found the result is null, and
// the field handlers take that as nothing to act on.
LayerBackgroundSettings* BackgroundArg(const RValue* args, int argc) {
    auto* e = Layer_ElementArg<CRoomLayerBackground>(Layer_GetTargetRoom(), args, 0, argc, LAYER_ELEMENT_BACKGROUND);
    return e ? e->settings : nullptr;
}
// Sprite fields sit directly in the element, so unlike BackgroundArg this hands back the element
// itself.
CRoomLayerSprite* SpriteArg(const RValue* args, int argc) {
    return Layer_ElementArg<CRoomLayerSprite>(Layer_GetTargetRoom(), args, 0, argc, LAYER_ELEMENT_SPRITE);
}
// Used by the tile field handlers and also directly by the two region built-ins, which test the
// result for null before touching the fields.
CRoomLayerTile* TileArg(const RValue* args, int argc) {
    return Layer_ElementArg<CRoomLayerTile>(Layer_GetTargetRoom(), args, 0, argc, LAYER_ELEMENT_TILE);
}


// Each descriptor gives its own handler instance: the finder function and the field are template
// arguments, so a plain function pointer can go into the table with no data beside it. F binds by
// reference, which needs the descriptors to be objects with static storage, as the constexpr ones
// below are.
template <const LayerElementField<LayerBackgroundSettings>& F>
constexpr BuiltinHandler SetBackground = F_SetElementField<LayerBackgroundSettings, BackgroundArg, false, F>;
template <const LayerElementField<LayerBackgroundSettings>& F>
constexpr BuiltinHandler GetBackground = F_GetElementField<LayerBackgroundSettings, BackgroundArg, false, F>;
template <const LayerElementField<CRoomLayerSprite>& F>
constexpr BuiltinHandler SetSprite = F_SetElementField<CRoomLayerSprite, SpriteArg, false, F>;
template <const LayerElementField<CRoomLayerSprite>& F>
constexpr BuiltinHandler GetSprite = F_GetElementField<CRoomLayerSprite, SpriteArg, false, F>;
// Tiles pass true for the flag before F, where backgrounds and sprites pass false; setter and
// getter of one kind have to agree on it.
template <const LayerElementField<CRoomLayerTile>& F>
constexpr BuiltinHandler SetTile = F_SetElementField<CRoomLayerTile, TileArg, true, F>;
template <const LayerElementField<CRoomLayerTile>& F>
constexpr BuiltinHandler GetTile = F_GetElementField<CRoomLayerTile, TileArg, true, F>;

using BG = LayerBackgroundSettings;
// A descriptor ties the setter's name, the getter's name and one member together, and both
// handlers of a pair are made from it. The names appear again in kElements, where the registry
// takes them from, so a rename has to be made in both places.
constexpr LayerElementField<BG> kBgVisible =
    Layer_Field("layer_background_visible", "layer_background_get_visible", &BG::visible);
// This descriptor's setter is registered twice, as layer_background_sprite and as
// layer_background_change.
constexpr LayerElementField<BG> kBgSprite =
    Layer_Field("layer_background_sprite", "layer_background_get_sprite", &BG::sprite);
constexpr LayerElementField<BG> kBgHtiled =
    Layer_Field("layer_background_htiled", "layer_background_get_htiled", &BG::htiled);
constexpr LayerElementField<BG> kBgVtiled =
    Layer_Field("layer_background_vtiled", "layer_background_get_vtiled", &BG::vtiled);
constexpr LayerElementField<BG> kBgStretch =
    Layer_Field("layer_background_stretch", "layer_background_get_stretch", &BG::stretch);
constexpr LayerElementField<BG> kBgXscale =
    Layer_Field("layer_background_xscale", "layer_background_get_xscale", &BG::xscale);
constexpr LayerElementField<BG> kBgYscale =
    Layer_Field("layer_background_yscale", "layer_background_get_yscale", &BG::yscale);
constexpr LayerElementField<BG> kBgBlend =
    Layer_Field("layer_background_blend", "layer_background_get_blend", &BG::blend);
constexpr LayerElementField<BG> kBgAlpha =
    Layer_Field("layer_background_alpha", "layer_background_get_alpha", &BG::alpha);
// The script-side names say index and speed, while the members are imageIndex and imageSpeed; the
// sprite descriptors follow the same pattern.
constexpr LayerElementField<BG> kBgIndex =
    Layer_Field("layer_background_index", "layer_background_get_index", &BG::imageIndex);
constexpr LayerElementField<BG> kBgSpeed =
    Layer_Field("layer_background_speed", "layer_background_get_speed", &BG::imageSpeed);

using SP = CRoomLayerSprite;
// The names are not symmetrical here: the setter is layer_sprite_change but the getter is
// layer_sprite_get_sprite. Tiles do the same with layer_tile_change.
constexpr LayerElementField<SP> kSpSprite =
    Layer_Field("layer_sprite_change", "layer_sprite_get_sprite", &SP::sprite);
constexpr LayerElementField<SP> kSpIndex =
    Layer_Field("layer_sprite_index", "layer_sprite_get_index", &SP::imageIndex);
constexpr LayerElementField<SP> kSpSpeed =
    Layer_Field("layer_sprite_speed", "layer_sprite_get_speed", &SP::imageSpeed);
constexpr LayerElementField<SP> kSpXscale =
    Layer_Field("layer_sprite_xscale", "layer_sprite_get_xscale", &SP::xscale);
constexpr LayerElementField<SP> kSpYscale =
    Layer_Field("layer_sprite_yscale", "layer_sprite_get_yscale", &SP::yscale);
constexpr LayerElementField<SP> kSpAngle = Layer_Field("layer_sprite_angle", "layer_sprite_get_angle", &SP::angle);
// One of three descriptors that name their input conversion; the others are the tile visible and
// tile blend ones. All the rest take the default of Layer_Field. Sprite and tile blend use
// different conversions, so they should not be merged without checking what scripts pass in.
constexpr LayerElementField<SP> kSpBlend =
    Layer_Field("layer_sprite_blend", "layer_sprite_get_blend", &SP::blend, LayerFieldIn::IntBits);
constexpr LayerElementField<SP> kSpAlpha = Layer_Field("layer_sprite_alpha", "layer_sprite_get_alpha", &SP::alpha);
constexpr LayerElementField<SP> kSpX = Layer_Field("layer_sprite_x", "layer_sprite_get_x", &SP::x);
constexpr LayerElementField<SP> kSpY = Layer_Field("layer_sprite_y", "layer_sprite_get_y", &SP::y);

using TL = CRoomLayerTile;
constexpr LayerElementField<TL> kTlSprite = Layer_Field("layer_tile_change", "layer_tile_get_sprite", &TL::sprite);
constexpr LayerElementField<TL> kTlVisible =
    Layer_Field("layer_tile_visible", "layer_tile_get_visible", &TL::visible, LayerFieldIn::NonZeroFloat);
constexpr LayerElementField<TL> kTlX = Layer_Field("layer_tile_x", "layer_tile_get_x", &TL::x);
constexpr LayerElementField<TL> kTlY = Layer_Field("layer_tile_y", "layer_tile_get_y", &TL::y);
constexpr LayerElementField<TL> kTlXscale = Layer_Field("layer_tile_xscale", "layer_tile_get_xscale", &TL::xscale);
constexpr LayerElementField<TL> kTlYscale = Layer_Field("layer_tile_yscale", "layer_tile_get_yscale", &TL::yscale);
constexpr LayerElementField<TL> kTlBlend =
    Layer_Field("layer_tile_blend", "layer_tile_get_blend", &TL::blend, LayerFieldIn::TruncatedBits);
constexpr LayerElementField<TL> kTlAlpha = Layer_Field("layer_tile_alpha", "layer_tile_get_alpha", &TL::alpha);

// ---- backgrounds ----
QD_BUILTIN(F_LayerBackgroundCreate) {
    // Stored before any check, so a wrong argument count, a missing room and a missing layer all
    // reach the script as -1. The same opening is used by the sprite and tile create built-ins.
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(2, "layer_background_create() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    // A missing room is silent, while a missing layer is written to the debug console below.
    if (!room) return;
    CRoomLayer* l = Layer_Arg(room, args, 0, argc);
    if (!l) {
        DebugConsole()->Output("layer_background_create() - could not find specified layer in current room");
        return;
    }
    CRoomLayerBackground* e = Layer_NewBackground();
    // The new element arrives with its settings block attached. Fields not assigned here, such as
    // the tiling and stretch flags, keep whatever Layer_NewBackground gave them.
    LayerBackgroundSettings* s = e->settings;
    s->visible = 1;
    s->sprite = BuiltinArgs{args, argc}.At(1).Int();
    s->xscale = s->yscale = 1.0f;
    // All 32 bits set, which is white in the three colour bytes and -1 when read as a signed
    // number. Backgrounds loaded from a room record keep only the low 24 bits, so the two sources
    // differ in the top byte.
    s->blend = int32_t(0xFFFFFFFF);
    s->alpha = 1.0f;
    s->imageSpeed = 1.0f;
    // The element is added only once its fields are filled in, so the layer receives it complete.
    // The id replaces the -1.
    Layer_SetResult(result, AddToRoom(room, l, e));
}

QD_BUILTIN(F_LayerBackgroundDestroy) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_background_destroy() - wrong number of arguments");
    // The helper gets only the arguments, with no kind, and this handler makes no kind check of
    // its own. Result is not passed on either, so the script reads -1 whether or not something was
    // destroyed. The sprite and tile versions work the same way.
    Layer_DestroyElementArg(args, argc);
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
    // Looks for an element that bears the layer's own name, which is the name the room loader
    // gives to a background element. For a loaded layer called "Sky" the search is for an element
    // called "Sky". A layer without a name has nothing to look up and gives -1.
    if (!l || !l->name) return;
    CRoomLayerElement* e = Layer_FindElementByName(l, l->name);
    // The kind has to be checked because the loader names tilemap elements after their layer too;
    // on such a layer the name matches but the answer stays -1.
    if (e && e->kind == LAYER_ELEMENT_BACKGROUND) Layer_SetResult(result, e->id);
}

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
    // Script order is layer, x, y, sprite, so the sprite is argument 3 and the position is
    // arguments 1 and 2. Scale, blend, alpha and animation fields keep the values from
    // Layer_NewSprite.
    e->sprite = BuiltinArgs{args, argc}.At(3).Int();
    e->x = BuiltinArgs{args, argc}.At(1).Float();
    e->y = BuiltinArgs{args, argc}.At(2).Float();
    Layer_SetResult(result, AddToRoom(room, l, e));
}

QD_BUILTIN(F_LayerSpriteDestroy) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(1, "layer_sprite_destroy() - wrong number of arguments");
    Layer_DestroyElementArg(args, argc);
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
    // Here the name comes from the script as argument 1, whereas the background version searches
    // by the layer's name and takes a single argument.
    CRoomLayerElement* e = Layer_FindElementByName(l, BuiltinArgs{args, argc}.At(1).Text());
    if (e && e->kind == LAYER_ELEMENT_SPRITE) Layer_SetResult(result, e->id);
}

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
    // Script order is layer, x, y, sprite, left, top, width, height. The position is read as
    // floats and the source rectangle as integers; scale, blend and alpha stay as Layer_NewTile
    // set them.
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
    Layer_DestroyElementArg(args, argc);
}

QD_BUILTIN(F_LayerTileExists) {
    Layer_SetResult(result, 0);
    // COUNT_OR_RETURN accepts one exact count, so the two allowed counts are tested by hand. The
    // table row for this built-in states 2.
    if (argc != 1 && argc != 2) {
        Error_Show("layer_tile_exists() - takes one or two parameters", false);
        return;
    }
    if (argc == 1) {
        // With one argument, that argument is the element itself and not a layer, and it is looked
        // up in the target room. This call asks with kind 0 and not LAYER_ELEMENT_TILE.
        if (Layer_ElementArg(Layer_GetTargetRoom(), args, 0, argc, 0)) Layer_SetResult(result, 1);
        return;
    }
    ElementExists(result, args, argc, LAYER_ELEMENT_TILE);
}

QD_BUILTIN(F_LayerTileRegion) {
    Layer_SetResult(result, -1);
    COUNT_OR_RETURN(5, "layer_tile_region() - wrong number of arguments");
    // The result is -1 even when the region was changed, so a script cannot tell success from a
    // missing tile by the return value. Position and scale are not touched.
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
    // The order matches arguments 1 to 4 of layer_tile_region, so a script can pass the array's
    // entries straight back. Without a tile the script gets the number -1 and not an array.
    if (CRoomLayerTile* s = TileArg(args, argc))
        Layer_ArrayResult(result, {double(s->left), double(s->top), double(s->width), double(s->height)});
}

// Each row holds the script name, the handler, the argument count and the registry flag. Rows are
// grouped by rising argument count: 1, 2, 4, 5, then 8. The count should agree with the handler's
// own COUNT_OR_RETURN, since both state it separately.
const BuiltinRow kElements[] = {
    {"layer_background_get_id", F_LayerBackgroundGetId, 1, 1},
    {"layer_background_destroy", F_LayerBackgroundDestroy, 1, 1},
    {"layer_background_get_visible", GetBackground<kBgVisible>, 1, 1},
    {"layer_background_get_sprite", GetBackground<kBgSprite>, 1, 1},
    {"layer_background_get_htiled", GetBackground<kBgHtiled>, 1, 1},
    {"layer_background_get_vtiled", GetBackground<kBgVtiled>, 1, 1},
    {"layer_background_get_xscale", GetBackground<kBgXscale>, 1, 1},
    {"layer_background_get_yscale", GetBackground<kBgYscale>, 1, 1},
    {"layer_background_get_stretch", GetBackground<kBgStretch>, 1, 1},
    {"layer_background_get_blend", GetBackground<kBgBlend>, 1, 1},
    {"layer_background_get_alpha", GetBackground<kBgAlpha>, 1, 1},
    {"layer_background_get_index", GetBackground<kBgIndex>, 1, 1},
    {"layer_background_get_speed", GetBackground<kBgSpeed>, 1, 1},
    {"layer_sprite_destroy", F_LayerSpriteDestroy, 1, 1},
    {"layer_sprite_get_sprite", GetSprite<kSpSprite>, 1, 1},
    {"layer_sprite_get_index", GetSprite<kSpIndex>, 1, 1},
    {"layer_sprite_get_speed", GetSprite<kSpSpeed>, 1, 1},
    {"layer_sprite_get_xscale", GetSprite<kSpXscale>, 1, 1},
    {"layer_sprite_get_yscale", GetSprite<kSpYscale>, 1, 1},
    {"layer_sprite_get_angle", GetSprite<kSpAngle>, 1, 1},
    {"layer_sprite_get_blend", GetSprite<kSpBlend>, 1, 1},
    {"layer_sprite_get_alpha", GetSprite<kSpAlpha>, 1, 1},
    {"layer_sprite_get_x", GetSprite<kSpX>, 1, 1},
    {"layer_sprite_get_y", GetSprite<kSpY>, 1, 1},
    {"layer_tile_destroy", F_LayerTileDestroy, 1, 1},
    {"layer_tile_get_sprite", GetTile<kTlSprite>, 1, 1},
    {"layer_tile_get_xscale", GetTile<kTlXscale>, 1, 1},
    {"layer_tile_get_yscale", GetTile<kTlYscale>, 1, 1},
    {"layer_tile_get_blend", GetTile<kTlBlend>, 1, 1},
    {"layer_tile_get_alpha", GetTile<kTlAlpha>, 1, 1},
    {"layer_tile_get_x", GetTile<kTlX>, 1, 1},
    {"layer_tile_get_y", GetTile<kTlY>, 1, 1},
    {"layer_tile_get_region", F_LayerTileGetRegion, 1, 1},
    {"layer_tile_get_visible", GetTile<kTlVisible>, 1, 1},
    {"layer_background_exists", F_LayerBackgroundExists, 2, 1},
    {"layer_background_create", F_LayerBackgroundCreate, 2, 1},
    {"layer_background_visible", SetBackground<kBgVisible>, 2, 1},
    {"layer_background_htiled", SetBackground<kBgHtiled>, 2, 1},
    {"layer_background_vtiled", SetBackground<kBgVtiled>, 2, 1},
    {"layer_background_xscale", SetBackground<kBgXscale>, 2, 1},
    {"layer_background_yscale", SetBackground<kBgYscale>, 2, 1},
    {"layer_background_stretch", SetBackground<kBgStretch>, 2, 1},
    {"layer_background_blend", SetBackground<kBgBlend>, 2, 1},
    {"layer_background_alpha", SetBackground<kBgAlpha>, 2, 1},
    {"layer_background_index", SetBackground<kBgIndex>, 2, 1},
    {"layer_background_speed", SetBackground<kBgSpeed>, 2, 1},
    {"layer_background_sprite", SetBackground<kBgSprite>, 2, 1},
    {"layer_background_change", SetBackground<kBgSprite>, 2, 1},  // one handler under two names
    {"layer_sprite_get_id", F_LayerSpriteGetId, 2, 1},
    {"layer_sprite_exists", F_LayerSpriteExists, 2, 1},
    {"layer_sprite_change", SetSprite<kSpSprite>, 2, 1},
    {"layer_sprite_index", SetSprite<kSpIndex>, 2, 1},
    {"layer_sprite_speed", SetSprite<kSpSpeed>, 2, 1},
    {"layer_sprite_xscale", SetSprite<kSpXscale>, 2, 1},
    {"layer_sprite_yscale", SetSprite<kSpYscale>, 2, 1},
    {"layer_sprite_angle", SetSprite<kSpAngle>, 2, 1},
    {"layer_sprite_blend", SetSprite<kSpBlend>, 2, 1},
    {"layer_sprite_alpha", SetSprite<kSpAlpha>, 2, 1},
    {"layer_sprite_x", SetSprite<kSpX>, 2, 1},
    {"layer_sprite_y", SetSprite<kSpY>, 2, 1},
    {"layer_tile_exists", F_LayerTileExists, 2, 1},
    {"layer_tile_change", SetTile<kTlSprite>, 2, 1},
    {"layer_tile_xscale", SetTile<kTlXscale>, 2, 1},
    {"layer_tile_yscale", SetTile<kTlYscale>, 2, 1},
    {"layer_tile_blend", SetTile<kTlBlend>, 2, 1},
    {"layer_tile_alpha", SetTile<kTlAlpha>, 2, 1},
    {"layer_tile_x", SetTile<kTlX>, 2, 1},
    {"layer_tile_y", SetTile<kTlY>, 2, 1},
    {"layer_tile_visible", SetTile<kTlVisible>, 2, 1},
    {"layer_sprite_create", F_LayerSpriteCreate, 4, 1},
    {"layer_tile_region", F_LayerTileRegion, 5, 1},
    {"layer_tile_create", F_LayerTileCreate, 8, 1},
};
}  // namespace

// The span takes its length from the array, so a new row needs no other change here. The array has
// static storage, so the span stays valid for the whole run.
std::span<const BuiltinRow> LayerBuiltins_Elements() { return kElements; }
