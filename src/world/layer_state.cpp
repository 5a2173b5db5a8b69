// The saved state of a room layer (layer_state.h). The reader builds the whole record aside first and
// puts it into the room only when every part of it was read: a short or oversized record changes
// nothing. Tilemap cells are read as they arrive, so a size the data cannot back allocates nothing
// large.
#include "world/layer_state.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "world/instance.h"
#include "world/layers.h"
#include "world/room.h"

namespace {
// ReadCount refuses a larger count, so a damaged number cannot start a loop of billions of
// entries.
constexpr int32_t kMaxElements = 1 << 20;   // per group of one layer
// Two sides at this limit give 65536 * 65536 = 4294967296 cells, which no int32_t holds. That is
// why cell counts are worked out in int64_t.
constexpr int32_t kMaxTilemapSide = 1 << 16;

void WriteFlag(SaveStateWriter* out, bool v) { out->WriteS32(v ? 1 : 0); }
// Accepts more than WriteFlag produces: 1 and 7 read as true, 0 and -1 as false.
bool ReadFlag(SaveStateReader* in) { return in->ReadS32() > 0; }
}  // namespace

// The order of the calls is the format. ReadRecord makes the matching calls in the same order, and
// nothing in the data marks where a field starts, so a field added, dropped or moved here must
// change there too.
void Layer_WriteState(const CRoomLayer* l, SaveStateWriter* out) {
    if (!l || !out) return;
    out->WriteS32(l->id);
    out->WriteString(l->name);
    out->WriteS32(l->depth);
    out->WriteF32(l->x);
    out->WriteF32(l->y);
    out->WriteF32(l->hspeed);
    out->WriteF32(l->vspeed);
    WriteFlag(out, l->visible);
    WriteFlag(out, l->dynamic);
    out->WriteS32(l->beginScript);
    out->WriteS32(l->endScript);
    out->WriteS32(l->shader);

    // Each group starts with its count, so this test must pick exactly the elements the group's
    // loop writes. A background without settings is skipped in both places; counting it here would
    // make the reader take the tilemap count for part of a background.
    auto count = [l](int32_t kind) {
        int32_t n = 0;
        for (const CRoomLayerElement* e = l->elements.first; e; e = e->next)
            if (e->kind == kind && (kind != LAYER_ELEMENT_BACKGROUND || static_cast<const CRoomLayerBackground*>(e)->settings))
                ++n;
        return n;
    };
    out->WriteS32(count(LAYER_ELEMENT_BACKGROUND));
    for (const CRoomLayerElement* e = l->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_BACKGROUND) continue;
        const LayerBackgroundSettings* s = static_cast<const CRoomLayerBackground*>(e)->settings;
        if (!s) continue;
        WriteFlag(out, s->visible);
        WriteFlag(out, s->foreground);
        out->WriteS32(s->sprite);
        WriteFlag(out, s->htiled);
        WriteFlag(out, s->vtiled);
        out->WriteF32(s->xscale);
        out->WriteF32(s->yscale);
        WriteFlag(out, s->stretch);
        out->WriteS32(s->blend);
        out->WriteF32(s->alpha);
        out->WriteF32(s->imageIndex);
        out->WriteF32(s->imageSpeed);
        out->WriteS32(s->speedType);
    }
    out->WriteS32(count(LAYER_ELEMENT_TILEMAP));
    for (const CRoomLayerElement* e = l->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_TILEMAP) continue;
        const auto* t = static_cast<const CRoomLayerTilemap*>(e);
        // A map without cells is saved as 0 by 0.
        const int32_t w = t->cells ? t->width : 0, h = t->cells ? t->height : 0;
        out->WriteS32(t->tileset);
        out->WriteString(t->name);
        out->WriteF32(t->x);
        out->WriteF32(t->y);
        out->WriteS32(w);
        out->WriteS32(h);
        out->WriteF32(t->frame);
        // Widened before multiplying, so large sides do not overflow. For a map saved as 0 by 0
        // the loop does not run, and the mask follows the frame directly.
        const int64_t n = int64_t(w) * h;
        for (int64_t i = 0; i < n; ++i) out->WriteU32(t->cells[i]);
        out->WriteU32(t->mask);
    }
    out->WriteS32(count(LAYER_ELEMENT_SPRITE));
    for (const CRoomLayerElement* e = l->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_SPRITE) continue;
        const auto* s = static_cast<const CRoomLayerSprite*>(e);
        out->WriteS32(s->sprite);
        out->WriteF32(s->imageSpeed);
        out->WriteS32(s->speedType);
        out->WriteF32(s->xscale);
        out->WriteF32(s->yscale);
        out->WriteF32(s->angle);
        out->WriteU32(s->blend);
        out->WriteF32(s->alpha);
        out->WriteF32(s->x);
        out->WriteF32(s->y);
    }
    out->WriteS32(count(LAYER_ELEMENT_TILE));
    for (const CRoomLayerElement* e = l->elements.first; e; e = e->next) {
        if (e->kind != LAYER_ELEMENT_TILE) continue;
        const auto* t = static_cast<const CRoomLayerTile*>(e);
        WriteFlag(out, t->visible);
        out->WriteS32(t->sprite);
        out->WriteF32(t->x);
        out->WriteF32(t->y);
        out->WriteS32(t->width);
        out->WriteS32(t->height);
        out->WriteF32(t->xscale);
        out->WriteF32(t->yscale);
        out->WriteF32(t->spare);
        out->WriteU32(t->blend);
        out->WriteF32(t->alpha);
        out->WriteS32(t->left);
        out->WriteS32(t->top);
    }
}

namespace {
// One tilemap held by value while the record is read. Nothing here comes from the element pools,
// so a refused record is dropped by the destructors alone.
struct TilemapRecord {
    int32_t tileset = -1;
    std::string name;
    // Tells a missing name from an empty one, which a std::string alone cannot do.
    bool named = false;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float frame = 0;
    std::vector<uint32_t> cells;
    uint32_t mask = 0x7FFFFFFF;
};

// Everything ReadRecord collects before Layer_ReadState touches the room. The sprite and tile
// entries are plain carriers of values: they are not linked into a list and get no element id.
struct LayerRecord {
    int32_t id = 0;
    std::string name;
    bool named = false;
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true, dynamic = false;
    int32_t beginScript = -1, endScript = -1, shader = -1;
    std::vector<LayerBackgroundSettings> backgrounds;
    std::vector<TilemapRecord> tilemaps;
    std::vector<CRoomLayerSprite> sprites;
    std::vector<CRoomLayerTile> tiles;
};

// The reader hands over a string that must be freed here, so its text is copied first. A null
// string sets *present to false and leaves *out as it was; the caller then leaves the layer or
// tilemap unnamed. The result speaks of the data running out, not of the name.
bool ReadText(SaveStateReader* in, std::string* out, bool* present) {
    char* text = in->ReadString();
    *present = text != nullptr;
    if (text) out->assign(text);
    MemoryManager_Free(text);
    return !in->Exhausted();
}

// The count is good only if the data lasted and it lies between 0 and kMaxElements. A negative
// count is refused rather than taken as an empty group.
bool ReadCount(SaveStateReader* in, int32_t* n) {
    *n = in->ReadS32();
    return !in->Exhausted() && *n >= 0 && *n <= kMaxElements;
}

// Fills r in the order Layer_WriteState wrote it. On false r may be partly filled and must be
// thrown away. The vectors grow entry by entry, so a large count with little data behind it
// reserves nothing up front.
bool ReadRecord(SaveStateReader* in, LayerRecord* r) {
    r->id = in->ReadS32();
    if (!ReadText(in, &r->name, &r->named)) return false;
    // The plain fields from here to the shader are not tested one by one; the ReadCount call after
    // them checks whether the data ran out.
    r->depth = in->ReadS32();
    r->x = in->ReadF32();
    r->y = in->ReadF32();
    r->hspeed = in->ReadF32();
    r->vspeed = in->ReadF32();
    r->visible = ReadFlag(in);
    r->dynamic = ReadFlag(in);
    r->beginScript = in->ReadS32();
    r->endScript = in->ReadS32();
    r->shader = in->ReadS32();

    int32_t n = 0;
    if (!ReadCount(in, &n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        LayerBackgroundSettings s;
        s.visible = ReadFlag(in);
        s.foreground = ReadFlag(in);
        s.sprite = in->ReadS32();
        s.htiled = ReadFlag(in);
        s.vtiled = ReadFlag(in);
        s.xscale = in->ReadF32();
        s.yscale = in->ReadF32();
        s.stretch = ReadFlag(in);
        s.blend = in->ReadS32();
        s.alpha = in->ReadF32();
        s.imageIndex = in->ReadF32();
        s.imageSpeed = in->ReadF32();
        s.speedType = in->ReadS32();
        // Tested before the entry is stored, so values read past the end do not get into the
        // record.
        if (in->Exhausted()) return false;
        r->backgrounds.push_back(s);
    }
    if (!ReadCount(in, &n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        TilemapRecord t;
        t.tileset = in->ReadS32();
        if (!ReadText(in, &t.name, &t.named)) return false;
        t.x = in->ReadF32();
        t.y = in->ReadF32();
        t.width = in->ReadS32();
        t.height = in->ReadS32();
        t.frame = in->ReadF32();
        // Both sides are bounded before they are multiplied. A negative pair such as -2 by -3
        // would otherwise give a believable 6 cells.
        if (in->Exhausted() || t.width < 0 || t.height < 0 || t.width > kMaxTilemapSide || t.height > kMaxTilemapSide)
            return false;
        const int64_t cells = int64_t(t.width) * int64_t(t.height);
        if (cells > LAYER_TILEMAP_MAX_CELLS) return false;
        // Grown as the cells arrive: a size the data does not hold stops at its end.
        for (int64_t c = 0; c < cells; ++c) {
            const uint32_t v = in->ReadU32();
            // Tested once per 1024 cells to keep the loop cheap. With 1500 cells the test runs at
            // cells 0 and 1024; the cells after that are covered by the test that follows the
            // mask.
            if ((c & 1023) == 0 && in->Exhausted()) return false;
            t.cells.push_back(v);
        }
        t.mask = in->ReadU32();
        if (in->Exhausted()) return false;
        r->tilemaps.push_back(std::move(t));
    }
    if (!ReadCount(in, &n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        CRoomLayerSprite s;
        s.sprite = in->ReadS32();
        s.imageSpeed = in->ReadF32();
        s.speedType = in->ReadS32();
        s.xscale = in->ReadF32();
        s.yscale = in->ReadF32();
        s.angle = in->ReadF32();
        s.blend = in->ReadU32();
        s.alpha = in->ReadF32();
        s.x = in->ReadF32();
        s.y = in->ReadF32();
        if (in->Exhausted()) return false;
        r->sprites.push_back(s);
    }
    if (!ReadCount(in, &n)) return false;
    for (int32_t i = 0; i < n; ++i) {
        CRoomLayerTile t;
        t.visible = ReadFlag(in);
        t.sprite = in->ReadS32();
        t.x = in->ReadF32();
        t.y = in->ReadF32();
        t.width = in->ReadS32();
        t.height = in->ReadS32();
        t.xscale = in->ReadF32();
        t.yscale = in->ReadF32();
        t.spare = in->ReadF32();
        t.blend = in->ReadU32();
        t.alpha = in->ReadF32();
        t.left = in->ReadS32();
        t.top = in->ReadS32();
        if (in->Exhausted()) return false;
        r->tiles.push_back(t);
    }
    return true;
}
}  // namespace

// Works in two halves: ReadRecord may fail and touches no room, then the layer and its elements
// are built from the finished record.
bool Layer_ReadState(CRoom* room, SaveStateReader* in) {
    if (!room || !in) return false;
    LayerRecord r;
    if (!ReadRecord(in, &r)) return false;

    // From here on no step returns false, so the room cannot be left with half a layer by a
    // refused record.
    CRoomLayer* l = Layer_NewLayer();
    l->id = r.id;
    if (r.named) {
        // ownedName holds the copy that ResetLayer frees later, and name points at the same text.
        // An unnamed layer keeps the name it got from the pool.
        l->ownedName = Layer_CopyName(r.name.c_str());
        l->name = l->ownedName;
    }
    l->depth = r.depth;
    l->x = r.x;
    l->y = r.y;
    l->hspeed = r.hspeed;
    l->vspeed = r.vspeed;
    l->visible = r.visible;
    l->dynamic = r.dynamic;
    l->beginScript = r.beginScript;
    l->endScript = r.endScript;
    l->shader = r.shader;
    // -1 stands for no script. A layer with a begin or end script needs the shared script instance
    // to exist.
    if (l->beginScript != -1 || l->endScript != -1) Layer_EnsureScriptInstance();
    // The id and depth must be set by now: the insert uses depth to find the place in the list and
    // id as the map key.
    Layer_InsertByDepth(room, l);

    // For a room that is not running the elements stay not set up, and Layer_StartRoom does that
    // later.
    const bool now = room == Room_Running();
    for (const LayerBackgroundSettings& s : r.backgrounds) {
        // Layer_NewBackground has already allocated the settings, so the values are copied into
        // that object. Replacing the pointer would leak it.
        CRoomLayerBackground* e = Layer_NewBackground();
        *e->settings = s;
        Layer_AddElement(room, l, e, now);
    }
    for (TilemapRecord& t : r.tilemaps) {
        CRoomLayerTilemap* e = Layer_NewTilemap();
        e->tileset = t.tileset;
        if (t.named) {
            e->ownedName = Layer_CopyName(t.name.c_str());
            e->name = e->ownedName;
        }
        e->x = t.x;
        e->y = t.y;
        e->width = t.width;
        e->height = t.height;
        e->frame = t.frame;
        e->mask = t.mask;
        // A map with no cells keeps its cells pointer as the pool gave it and does not claim
        // ownership.
        if (!t.cells.empty()) {
            e->cells = static_cast<uint32_t*>(
                MemoryManager_Alloc(t.cells.size() * 4, "Files\\Room\\Room_Layers", __LINE__, false));
            std::memcpy(e->cells, t.cells.data(), t.cells.size() * 4);
            // Makes ResetElement free this block when the tilemap goes back to its pool.
            e->ownsCells = 1;
        }
        Layer_AddElement(room, l, e, now);
    }
    for (const CRoomLayerSprite& s : r.sprites) {
        // Copied field by field, so the pooled element keeps its own kind, links and other base
        // fields instead of taking those of the temporary. A newly saved field must be added here
        // as well.
        CRoomLayerSprite* e = Layer_NewSprite();
        e->sprite = s.sprite;
        e->imageSpeed = s.imageSpeed;
        e->speedType = s.speedType;
        e->xscale = s.xscale;
        e->yscale = s.yscale;
        e->angle = s.angle;
        e->blend = s.blend;
        e->alpha = s.alpha;
        e->x = s.x;
        e->y = s.y;
        Layer_AddElement(room, l, e, now);
    }
    for (const CRoomLayerTile& t : r.tiles) {
        // Filled before Layer_AddElement, which gives the element its id and links it into the
        // layer.
        CRoomLayerTile* e = Layer_NewTile();
        e->visible = t.visible;
        e->sprite = t.sprite;
        e->x = t.x;
        e->y = t.y;
        e->width = t.width;
        e->height = t.height;
        e->xscale = t.xscale;
        e->yscale = t.yscale;
        e->spare = t.spare;
        e->blend = t.blend;
        e->alpha = t.alpha;
        e->left = t.left;
        e->top = t.top;
        Layer_AddElement(room, l, e, now);
    }
    return true;
}
