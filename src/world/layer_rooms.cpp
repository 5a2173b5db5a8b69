// Layers reaching rooms: the layer records of a ROOM record become the resource's layers (names and
// tilemap cells stay in the asset file), and a room copy gives the running room its own copies.
//
// Every element is added at the front of its layer, so a loaded resource lists each layer's elements
// in the reverse of record order and its copy, made front-first again, in record order.
#include <cstdint>
#include <cstring>

#include "core/memory_manager.h"
#include "runner/asset_file.h"
#include "world/event.h"
#include "world/layers.h"
#include "world/room.h"

namespace {
// Source label passed to MemoryManager_Alloc with the line number for the two tilemap cell
// allocations below.
const char* const kLayerSource = "Files\\Room\\Room_Layers";

// Bounds-checked reads with a sticky failure flag. Once one read fails, ok stays false and later
// calls no longer touch the chunk, so a loader can read several fields in a row and test ok once
// at the end.
struct RecordReader {
    const ObjectChunkView& chunk;
    const AssetView& file;
    bool ok = true;

    // After an earlier failure this gives 0, so a count read from a broken record runs no loop.
    int32_t I32(uint64_t at) {
        int32_t v = 0;
        if (ok && !chunk.I32(at, &v)) ok = false;
        return v;
    }
    uint32_t U32(uint64_t at) { return uint32_t(I32(at)); }
    float F32(uint64_t at) {
        float v = 0;
        if (ok && !chunk.F32(at, &v)) ok = false;
        return v;
    }
    // Two steps that can each fail: the offset is read from the chunk, then resolved against the
    // whole file. The pointer leads into the file's memory, so it must not be freed or put in
    // ownedName.
    const char* Name(uint64_t at) {
        const char* s = nullptr;
        const uint32_t offset = U32(at);
        if (ok && !file.String(offset, &s)) ok = false;
        return s;
    }
    bool Holds(uint64_t at, uint64_t length) {
        if (ok && !chunk.Holds(at, length)) ok = false;
        return ok;
    }
    // The bytes a record or the entries of a list take (ChunkClaims).
    bool Claim(uint64_t count, uint64_t size) {
        if (ok && !chunk.Claim(count, size)) ok = false;
        return ok;
    }
};

// Alpha is the top byte of the packed colour: 0xFF gives 1.0, 0x80 gives 128 / 255, about 0.502,
// and 0 gives 0.
float Alpha(uint32_t colour) { return float(colour >> 24) / 255.0f; }

bool LoadBackground(CRoom* room, CRoomLayer* layer, RecordReader& r, uint32_t at) {
    // The background part is ten 4-byte fields, at 36 to 72 from the record start. The range is
    // checked before the element is made, so a short record creates nothing.
    if (!r.Holds(at + 36, 40) || !r.Claim(1, 40)) return false;
    CRoomLayerBackground* e = Layer_NewBackground();
    LayerBackgroundSettings* s = e->settings;
    s->visible = r.U32(at + 36) != 0;
    s->foreground = r.U32(at + 40) != 0;
    s->sprite = r.I32(at + 44);
    s->htiled = r.U32(at + 48) != 0;
    s->vtiled = r.U32(at + 52) != 0;
    s->xscale = s->yscale = 1.0f;
    s->stretch = r.U32(at + 56) != 0;
    const uint32_t colour = r.U32(at + 60);
    // The colour word is split: 0x80FF0000 gives blend 0xFF0000 and alpha of about 0.502.
    s->blend = int32_t(colour & 0xFFFFFF);
    s->alpha = Alpha(colour);
    s->imageIndex = r.F32(at + 64);
    s->imageSpeed = r.F32(at + 68);
    s->speedType = r.I32(at + 72);
    e->name = layer->name;  // in the file (a loaded layer's name is never owned)
    Layer_AddElement(room, layer, e, false);
    return true;
}

bool LoadInstances(CRoom* room, CRoomLayer* layer, RecordReader& r, uint32_t at) {
    const int32_t n = r.I32(at + 36);
    // The claim covers the count word as well as the ids: for n = 3 the ids take 12 bytes from at
    // + 40 and the claim is 4 words, 16 bytes. A count of 0 or less passes and adds no elements.
    if (!r.ok || (n > 0 && (!r.Holds(uint64_t(at) + 40, uint64_t(n) * 4) || !r.Claim(uint64_t(n) + 1, 4)))) return false;
    for (int32_t i = 0; i < n; ++i) {
        CRoomLayerInstance* e = Layer_NewInstanceElement();
        e->instanceId = r.I32(uint64_t(at) + 40 + 4ull * uint64_t(i));
        Layer_AddElement(room, layer, e, false);
    }
    return true;
}

// A list of record offsets: count, then the offsets. A missing list or a count of 0 or less is empty.
bool ListAt(RecordReader& r, uint32_t list, int32_t* count, uint64_t entrySize) {
    *count = 0;
    if (list == 0) return true;
    const int32_t n = r.I32(list);
    if (!r.ok) return false;
    // Each entry is claimed as its 4-byte offset plus its record, so two tiles claim 2 * (4 + 48)
    // = 104 bytes. Only the offsets are range-checked here; the caller has to check each record it
    // follows.
    if (n > 0 && (!r.Holds(uint64_t(list) + 4, uint64_t(n) * 4) || !r.Claim(uint64_t(n), 4 + entrySize))) return false;
    *count = n > 0 ? n : 0;
    return true;
}

bool LoadAssets(CRoom* room, CRoomLayer* layer, RecordReader& r, uint32_t at) {
    // Both list offsets are read before either list is opened. The entry sizes 48 and 44 passed
    // below must stay equal to the sizes checked in the two loops.
    const uint32_t tiles = r.U32(at + 36), sprites = r.U32(at + 40);
    int32_t nt = 0, ns = 0;
    if (!r.ok || !r.Claim(1, 8) || !ListAt(r, tiles, &nt, 48) || !ListAt(r, sprites, &ns, 44)) return false;
    for (int32_t i = 0; i < nt; ++i) {
        const uint32_t t = r.U32(uint64_t(tiles) + 4 + 4ull * uint64_t(i));
        if (!r.Holds(t, 48)) return false;
        CRoomLayerTile* e = Layer_NewTile();
        // Positions are stored in the file as whole numbers and held as floats in the element.
        e->x = float(r.I32(t));
        e->y = float(r.I32(t + 4));
        e->sprite = r.I32(t + 8);
        e->left = r.I32(t + 12);
        e->top = r.I32(t + 16);
        e->width = r.I32(t + 20);
        e->height = r.I32(t + 24);
        // The words at 28 and 32 of the tile record are skipped, so the offsets do not run on from
        // height at 24.
        e->xscale = r.F32(t + 36);
        e->yscale = r.F32(t + 40);
        const uint32_t colour = r.U32(t + 44);
        e->blend = colour & 0xFFFFFF;
        e->alpha = Alpha(colour);
        e->spare = 0;
        e->visible = 1;
        Layer_AddElement(room, layer, e, false);
    }
    for (int32_t i = 0; i < ns; ++i) {
        const uint32_t s = r.U32(uint64_t(sprites) + 4 + 4ull * uint64_t(i));
        if (!r.Holds(s, 44)) return false;
        // The name is resolved before the element is made, so a bad name leaves no element outside
        // a layer.
        const char* name = r.Name(s);
        if (!r.ok) return false;
        CRoomLayerSprite* e = Layer_NewSprite();
        e->name = name;
        e->sprite = r.I32(s + 4);
        e->x = float(r.I32(s + 8));
        e->y = float(r.I32(s + 12));
        e->xscale = r.F32(s + 16);
        e->yscale = r.F32(s + 20);
        const uint32_t colour = r.U32(s + 24);
        e->blend = colour & 0xFFFFFF;
        e->alpha = Alpha(colour);
        e->imageSpeed = r.F32(s + 28);
        e->speedType = r.I32(s + 32);
        e->imageIndex = r.F32(s + 36);
        e->angle = r.F32(s + 40);
        Layer_AddElement(room, layer, e, false);
    }
    return true;
}

bool LoadTilemap(CRoom* room, CRoomLayer* layer, RecordReader& r, uint32_t at) {
    if (!r.Holds(uint64_t(at) + 36, 12)) return false;
    const int32_t tileset = r.I32(at + 36), w = r.I32(at + 40), h = r.I32(at + 44);
    // Must come before the casts below, which would turn a negative size into a huge unsigned one.
    if (w < 0 || h < 0) return false;
    // The 64-bit product cannot overflow, nor can n * 4, even with both sizes at the int32
    // maximum. The claim of n + 3 words adds the tileset, width and height fields to the cells.
    const uint64_t n = uint64_t(w) * uint64_t(h);
    if (!r.Holds(uint64_t(at) + 48, n * 4) || !r.Claim(n + 3, 4)) return false;
    CRoomLayerTilemap* e = Layer_NewTilemap();
    e->tileset = tileset;
    e->width = w;
    e->height = h;
    e->name = layer->name;
    const uint8_t* cells = r.chunk.file + at + 48;
    if (n == 0) {
        e->cells = nullptr;
    } else if (reinterpret_cast<uintptr_t>(cells) % alignof(uint32_t) == 0) {
        // Used in place: the file stays loaded for the run, and writes copy the cells first.
        e->cells = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(cells));
    } else {
        // Cells at an unaligned address cannot be read as uint32_t in place, so they are copied,
        // and ownsCells marks the buffer as belonging to this element.
        e->cells = static_cast<uint32_t*>(MemoryManager_Alloc(size_t(n) * 4, kLayerSource, __LINE__, false));
        std::memcpy(e->cells, cells, size_t(n) * 4);
        e->ownsCells = 1;
    }
    Layer_AddElement(room, layer, e, false);
    return true;
}
}  // namespace

bool Layer_LoadRoomLayers(CRoom* room, const ObjectChunkView& chunk, const AssetView& file, uint32_t list) {
    // A room without a layer list counts as loaded, not as a failure.
    if (!room || list == 0) return true;
    // The pools have to be ready before the first Layer_NewLayer call below.
    if (!Layer_State().poolsReady) Layer_InitPools();
    RecordReader r{chunk, file};
    const uint32_t n = r.U32(list);
    if (!r.ok || !r.Holds(uint64_t(list) + 4, uint64_t(n) * 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = r.U32(uint64_t(list) + 4 + 4ull * i);
        // The common part of a layer record is nine 4-byte fields; what follows from offset 36
        // depends on the type.
        if (!r.Holds(at, 36) || !r.Claim(1, 36)) return false;
        const char* name = r.Name(at);
        if (!r.ok) return false;
        CRoomLayer* layer = Layer_NewLayer();
        layer->name = name;
        layer->id = r.I32(at + 4);
        // Types other than 1 to 4 are not an error: the layer is kept, without elements.
        const int32_t type = r.I32(at + 8);
        layer->depth = r.I32(at + 12);
        layer->x = r.F32(at + 16);
        layer->y = r.F32(at + 20);
        layer->hspeed = r.F32(at + 24);
        layer->vspeed = r.F32(at + 28);
        layer->visible = r.U32(at + 32) != 0;
        // Inserted first, so that a record that fails below leaves its layer to the room's release.
        Layer_InsertByDepth(room, layer);
        bool ok = true;
        if (type == 1) ok = LoadBackground(room, layer, r, at);
        else if (type == 2) ok = LoadInstances(room, layer, r, at);
        else if (type == 3) ok = LoadAssets(room, layer, r, at);
        else if (type == 4) ok = LoadTilemap(room, layer, r, at);
        // Both flags are needed, since r.ok also catches a field read that failed without the
        // loader returning false. Layers from earlier records stay in the room on failure.
        if (!ok || !r.ok) return false;
        Layer_NoteLoadedId(layer->id);
    }
    return true;
}

namespace {
// An element name or layer name for a copy: a name in the file is shared, an owned one copied.
void CopyName(const char* name, const char* ownedName, const char** outName, char** outOwned) {
    // Ownership is told by comparing pointers, not text: a name is owned when it is the very
    // pointer in ownedName. In the other case outOwned is not written, so the new object must
    // already hold null there.
    if (name && name == ownedName) {
        *outOwned = Layer_CopyName(name);
        *outName = *outOwned;
    } else {
        *outName = name;
    }
}

// Makes an unlinked element of the same kind; the caller puts it in a layer and in the room's
// maps. Null means there is nothing to copy, from a background without settings or an unknown
// kind, and the caller skips it.
CRoomLayerElement* CopyElement(const CRoomLayerElement* src) {
    CRoomLayerElement* out = nullptr;
    switch (src->kind) {
        case LAYER_ELEMENT_BACKGROUND: {
            auto* s = static_cast<const CRoomLayerBackground*>(src);
            if (!s->settings) return nullptr;
            CRoomLayerBackground* e = Layer_NewBackground();
            *e->settings = *s->settings;
            out = e;
            break;
        }
        case LAYER_ELEMENT_INSTANCE: {
            CRoomLayerInstance* e = Layer_NewInstanceElement();
            e->instanceId = static_cast<const CRoomLayerInstance*>(src)->instanceId;
            out = e;
            break;
        }
        case LAYER_ELEMENT_SPRITE: {
            auto* s = static_cast<const CRoomLayerSprite*>(src);
            CRoomLayerSprite* e = Layer_NewSprite();
            e->sprite = s->sprite;
            e->imageIndex = s->imageIndex;
            e->imageSpeed = s->imageSpeed;
            e->speedType = s->speedType;
            e->xscale = s->xscale;
            e->yscale = s->yscale;
            e->angle = s->angle;
            e->blend = s->blend;
            e->alpha = s->alpha;
            e->x = s->x;
            e->y = s->y;
            out = e;
            break;
        }
        case LAYER_ELEMENT_TILEMAP: {
            auto* s = static_cast<const CRoomLayerTilemap*>(src);
            CRoomLayerTilemap* e = Layer_NewTilemap();
            e->tileset = s->tileset;
            e->x = s->x;
            e->y = s->y;
            e->width = s->width;
            e->height = s->height;
            e->frame = s->frame;
            // Widened before multiplying, so a large map does not overflow 32 bits. The copy gets
            // its own buffer even when the source cells lie in the file, so edits to one room's
            // cells leave the other's alone.
            const int64_t n = int64_t(s->width) * int64_t(s->height);
            if (s->cells && n > 0) {
                e->cells = static_cast<uint32_t*>(MemoryManager_Alloc(size_t(n) * 4, kLayerSource, __LINE__, false));
                std::memcpy(e->cells, s->cells, size_t(n) * 4);
                e->ownsCells = 1;
            }
            out = e;
            break;
        }
        case LAYER_ELEMENT_PARTICLES: {
            CRoomLayerParticleSystem* e = Layer_NewParticleSystemElement();
            e->system = static_cast<const CRoomLayerParticleSystem*>(src)->system;
            out = e;
            break;
        }
        case LAYER_ELEMENT_TILE: {
            auto* s = static_cast<const CRoomLayerTile*>(src);
            CRoomLayerTile* e = Layer_NewTile();
            // The whole-struct assignment below also brings over the source's links and ownedName.
            // Those are reset so that the copy neither points into the source layer nor shares its
            // owned string.
            const int32_t kind = e->kind;
            *e = *s;  // every field; the links, id and name are set below
            e->kind = kind;
            e->ownedName = nullptr;
            e->setUp = 0;
            e->layer = nullptr;
            e->next = e->prev = nullptr;
            out = e;
            break;
        }
        default: return nullptr;
    }
    CopyName(src->name, src->ownedName, &out->name, &out->ownedName);
    // The copy keeps the source's id and does not get a new one, so an id from the room data finds
    // the matching element in the copy.
    out->id = src->id;
    return out;
}
}  // namespace

void Layer_CopyRoomLayers(CRoom* dest, const CRoom* source) {
    if (!dest || !source) return;
    // Cleared before the source's layers are looked at, so copying a room without layers leaves
    // the destination empty.
    Layer_ClearRoom(dest);
    if (!source->layers) return;
    RoomLayers* d = Layer_RoomState(dest);
    for (const CRoomLayer* sl = source->layers->first; sl; sl = sl->next) {
        CRoomLayer* l = Layer_NewLayer();
        l->id = sl->id;
        l->depth = sl->depth;
        l->x = sl->x;
        l->y = sl->y;
        l->hspeed = sl->hspeed;
        l->vspeed = sl->vspeed;
        l->visible = sl->visible;
        l->beginScript = sl->beginScript;
        l->endScript = sl->endScript;
        l->shader = sl->shader;
        l->dynamic = 0;
        // -1 stands for no script, so the script instance is asked for only when the layer has a
        // begin or end script.
        if (l->beginScript != -1 || l->endScript != -1) Layer_EnsureScriptInstance();
        CopyName(sl->name, sl->ownedName, &l->name, &l->ownedName);
        for (const CRoomLayerElement* se = sl->elements.first; se; se = se->next) {
            CRoomLayerElement* e = CopyElement(se);
            if (!e) continue;
            // Linked by hand at the front of the list. In an empty layer the new element becomes
            // last as well as first; otherwise the old first element gets its back link.
            e->layer = l;
            e->prev = nullptr;
            e->next = l->elements.first;
            if (l->elements.first) l->elements.first->prev = e;
            else l->elements.last = e;
            l->elements.first = e;
            ++l->elements.count;
            // Every copied element is entered under its id, and instance elements also under their
            // instance id, so both lookups lead to the copy and not to the source.
            d->elementIdMap.Insert(e->id, e);
            if (e->kind == LAYER_ELEMENT_INSTANCE)
                d->instanceElementMap.Insert(static_cast<CRoomLayerInstance*>(e)->instanceId, e);
        }
        // The source is in depth order: each layer goes to the end.
        Layer_InsertByDepth(dest, l);
    }
}
