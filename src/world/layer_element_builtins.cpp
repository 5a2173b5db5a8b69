// The background, sprite and tile element built-ins: make, find and destroy elements of one kind and
// read and change their fields. Setters and getters act only on an element of their own kind and are
// silent otherwise.
#include <cmath>
#include <cstdio>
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

// ---- fields: each has a setter (element, value) and a getter (element) made from one row ----
// How a setter reads its value: as a flag, an integer, a float, an integer's bits, the low bits of a
// truncated real, or a float that is not zero. A getter gives the field as a number (a flag as 1 or 0).
enum class FieldIn : uint8_t { Flag, Int, Float, IntBits, TruncatedBits, NonZeroFloat };
template <typename E>
struct ElementField {
    const char* setter;  // the names, for the count messages
    const char* getter;
    FieldIn in;
    uint8_t E::*flag;
    int32_t E::*integer;
    float E::*real;
    uint32_t E::*bits;
};
template <typename E>
constexpr ElementField<E> Field(const char* setter, const char* getter, uint8_t E::*m, FieldIn in = FieldIn::Flag) {
    return {setter, getter, in, m, nullptr, nullptr, nullptr};
}
template <typename E>
constexpr ElementField<E> Field(const char* setter, const char* getter, int32_t E::*m) {
    return {setter, getter, FieldIn::Int, nullptr, m, nullptr, nullptr};
}
template <typename E>
constexpr ElementField<E> Field(const char* setter, const char* getter, float E::*m) {
    return {setter, getter, FieldIn::Float, nullptr, nullptr, m, nullptr};
}
template <typename E>
constexpr ElementField<E> Field(const char* setter, const char* getter, uint32_t E::*m, FieldIn in) {
    return {setter, getter, in, nullptr, nullptr, nullptr, m};
}

// The count check of a field built-in; tile messages quote the name.
bool FieldCountIs(int argc, int count, const char* name, bool quoted) {
    if (argc == count) return true;
    char message[128];
    snprintf(message, sizeof message, quoted ? "\"%s\"() - wrong number of arguments" : "%s() - wrong number of arguments",
             name);
    Error_Show(message, false);
    return false;
}

template <typename E>
void WriteField(E* e, const ElementField<E>& f, BuiltinArgs a) {
    switch (f.in) {
    case FieldIn::Flag: e->*f.flag = a.Bool(); break;
    case FieldIn::NonZeroFloat: e->*f.flag = a.Float() != 0.0f; break;
    case FieldIn::Int: e->*f.integer = a.Int(); break;
    case FieldIn::Float: e->*f.real = a.Float(); break;
    case FieldIn::IntBits: e->*f.bits = uint32_t(a.Int()); break;
    case FieldIn::TruncatedBits: e->*f.bits = LowBitsOfTruncated(a.Real()); break;
    }
}
template <typename E>
double ReadField(const E* e, const ElementField<E>& f) {
    if (f.flag) return e->*f.flag ? 1 : 0;
    if (f.integer) return e->*f.integer;
    if (f.real) return e->*f.real;
    return Layer_Unsigned(e->*f.bits);
}

// A field's two built-ins: the element found by the first argument (nothing happens for another kind).
template <typename E, E* (*Find)(const RValue*, int), bool Quoted, const ElementField<E>& F>
QD_BUILTIN(F_SetElementField) {
    Layer_SetResult(result, -1);
    if (!FieldCountIs(argc, 2, F.setter, Quoted)) return;
    if (E* e = Find(args, argc)) WriteField(e, F, BuiltinArgs{args, argc}.At(1));
}
template <typename E, E* (*Find)(const RValue*, int), bool Quoted, const ElementField<E>& F>
QD_BUILTIN(F_GetElementField) {
    Layer_SetResult(result, -1);
    if (!FieldCountIs(argc, 1, F.getter, Quoted)) return;
    if (const E* e = Find(args, argc)) Layer_SetResult(result, ReadField(e, F));
}
template <const ElementField<LayerBackgroundSettings>& F>
constexpr BuiltinHandler SetBackground = F_SetElementField<LayerBackgroundSettings, BackgroundArg, false, F>;
template <const ElementField<LayerBackgroundSettings>& F>
constexpr BuiltinHandler GetBackground = F_GetElementField<LayerBackgroundSettings, BackgroundArg, false, F>;
template <const ElementField<CRoomLayerSprite>& F>
constexpr BuiltinHandler SetSprite = F_SetElementField<CRoomLayerSprite, SpriteArg, false, F>;
template <const ElementField<CRoomLayerSprite>& F>
constexpr BuiltinHandler GetSprite = F_GetElementField<CRoomLayerSprite, SpriteArg, false, F>;
template <const ElementField<CRoomLayerTile>& F>
constexpr BuiltinHandler SetTile = F_SetElementField<CRoomLayerTile, TileArg, true, F>;
template <const ElementField<CRoomLayerTile>& F>
constexpr BuiltinHandler GetTile = F_GetElementField<CRoomLayerTile, TileArg, true, F>;

using BG = LayerBackgroundSettings;
constexpr ElementField<BG> kBgVisible = Field("layer_background_visible", "layer_background_get_visible", &BG::visible);
constexpr ElementField<BG> kBgSprite = Field("layer_background_sprite", "layer_background_get_sprite", &BG::sprite);
constexpr ElementField<BG> kBgHtiled = Field("layer_background_htiled", "layer_background_get_htiled", &BG::htiled);
constexpr ElementField<BG> kBgVtiled = Field("layer_background_vtiled", "layer_background_get_vtiled", &BG::vtiled);
constexpr ElementField<BG> kBgStretch = Field("layer_background_stretch", "layer_background_get_stretch", &BG::stretch);
constexpr ElementField<BG> kBgXscale = Field("layer_background_xscale", "layer_background_get_xscale", &BG::xscale);
constexpr ElementField<BG> kBgYscale = Field("layer_background_yscale", "layer_background_get_yscale", &BG::yscale);
constexpr ElementField<BG> kBgBlend = Field("layer_background_blend", "layer_background_get_blend", &BG::blend);
constexpr ElementField<BG> kBgAlpha = Field("layer_background_alpha", "layer_background_get_alpha", &BG::alpha);
constexpr ElementField<BG> kBgIndex = Field("layer_background_index", "layer_background_get_index", &BG::imageIndex);
constexpr ElementField<BG> kBgSpeed = Field("layer_background_speed", "layer_background_get_speed", &BG::imageSpeed);

using SP = CRoomLayerSprite;
constexpr ElementField<SP> kSpSprite = Field("layer_sprite_change", "layer_sprite_get_sprite", &SP::sprite);
constexpr ElementField<SP> kSpIndex = Field("layer_sprite_index", "layer_sprite_get_index", &SP::imageIndex);
constexpr ElementField<SP> kSpSpeed = Field("layer_sprite_speed", "layer_sprite_get_speed", &SP::imageSpeed);
constexpr ElementField<SP> kSpXscale = Field("layer_sprite_xscale", "layer_sprite_get_xscale", &SP::xscale);
constexpr ElementField<SP> kSpYscale = Field("layer_sprite_yscale", "layer_sprite_get_yscale", &SP::yscale);
constexpr ElementField<SP> kSpAngle = Field("layer_sprite_angle", "layer_sprite_get_angle", &SP::angle);
constexpr ElementField<SP> kSpBlend = Field("layer_sprite_blend", "layer_sprite_get_blend", &SP::blend, FieldIn::IntBits);
constexpr ElementField<SP> kSpAlpha = Field("layer_sprite_alpha", "layer_sprite_get_alpha", &SP::alpha);
constexpr ElementField<SP> kSpX = Field("layer_sprite_x", "layer_sprite_get_x", &SP::x);
constexpr ElementField<SP> kSpY = Field("layer_sprite_y", "layer_sprite_get_y", &SP::y);

using TL = CRoomLayerTile;
constexpr ElementField<TL> kTlSprite = Field("layer_tile_change", "layer_tile_get_sprite", &TL::sprite);
constexpr ElementField<TL> kTlVisible =
    Field("layer_tile_visible", "layer_tile_get_visible", &TL::visible, FieldIn::NonZeroFloat);
constexpr ElementField<TL> kTlX = Field("layer_tile_x", "layer_tile_get_x", &TL::x);
constexpr ElementField<TL> kTlY = Field("layer_tile_y", "layer_tile_get_y", &TL::y);
constexpr ElementField<TL> kTlXscale = Field("layer_tile_xscale", "layer_tile_get_xscale", &TL::xscale);
constexpr ElementField<TL> kTlYscale = Field("layer_tile_yscale", "layer_tile_get_yscale", &TL::yscale);
constexpr ElementField<TL> kTlBlend = Field("layer_tile_blend", "layer_tile_get_blend", &TL::blend, FieldIn::TruncatedBits);
constexpr ElementField<TL> kTlAlpha = Field("layer_tile_alpha", "layer_tile_get_alpha", &TL::alpha);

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

std::span<const BuiltinRow> LayerBuiltins_Elements() { return kElements; }
