// Room layers: pools, the per-room layer state, lookups, making layers and elements, binding instances,
// depth changes, removal and the per-step update. Loading, copying and saved state are in
// layer_rooms.cpp and layer_state.cpp.
#include "world/layers.h"

#include "core/fresh_state.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/value.h"
#include "core/run_state.h"
#include "runner/gen8_header.h"
#include "world/commands.h"
#include "world/element_pool.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/world_hooks.h"
#include "assets/sprite_table.h"
#include "assets/sprite.h"
#include "assets/background_table.h"
#include "assets/background.h"

namespace {
// One state for all rooms: the pools, the id counters, the target room, the forced draw depth and
// the script instance. What belongs to a single room is in its RoomLayers.
LayerState g_LayerState;
}  // namespace

const LayerState& Layer_State() { return g_LayerState; }
// Layer_InitPools sets the mask back to 0x7FFFFFFF, also when the pools are first made on demand,
// so a mask has to be set after that.
void Layer_SetTilemapGlobalMask(uint32_t mask) { g_LayerState.tilemapGlobalMask = mask; }
// -1 means no target; Layer_GetTargetRoom then uses the running room.
void Layer_SetTargetRoom(int32_t room) { g_LayerState.targetRoom = room; }
void Layer_ForceDrawDepth(bool force, int32_t depth) {
    g_LayerState.forceDrawDepth = force ? 1 : 0;
    g_LayerState.forcedDepth = depth;
}
// Keeps the highest id met, so ids made later stay clear of loaded ones. After 3, 9 and 5 it holds
// 9, and NextLayerId gives at least 10.
void Layer_NoteLoadedId(int32_t id) {
    if (id > g_LayerState.maxLoadedId) g_LayerState.maxLoadedId = id;
}

namespace {
const char* const kLayerBuiltinSource = "Files\\Room\\Room_Layers";

// Takes the pointer by reference and clears it, so a second call on the same field does nothing.
void FreeOwnedName(char*& owned) {
    if (!owned) return;
    MemoryManager_Free(owned);
    owned = nullptr;
}

// The reset function handed to each element pool. It releases what the element owns before the
// assignment wipes the pointers, then restores the kind, which Layer_GiveElement needs to find the
// right pool.
template <typename T, int32_t Kind>
void ResetElement(T& e) {
    FreeOwnedName(e.ownedName);
    if constexpr (Kind == LAYER_ELEMENT_BACKGROUND) delete e.settings;
    if constexpr (Kind == LAYER_ELEMENT_TILEMAP) {
        // Cells without ownsCells are borrowed, so freeing them here would pull them from under
        // their owner.
        if (e.ownsCells && e.cells) MemoryManager_Free(e.cells);
    }
    e = T{};
    e.kind = Kind;
}

// Does not give back the layer's elements. They must be gone first, because the assignment drops
// the list head and they could no longer be reached.
void ResetLayer(CRoomLayer& l) {
    FreeOwnedName(l.ownedName);
    l = CRoomLayer{};
}

}  // namespace

// One pool for each concrete type, since each needs its own reset function. The type and the kind
// in a line must agree, or elements would come back marked as another kind and be cast wrongly.
struct LayerPools {
    ElementPool<CRoomLayer> layers{32, ResetLayer};
    ElementPool<CRoomLayerBackground> backgrounds{32, ResetElement<CRoomLayerBackground, LAYER_ELEMENT_BACKGROUND>};
    ElementPool<CRoomLayerInstance> instances{256, ResetElement<CRoomLayerInstance, LAYER_ELEMENT_INSTANCE>};
    ElementPool<CRoomLayerSprite> sprites{64, ResetElement<CRoomLayerSprite, LAYER_ELEMENT_SPRITE>};
    ElementPool<CRoomLayerTilemap> tilemaps{32, ResetElement<CRoomLayerTilemap, LAYER_ELEMENT_TILEMAP>};
    ElementPool<CRoomLayerParticleSystem> particles{32,
                                                     ResetElement<CRoomLayerParticleSystem, LAYER_ELEMENT_PARTICLES>};
    ElementPool<CRoomLayerTile> tiles{1024, ResetElement<CRoomLayerTile, LAYER_ELEMENT_TILE>};
};
namespace {
// Makes the pools on first use, so the functions that take or give elements need no separate
// start-up call.
LayerPools& P() {
    if (!g_LayerState.pools) Layer_InitPools();
    return *g_LayerState.pools;
}

// Only A to Z change, for example 65 to 97; bytes above 127 are compared as they are, whatever the
// locale.
int AsciiLower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
// A null name matches nothing, not even another null, so unnamed layers and elements are not found
// by name.
bool SameName(const char* a, const char* b) {
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (AsciiLower(static_cast<unsigned char>(*a)) != AsciiLower(static_cast<unsigned char>(*b))) return false;
    // True only when both strings ended together: "Tile" against "tiles" stops at the terminator
    // and the s, and differs.
    return *a == *b;
}

// With `only` given, the entry goes only if it still points at that object. This protects an entry
// that has since been taken over by another element under the same key.
template <typename V>
void MapRemove(HashMap<int32_t, V*>& map, int32_t key, const V* only) {
    const int i = map.Find(key);
    if (i >= 0 && (!only || map.entries[i].value == only)) map.RemoveAt(i);
}

// Links an element in at one end of a list: `End` is the list's pointer to that end, `Outward` the link
// that points past it; `Inward` and `OtherEnd` are their opposites.
using ElementLink = CRoomLayerElement* CRoomLayerElement::*;
using ListEnd = CRoomLayerElement* LayerElementList::*;
// On an empty list the other end is set too, so first and last both become e. Pushing e in front
// of a list holding A gives e->next = A, A->prev = e and first = e, while last stays A.
template <ElementLink Outward, ElementLink Inward, ListEnd End, ListEnd OtherEnd>
void PushAtEnd(LayerElementList& l, CRoomLayerElement* e) {
    e->*Outward = nullptr;
    e->*Inward = l.*End;
    if (l.*End) (l.*End)->*Outward = e;
    else l.*OtherEnd = e;
    l.*End = e;
    ++l.count;
}
void PushFront(LayerElementList& l, CRoomLayerElement* e) {
    PushAtEnd<&CRoomLayerElement::prev, &CRoomLayerElement::next, &LayerElementList::first, &LayerElementList::last>(l, e);
}
void PushBack(LayerElementList& l, CRoomLayerElement* e) {
    PushAtEnd<&CRoomLayerElement::next, &CRoomLayerElement::prev, &LayerElementList::last, &LayerElementList::first>(l, e);
}
// The element must be in this very list. A missing prev or next is taken to mean the list's own
// end, so a wrong list would have its first or last overwritten and its count put out. The
// element's links are cleared, so a loop must read them beforehand.
void Unlink(LayerElementList& l, CRoomLayerElement* e) {
    if (e->prev) e->prev->next = e->next;
    else l.first = e->next;
    if (e->next) e->next->prev = e->prev;
    else l.last = e->prev;
    e->next = e->prev = nullptr;
    --l.count;
}

// Takes the layer out of the room's list and its depth run, but not out of layerIdMap. The depth
// must still be the one it was linked under, since that is the key of its run.
void UnlinkLayer(RoomLayers* s, CRoomLayer* l) {
    const auto run = s->byDepth.find(l->depth);
    if (run != s->byDepth.end()) {
        // Done before the links are cut, because the run takes its new end from them. In a run A,
        // B, C, removing A makes B the first, removing C makes B the last, and removing B changes
        // neither end.
        if (run->second.first == l && run->second.last == l) s->byDepth.erase(run);
        else if (run->second.first == l) run->second.first = l->next;
        else if (run->second.last == l) run->second.last = l->prev;
    }
    if (l->prev) l->prev->next = l->next;
    else s->first = l->next;
    if (l->next) l->next->prev = l->prev;
    else s->last = l->prev;
    l->next = l->prev = nullptr;
    --s->count;
}
// The list stays in ascending depth: `after` is the last layer of a depth not above l's, and the next
// one's depth is not below it.
void LinkLayerAfter(RoomLayers* s, CRoomLayer* l, CRoomLayer* after) {  // after null: at the front
    l->prev = after;
    l->next = after ? after->next : s->first;
    if (l->next) l->next->prev = l;
    else s->last = l;
    if (after) after->next = l;
    else s->first = l;
    ++s->count;
    // Creates an empty run when the depth is new. Otherwise the run grows at the end l was placed
    // against; a layer put between two others of its depth would change neither end.
    LayerDepthRun& run = s->byDepth[l->depth];
    if (!run.first) run.first = run.last = l;
    else if (run.last == l->prev) run.last = l;
    else if (run.first == l->next) run.first = l;
}
// Where a layer of that depth goes: after every layer of a smaller depth, and after (or, when
// firstOfDepth, before) the layers of its own depth. Null: at the front.
CRoomLayer* PlaceForDepth(const RoomLayers* s, int32_t depth, bool firstOfDepth) {
    auto above = firstOfDepth ? s->byDepth.lower_bound(depth) : s->byDepth.upper_bound(depth);
    return above == s->byDepth.begin() ? nullptr : std::prev(above)->second.last;
}

// Continues from the larger of the last id made and the highest one loaded: 4 and 9 give 10, then
// 11.
int32_t NextLayerId() {
    g_LayerState.lastId = (g_LayerState.lastId > g_LayerState.maxLoadedId ? g_LayerState.lastId : g_LayerState.maxLoadedId) + 1;
    return g_LayerState.lastId;
}

int32_t DepthOf(float depth) {
    if (!(depth == depth)) return 0;
    if (depth >= 2147483647.0f) return INT32_MAX;
    if (depth <= -2147483648.0f) return INT32_MIN;
    return int32_t(std::trunc(depth));
}

// The cast holds because only instance elements are put into instanceElementMap. Any new insert
// must keep to that.
CRoomLayerInstance* InstanceElementOf(RoomLayers* s, int32_t instanceId) {
    CRoomLayerElement** v = s->instanceElementMap.FindValue(instanceId);
    return v ? static_cast<CRoomLayerInstance*>(*v) : nullptr;
}

// Joins both sides: the element points at the instance, and the instance records the layer's id.
// The lists, the maps and the instance's depth are left to the caller.
void Bind(CRoomLayerInstance* el, CRoomLayer* layer, CInstance* inst) {
    el->instance = inst;
    inst->layer = layer->id;
    inst->onLayer = 1;
    el->setUp = 1;
}

// Room-start binding of an instance element to the instance its id names.
void BindInstanceElement(CRoom* room, CRoomLayer* layer, CRoomLayerInstance* el) {
    RoomLayers* s = Layer_RoomState(room);
    // When no instance is found the element stays not set up, so a later call can try again.
    CInstance* inst = el->instanceId >= 0 ? InstanceMap_Find(el->instanceId) : nullptr;
    if (!inst) return;
    if (inst->onLayer && inst->layer != -1) {
        // The instance already sits on a layer of this room through another element: that one goes.
        if (CRoomLayer* other = Layer_GetById(room, inst->layer)) {
            for (CRoomLayerElement* e = other->elements.first; e; e = e->next) {
                if (e == el || e->kind != LAYER_ELEMENT_INSTANCE || static_cast<CRoomLayerInstance*>(e)->instance != inst)
                    continue;
                // Unlinked and removed from the id map before it is given back, because the reset
                // wipes the links and the id these steps need.
                Unlink(other->elements, e);
                MapRemove(s->elementIdMap, e->id, e);
                // The cached element must not outlive its place in the room, or
                // Layer_GetElementById could return one that is already back in the pool.
                if (s->lastElement == e) s->lastElement = nullptr;
                Layer_GiveElement(e);
                break;
            }
        }
    }
    Bind(el, layer, inst);
    s->instanceElementMap.Insert(inst->id, el);
}
}  // namespace

// ---- pools ----
void Layer_ResetState() {
    delete g_LayerState.scriptInstance;
    delete g_LayerState.pools;
    State_MakeFresh(&g_LayerState);
}

// Can be called again: existing pools are kept together with the layers in use, while the script
// instance is dropped and the tilemap mask returns to its default.
void Layer_InitPools() {
    if (!g_LayerState.pools) g_LayerState.pools = new LayerPools();
    if (g_LayerState.scriptInstance) {
        delete g_LayerState.scriptInstance;
        g_LayerState.scriptInstance = nullptr;
    }
    g_LayerState.poolsReady = 1;
    g_LayerState.tilemapGlobalMask = 0x7FFFFFFF;
}

// The layer is not in any room yet. The caller sets at least its id and depth, then calls
// Layer_InsertByDepth.
CRoomLayer* Layer_NewLayer() { return P().layers.Take(); }
CRoomLayerBackground* Layer_NewBackground() {
    CRoomLayerBackground* e = P().backgrounds.Take();
    // The settings live in an object of their own that the element owns; ResetElement deletes it
    // when the element is reset.
    e->settings = new LayerBackgroundSettings{};
    return e;
}
CRoomLayerInstance* Layer_NewInstanceElement() { return P().instances.Take(); }
CRoomLayerSprite* Layer_NewSprite() { return P().sprites.Take(); }
CRoomLayerTilemap* Layer_NewTilemap() { return P().tilemaps.Take(); }
CRoomLayerParticleSystem* Layer_NewParticleSystemElement() { return P().particles.Take(); }
CRoomLayerTile* Layer_NewTile() { return P().tiles.Take(); }

// Only hands the memory back. The caller must first unlink the element, take it out of the maps
// and clear lastElement if it points there. A null element or an unknown kind is ignored.
void Layer_GiveElement(CRoomLayerElement* e) {
    if (!e) return;
    LayerPools& p = P();
    switch (e->kind) {
        case LAYER_ELEMENT_BACKGROUND: p.backgrounds.Give(static_cast<CRoomLayerBackground*>(e)); break;
        case LAYER_ELEMENT_INSTANCE: p.instances.Give(static_cast<CRoomLayerInstance*>(e)); break;
        case LAYER_ELEMENT_SPRITE: p.sprites.Give(static_cast<CRoomLayerSprite*>(e)); break;
        case LAYER_ELEMENT_TILEMAP: p.tilemaps.Give(static_cast<CRoomLayerTilemap*>(e)); break;
        case LAYER_ELEMENT_PARTICLES: p.particles.Give(static_cast<CRoomLayerParticleSystem*>(e)); break;
        case LAYER_ELEMENT_TILE: p.tiles.Give(static_cast<CRoomLayerTile*>(e)); break;
        default: break;
    }
}
void Layer_GiveLayer(CRoomLayer* layer) { P().layers.Give(layer); }

// Kind 0 asks about the layers' pool, the element kinds about their own; an unknown kind gives 0.
int32_t Layer_PoolGrowth(int32_t kind) {
    LayerPools& p = P();
    switch (kind) {
        case 0: return p.layers.Growth();
        case LAYER_ELEMENT_BACKGROUND: return p.backgrounds.Growth();
        case LAYER_ELEMENT_INSTANCE: return p.instances.Growth();
        case LAYER_ELEMENT_SPRITE: return p.sprites.Growth();
        case LAYER_ELEMENT_TILEMAP: return p.tilemaps.Growth();
        case LAYER_ELEMENT_PARTICLES: return p.particles.Growth();
        case LAYER_ELEMENT_TILE: return p.tiles.Growth();
        default: return 0;
    }
}

// The copy belongs to the caller, which stores it in an ownedName so that FreeOwnedName releases
// it.
char* Layer_CopyName(const char* name) { return name ? String_Duplicate(name) : nullptr; }

// ---- the room's state ----
RoomLayers* Layer_RoomState(CRoom* room) {
    if (!room) return nullptr;
    if (!room->layers) room->layers = new RoomLayers();
    return room->layers;
}

// The room is cleared before the state is deleted, since the layers and elements have to be found
// through it to go back to their pools.
void Layer_FreeRoomState(CRoom* room) {
    if (!room || !room->layers) return;
    Layer_ClearRoom(room);
    delete room->layers;
    room->layers = nullptr;
}

// ---- lookups ----
CRoomLayer* Layer_GetById(CRoom* room, int32_t id) {
    if (!room || !room->layers) return nullptr;
    CRoomLayer** v = room->layers->layerIdMap.FindValue(id);
    return v ? *v : nullptr;
}

// The list runs in ascending depth, so of several layers with the same name the one with the
// smallest depth is found. Case is ignored for ASCII letters.
CRoomLayer* Layer_GetByName(CRoom* room, const char* name) {
    if (!room || !room->layers || !name) return nullptr;
    for (CRoomLayer* l = room->layers->first; l; l = l->next)
        if (SameName(l->name, name)) return l;
    return nullptr;
}

CRoomLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly) {
    if (!room || !room->layers) return nullptr;
    const auto run = room->layers->byDepth.find(depth);
    if (run == room->layers->byDepth.end()) return nullptr;
    // The first of that depth in list order (the first dynamic one when asked).
    for (CRoomLayer* l = run->second.first; l; l = l->next) {
        if (!dynamicOnly || l->dynamic) return l;
        // The list goes on into the next depth, so the search must stop at the end of this run or
        // it could return a layer of another depth.
        if (l == run->second.last) break;
    }
    return nullptr;
}

// Remembers the last element found, which makes repeated calls with one id cheap. Code that
// removes an element must clear lastElement. When nothing is found *outLayer is not written, so
// the caller should set it beforehand.
CRoomLayerElement* Layer_GetElementById(CRoom* room, int32_t id, CRoomLayer** outLayer) {
    if (!room || !room->layers) return nullptr;
    RoomLayers* s = room->layers;
    CRoomLayerElement* e = nullptr;
    if (s->lastElement && s->lastElement->id == id) {
        e = s->lastElement;
    } else {
        CRoomLayerElement** v = s->elementIdMap.FindValue(id);
        e = v ? *v : nullptr;
        if (e) s->lastElement = e;
    }
    if (e && outLayer) *outLayer = e->layer;
    return e;
}

// Walks this layer's own list, so an element of the same room on another layer is not found, and
// the room's cached element is not touched.
CRoomLayerElement* Layer_FindElementInLayer(CRoomLayer* layer, int32_t id) {
    if (!layer) return nullptr;
    for (CRoomLayerElement* e = layer->elements.first; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

CRoomLayerElement* Layer_FindElementByName(CRoomLayer* layer, const char* name) {
    if (!layer || !name) return nullptr;
    for (CRoomLayerElement* e = layer->elements.first; e; e = e->next)
        if (SameName(e->name, name)) return e;
    return nullptr;
}

// Also answers for an element not yet bound to its instance, because Layer_AddElement enters it
// under its instanceId. Gives -1 when there is none.
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId) {
    if (!room || !room->layers) return -1;
    CRoomLayerInstance* el = InstanceElementOf(room->layers, instanceId);
    return el && el->layer ? el->layer->id : -1;
}

// A target index that no longer gives a room falls back to the running room too.
CRoom* Layer_GetTargetRoom() {
    if (g_LayerState.targetRoom != -1) {
        if (CRoom* r = Room_Get(g_LayerState.targetRoom)) return r;
    }
    return Room_Running();
}

// ---- making ----
void Layer_InsertByDepth(CRoom* room, CRoomLayer* layer) {
    RoomLayers* s = Layer_RoomState(room);
    if (!s || !layer) return;
    LinkLayerAfter(s, layer, PlaceForDepth(s, layer->depth, false));
    s->layerIdMap.Insert(layer->id, layer);
}

CRoomLayer* Layer_Create(CRoom* room, int32_t depth, const char* name) {
    if (!room) return nullptr;
    CRoomLayer* l = Layer_NewLayer();
    l->id = NextLayerId();
    l->depth = depth;
    // A layer that is not dynamic stays in the room when its last element is removed.
    l->dynamic = 0;
    if (name) {
        l->ownedName = Layer_CopyName(name);
        l->name = l->ownedName;
    }
    Layer_InsertByDepth(room, l);
    return l;
}

// Makes an unnamed layer for things that have only a depth. Being dynamic, it is destroyed by the
// removal functions once its last instance is taken off, unless they are told to keep it.
CRoomLayer* Layer_CreateDynamic(CRoom* room, int32_t depth) {
    if (!room) return nullptr;
    CRoomLayer* l = Layer_NewLayer();
    l->id = NextLayerId();
    l->depth = depth;
    l->dynamic = 1;
    Layer_InsertByDepth(room, l);
    return l;
}

// Gives the element a new id, whatever it had before, and returns it, or -1 when something is
// missing. An instance element needs its instanceId set beforehand, since that is its key in the
// instance map even while no instance is bound.
int32_t Layer_AddElement(CRoom* room, CRoomLayer* layer, CRoomLayerElement* e, bool setUpNow) {
    RoomLayers* s = Layer_RoomState(room);
    if (!s || !layer || !e) return -1;
    e->id = g_LayerState.elementNextId++;
    PushFront(layer->elements, e);
    e->layer = layer;
    s->elementIdMap.Insert(e->id, e);
    if (e->kind == LAYER_ELEMENT_INSTANCE)
        s->instanceElementMap.Insert(static_cast<CRoomLayerInstance*>(e)->instanceId, e);
    if (setUpNow) Layer_SetUpElement(room, layer, e);
    return e->id;
}

// With dynamic false, any layer at that depth will do and none is made: -1 means the element was
// not taken. With dynamic true, only a dynamic layer is accepted, and one is made if there is
// none.
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CRoomLayerElement* e, bool setUpNow, bool dynamic) {
    if (!room || !e) return -1;
    CRoomLayer* l = Layer_FindAtDepth(room, depth, dynamic);
    if (!l) {
        if (!dynamic) return -1;
        l = Layer_CreateDynamic(room, depth);
    }
    return Layer_AddElement(room, l, e, setUpNow);
}

// Does nothing for an element already set up, so it can be called repeatedly. Only instance
// elements have real work to do; for the other kinds the flag is all there is.
void Layer_SetUpElement(CRoom* room, CRoomLayer* layer, CRoomLayerElement* e) {
    if (!room || !layer || !e || e->setUp) return;
    if (e->kind == LAYER_ELEMENT_INSTANCE) BindInstanceElement(room, layer, static_cast<CRoomLayerInstance*>(e));
    else e->setUp = 1;
}

// The order matters: first the listed elements are bound to their instances, then instances still
// without a layer get one, and last the deactivated ones are moved to the tail of their layers.
void Layer_StartRoom(CRoom* room) {
    if (!Runner_NewerMode() || !room) return;
    RoomLayers* s = Layer_RoomState(room);
    std::vector<CRoomLayerElement*> pending;
    for (CRoomLayer* l = s->first; l; l = l->next) {
        // Binding can give back another element of the room; collect first, then bind what is still here.
        pending.clear();
        for (CRoomLayerElement* e = l->elements.first; e; e = e->next)
            if (!e->setUp) pending.push_back(e);
        for (CRoomLayerElement* e : pending)
            if (e->layer == l && !e->setUp) Layer_SetUpElement(room, l, e);
    }
    // Instances bound by the loop above have onLayer set, and Layer_AddInstance skips them.
    for (InstanceList* list : {&room->activeInstances, &room->deactivatedInstances})
        for (CInstance* inst = list->first; inst; inst = inst->listNext) Layer_AddInstance(room, inst);
    for (CRoomLayer* l = s->first; l; l = l->next) Layer_MoveDeactivatedToTail(l);
}

// Picks the layer in three steps: the one holding a waiting element for this instance, then the
// one named by inst->layer, then a dynamic one at the instance's depth. The last step makes a new
// layer when none is there, so an instance at depth 99.9 may create one at 99.
void Layer_AddInstance(CRoom* room, CInstance* inst) {
    if (!Runner_NewerMode() || !room || !inst || inst->onLayer) return;
    RoomLayers* s = Layer_RoomState(room);
    CRoomLayer* layer = nullptr;
    // An unbound element for this instance (a layer record lists it) names its layer.
    if (CRoomLayerInstance* el = InstanceElementOf(s, inst->id); el && !el->instance) layer = el->layer;
    if (!layer && inst->layer != -1) layer = Layer_GetById(room, inst->layer);
    if (!layer) {
        const int32_t depth = DepthOf(inst->depth);
        layer = Layer_FindAtDepth(room, depth, true);
        if (!layer) layer = Layer_CreateDynamic(room, depth);
    }
    Layer_AttachInstance(room, layer, inst);
}

// Uses the instance's waiting element if there is one, and otherwise makes a new element on the
// given layer. An instance whose element is already bound is reported and left alone.
void Layer_AttachInstance(CRoom* room, CRoomLayer* layer, CInstance* inst) {
    if (!room || !layer || !inst || inst->onLayer) return;
    RoomLayers* s = Layer_RoomState(room);
    CRoomLayerInstance* el = InstanceElementOf(s, inst->id);
    if (el && el->instance) {
        DebugConsole()->Output("Attempting to add instance %d multiple times to a layer", inst->id);
        return;
    }
    if (el) {
        // Bound where it is: the element's own layer holds it.
        CRoomLayer* home = el->layer ? el->layer : layer;
        Bind(el, home, inst);
        // The instance takes over its layer's depth, so Layer_SyncInstanceDepth will not see a
        // difference left from before.
        inst->depth = float(home->depth);
        if (inst->deactivated) {
            Unlink(home->elements, el);
            PushBack(home->elements, el);
        }
        return;
    }
    el = Layer_NewInstanceElement();
    el->id = g_LayerState.elementNextId++;
    el->instanceId = inst->id;
    Bind(el, layer, inst);
    inst->depth = float(layer->depth);
    el->layer = layer;
    // Active instances go to the front and deactivated ones to the back, the order at which
    // Layer_UpdateRoom stops early.
    if (inst->deactivated) PushBack(layer->elements, el);
    else PushFront(layer->elements, el);
    s->elementIdMap.Insert(el->id, el);
    s->instanceElementMap.Insert(inst->id, el);
}

// Moves an instance whose own depth no longer matches its layer. From a layer at 100, a depth of
// 50 sends it to a dynamic layer at 50, while 100.4 is cut to 100 and stays.
void Layer_SyncInstanceDepth(CRoom* room, CInstance* inst) {
    if (!room || !inst || !inst->onLayer) return;
    CRoomLayer* l = Layer_GetById(room, inst->layer);
    if (!l || DepthOf(inst->depth) == l->depth) return;
    Layer_RemoveInstance(room, inst);
    // Without a layer id, Layer_AddInstance chooses by depth instead of going back to the old
    // layer.
    inst->layer = -1;
    Layer_AddInstance(room, inst);
}

void Layer_SetDepth(CRoom* room, CRoomLayer* layer, int32_t depth) {
    RoomLayers* s = Layer_RoomState(room);
    if (!s || !layer || layer->depth == depth) return;
    // A layer moved to a smaller depth goes before the layers of its new depth, one moved to a greater
    // depth after them.
    const bool lower = depth < layer->depth;
    // Must come before the new depth is stored, since the layer's run is looked up by its old
    // depth. The id map stays as it is, because the id does not change.
    UnlinkLayer(s, layer);
    layer->depth = depth;
    LinkLayerAfter(s, layer, PlaceForDepth(s, depth, lower));
}

// Breaks the tie to the instance but leaves the element in its layer with its instanceId, so
// Layer_StartRoom can bind it again. The instance is looked up by id rather than through the
// stored pointer, so one no longer in the instance map is not touched.
void Layer_TearDownElement(CRoomLayerElement* e) {
    if (!e) return;
    if (e->kind == LAYER_ELEMENT_INSTANCE) {
        auto* el = static_cast<CRoomLayerInstance*>(e);
        if (CInstance* inst = el->instanceId >= 0 ? InstanceMap_Find(el->instanceId) : nullptr) {
            inst->onLayer = 0;
            inst->layer = -1;
        }
        el->instance = nullptr;
    }
    e->setUp = 0;
}

// Keeps all layers and elements and only undoes their set-up; Layer_ClearRoom is the call that
// gives them back.
void Layer_ReleaseRoomElements(CRoom* room) {
    if (room && room->layers)
        for (CRoomLayer* l = room->layers->first; l; l = l->next)
            for (CRoomLayerElement* e = l->elements.first; e; e = e->next) Layer_TearDownElement(e);
    delete g_LayerState.scriptInstance;
    g_LayerState.scriptInstance = nullptr;
}

void Layer_ClearRoom(CRoom* room) {
    if (!room || !room->layers) return;
    RoomLayers* s = room->layers;
    // Every element goes (instances are only taken off their layers); the maps are emptied at the end
    // instead of entry by entry.
    while (CRoomLayer* l = s->first) {
        for (CRoomLayerElement* e = l->elements.first; e;) {
            // Read before the element is given back, because the reset clears its links.
            CRoomLayerElement* next = e->next;
            if (e->kind == LAYER_ELEMENT_INSTANCE) {
                if (CInstance* inst = static_cast<CRoomLayerInstance*>(e)->instance) {
                    inst->onLayer = 0;
                    inst->layer = -1;
                }
            }
            Layer_GiveElement(e);
            e = next;
        }
        // The elements were not unlinked one by one, so the list is emptied here before the layer
        // returns to its pool. UnlinkLayer then moves s->first on, which is what ends the outer
        // loop.
        l->elements = LayerElementList{};
        UnlinkLayer(s, l);
        Layer_GiveLayer(l);
    }
    s->layerIdMap.Clear();
    s->elementIdMap.Clear();
    s->instanceElementMap.Clear();
    s->lastElement = nullptr;
}

// One script instance is shared by all layers, so a second call keeps the one already there.
void Layer_EnsureScriptInstance() {
    if (!g_LayerState.scriptInstance) g_LayerState.scriptInstance = new CInstance(0, 0, 0, -1, false);
}

// ---- removal ----
void Layer_DeleteElementObject(CRoom* room, CRoomLayer* layer, CRoomLayerElement* e, bool destroyInstance) {
    RoomLayers* s = Layer_RoomState(room);
    if (!s || !e) return;
    MapRemove(s->elementIdMap, e->id, e);
    if (s->lastElement == e) s->lastElement = nullptr;
    e->setUp = 0;
    if (CRoomLayer* home = e->layer ? e->layer : layer) Unlink(home->elements, e);
    // Kept apart because the link to the instance is lost when the element is given back.
    CInstance* destroy = nullptr;
    if (e->kind == LAYER_ELEMENT_INSTANCE) {
        auto* el = static_cast<CRoomLayerInstance*>(e);
        MapRemove(s->instanceElementMap, el->instanceId, e);
        if (CInstance* inst = el->instance) {
            inst->onLayer = 0;
            inst->layer = -1;
            // A deactivated instance is only taken off the layer.
            if (destroyInstance && el->instanceId != -14 && !inst->deactivated) destroy = inst;
        }
    }
    Layer_GiveElement(e);
    // Last: the Destroy event may run code that changes the layers again.
    if (destroy) Command_InstanceDestroy(destroy);
}

// Looks in the whole room, not in one layer. An emptied dynamic layer is removed only when destroy
// is set.
void Layer_DeleteElement(CRoom* room, int32_t id, bool destroy) {
    CRoomLayer* layer = nullptr;
    CRoomLayerElement* e = Layer_GetElementById(room, id, &layer);
    if (!e || !layer) return;
    Layer_DeleteElementObject(room, layer, e, destroy);
    if (destroy && layer->dynamic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
}

void Layer_Destroy(CRoom* room, int32_t layerId) {
    CRoomLayer* l = Layer_GetById(room, layerId);
    if (!l || l->beingDestroyed) return;
    // Set before the elements go: a Destroy event may take the last instance off this layer, and
    // RemoveFromLayer would then call Layer_Destroy again. The flag makes that inner call return
    // at once.
    l->beingDestroyed = 1;
    while (CRoomLayerElement* e = l->elements.first) Layer_DeleteElementObject(room, l, e, true);
    RoomLayers* s = room->layers;
    UnlinkLayer(s, l);
    MapRemove(s->layerIdMap, l->id, l);
    Layer_GiveLayer(l);
}

namespace {
void RemoveFromLayer(CRoom* room, CRoomLayer* layer, CInstance* inst, CRoomLayer* keep);
}

void Layer_RemoveInstance(CRoom* room, CInstance* inst) { Layer_RemoveInstanceKeeping(room, inst, nullptr); }

// `keep` names a layer that must survive even if it is dynamic and ends up empty. When the
// instance's layer id finds no layer in this room, just the instance's own marks are cleared.
void Layer_RemoveInstanceKeeping(CRoom* room, CInstance* inst, CRoomLayer* keep) {
    if (!inst || !inst->onLayer) return;
    if (CRoomLayer* l = Layer_GetById(room, inst->layer)) {
        RemoveFromLayer(room, l, inst, keep);
    } else {
        inst->onLayer = 0;
        inst->layer = -1;
    }
}

void Layer_RemoveInstanceFromLayer(CRoom* room, CRoomLayer* layer, CInstance* inst) {
    RemoveFromLayer(room, layer, inst, nullptr);
}

namespace {
// Takes a living instance off its layer without destroying it. If the map says its element is on
// another layer, a message is printed and nothing is changed.
void RemoveFromLayer(CRoom* room, CRoomLayer* layer, CInstance* inst, CRoomLayer* keep) {
    if (!room || !room->layers || !layer || !inst || !inst->onLayer) return;
    RoomLayers* s = room->layers;
    CRoomLayerInstance* el = InstanceElementOf(s, inst->id);
    if (!el) return;
    if (el->layer != layer) {
        DebugConsole()->Output("Layer system integrity compromised, instance %d not on layer %d\n", inst->id, layer->id);
        return;
    }
    // The cast lets the compiler deduce one type for V from both arguments; the map holds base
    // pointers, while el is a derived one.
    MapRemove(s->elementIdMap, el->id, static_cast<CRoomLayerElement*>(el));
    MapRemove(s->instanceElementMap, inst->id, static_cast<CRoomLayerElement*>(el));
    Unlink(layer->elements, el);
    if (s->lastElement == el) s->lastElement = nullptr;
    Layer_GiveElement(el);
    inst->onLayer = 0;
    inst->layer = -1;
    // Checked after the unlink, so a count of 0 means this was the last element of any kind, not
    // just the last instance.
    if (layer != keep && layer->dynamic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
}
}  // namespace

// Starts from an instance id instead of an instance, so it also removes an element that was never
// bound. A bound instance is only marked as being on no layer.
void Layer_RemoveInstanceElement(CRoom* room, int32_t instanceId, CRoomLayer* keep) {
    if (!room || !room->layers) return;
    RoomLayers* s = room->layers;
    CRoomLayerInstance* el = InstanceElementOf(s, instanceId);
    if (!el) return;
    // Read now because giving the element back resets it, and the layer is still needed for the
    // last test.
    CRoomLayer* layer = el->layer;
    if (el->instance) {
        el->instance->onLayer = 0;
        el->instance->layer = -1;
    }
    MapRemove(s->elementIdMap, el->id, static_cast<CRoomLayerElement*>(el));
    MapRemove(s->instanceElementMap, instanceId, static_cast<CRoomLayerElement*>(el));
    if (layer) Unlink(layer->elements, el);
    if (s->lastElement == el) s->lastElement = nullptr;
    Layer_GiveElement(el);
    if (layer && layer != keep && layer->dynamic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
}

// The element keeps its id, so neither map needs a change; just the list, the layer pointer and
// the instance's layer id do.
void Layer_ElementMove(CRoom* room, CRoomLayerElement* e, CRoomLayer* layer) {
    if (!room || !e || !layer || e->layer == layer) return;
    if (e->layer) Unlink(e->layer->elements, e);
    CInstance* inst = e->kind == LAYER_ELEMENT_INSTANCE ? static_cast<CRoomLayerInstance*>(e)->instance : nullptr;
    if (inst) {
        inst->layer = layer->id;
        inst->onLayer = 1;
    }
    PushFront(layer->elements, e);
    e->layer = layer;
    // The element was put at the front like any other; this call sends it to the back if its
    // instance is deactivated.
    if (inst) Layer_UpdateInstanceActivation(room, inst);
}

// To be called after inst->deactivated changes. It relinks the element at the front or back of the
// same layer, which keeps the deactivated instances behind everything else.
void Layer_UpdateInstanceActivation(CRoom* room, CInstance* inst) {
    if (!Runner_NewerMode() || !room || !room->layers || !inst || !inst->onLayer) return;
    CRoomLayer* l = Layer_GetById(room, inst->layer);
    CRoomLayerInstance* el = InstanceElementOf(room->layers, inst->id);
    if (!l || !el || el->layer != l) return;
    Unlink(l->elements, el);
    if (inst->deactivated) PushBack(l->elements, el);
    else PushFront(l->elements, el);
}

// Walks from the tail toward the head and reads prev before moving an element, so moved elements
// are not met again. A, d1, B, d2 with d1 and d2 deactivated becomes A, B, d2, d1; the active ones
// keep their order.
void Layer_MoveDeactivatedToTail(CRoomLayer* layer) {
    if (!layer) return;
    CRoomLayerElement* e = layer->elements.last;
    for (int32_t n = layer->elements.count; e && n > 0; --n) {
        CRoomLayerElement* prev = e->prev;
        if (e->kind == LAYER_ELEMENT_INSTANCE) {
            CInstance* inst = static_cast<CRoomLayerInstance*>(e)->instance;
            if (inst && inst->deactivated) {
                Unlink(layer->elements, e);
                PushBack(layer->elements, e);
            }
        }
        e = prev;
    }
}

// ---- tilemaps ----
bool Layer_ResizeTilemap(CRoomLayerTilemap* tm, int32_t width, int32_t height) {
    if (!tm || (width == tm->width && height == tm->height)) return true;
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    const int64_t n = int64_t(width) * int64_t(height);
    if (n > LAYER_TILEMAP_MAX_CELLS) {
        DebugConsole()->Output("tilemap resize - %d by %d cells is too large\n", width, height);
        return false;
    }
    auto* cells = static_cast<uint32_t*>(MemoryManager_Alloc(size_t(n) * 4, kLayerBuiltinSource, __LINE__, true));
    if (tm->cells) {
        const int32_t w = width < tm->width ? width : tm->width;
        const int32_t h = height < tm->height ? height : tm->height;
        // Copied row by row because the row length changes. From 4 by 3 to 6 by 2, two rows of 4
        // cells are kept, and the second moves from offset 4 to offset 6.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(cells + int64_t(y) * width, tm->cells + int64_t(y) * tm->width, size_t(w) * 4);
        if (tm->ownsCells) MemoryManager_Free(tm->cells);
    }
    tm->cells = cells;
    tm->ownsCells = 1;
    tm->width = width;
    tm->height = height;
    return true;
}

// To be called before changing cells. Borrowed cells are copied first so the change does not reach
// their owner; the borrowed block is not freed. Pointers to the cells taken before this call may
// still refer to the old block.
uint32_t* Layer_WritableCells(CRoomLayerTilemap* tm) {
    if (!tm || !tm->cells) return nullptr;
    if (tm->ownsCells) return tm->cells;
    const int64_t n = int64_t(tm->width) * int64_t(tm->height);
    auto* cells = static_cast<uint32_t*>(MemoryManager_Alloc(size_t(n > 0 ? n : 1) * 4, kLayerBuiltinSource, __LINE__, true));
    if (n > 0) std::memcpy(cells, tm->cells, size_t(n) * 4);
    tm->cells = cells;
    tm->ownsCells = 1;
    return cells;
}

// ---- the per-step update ----
void Layer_UpdateRoom(CRoom* room) {
    if (!room || !room->layers) return;
    const double fps = Run_GameSpeed();
    // With speedType 1 the speed is added once per step; otherwise it is per second, so 15 at 60
    // steps adds 0.25. The index wraps by one frame count either way: with 4 frames, 4.25 becomes
    // 0.25 and -0.5 becomes 3.5. A missing sprite counts 0 frames, so nothing is wrapped.
    auto animate = [fps](float& index, float speed, int32_t speedType, int32_t sprite) {
        if (speedType == 1) index += speed;
        else if (fps != 0.0) index += float(speed / fps);
        int32_t n = 0;
        if (const CSprite* sp = Sprite_Get(sprite)) n = sp->kind == SPRITE_KIND_SKELETON ? 1 : sp->frameCount;
        if (index >= float(n)) index -= float(n);
        else if (index < 0) index += float(n);
    };
    for (CRoomLayer* l = room->layers->first; l; l = l->next) {
        l->x += l->hspeed;
        l->y += l->vspeed;
        for (CRoomLayerElement* e = l->elements.first; e; e = e->next) {
            if (e->kind == LAYER_ELEMENT_BACKGROUND) {
                if (LayerBackgroundSettings* b = static_cast<CRoomLayerBackground*>(e)->settings)
                    animate(b->imageIndex, b->imageSpeed, b->speedType, b->sprite);
            } else if (e->kind == LAYER_ELEMENT_SPRITE) {
                auto* sp = static_cast<CRoomLayerSprite*>(e);
                animate(sp->imageIndex, sp->imageSpeed, sp->speedType, sp->sprite);
            } else if (e->kind == LAYER_ELEMENT_TILEMAP) {
                auto* tm = static_cast<CRoomLayerTilemap*>(e);
                LayerTilesetInfo ts;
                if (!Layer_TilesetInfo(tm->tileset, &ts)) continue;
                // A tile set without animation, or a stopped clock, leaves the frame alone.
                if (ts.frameLength <= 0 || ts.frameCount <= 0 || fps == 0.0) continue;
                // frameLength is in microseconds: 100000 means 10 frames a second, which at 50
                // steps a second adds 0.2.
                tm->frame += float((1000000.0 / double(ts.frameLength)) / fps);
                // Keeps the fraction, so with 8 frames 8.1 goes on from 0.1 and the animation does
                // not drift.
                tm->frame = std::fmod(tm->frame, float(ts.frameCount));
            } else if (e->kind == LAYER_ELEMENT_INSTANCE) {
                CInstance* inst = static_cast<CRoomLayerInstance*>(e)->instance;
                // Deactivated instances sit at the tail and other elements are added at the front,
                // so nothing after this one needs an update. Code that links elements must keep
                // that order, or images behind a deactivated instance would stand still.
                if (inst && inst->deactivated) break;
            }
        }
    }
}

// ---- room-level instance creation on a layer ----
CInstance* Layer_AddInstanceOnLayer(CRoom* room, float x, float y, CRoomLayer* layer, int32_t objectIndex) {
    if (!room || !layer) return nullptr;
    auto* inst = new CInstance(x, y, Room_NextInstanceId(), objectIndex, true);
    // Set before InsertByDepth, which needs it to place the instance.
    inst->depth = float(layer->depth);
    Instance_CreatePhysicsBody(room, inst);
    room->activeInstances.InsertByDepth(inst);
    InstanceMap_Add(inst);
    if (Runner_NewerMode()) Layer_AttachInstance(room, layer, inst);
    RTree_MarkDirty(inst);
    return inst;
}

// On false, *out is not written. A background without a positive tile size does not count as a
// tile set.
bool Layer_TilesetInfo(int32_t tileset, LayerTilesetInfo* out) {
    const CBackground* bg = Background_Get(tileset);
    if (!bg || bg->tileWidth <= 0 || bg->tileHeight <= 0) return false;
    *out = LayerTilesetInfo{bg->tileWidth, bg->tileHeight, bg->tileCount, bg->framesPerTile, bg->frameLength};
    return true;
}
