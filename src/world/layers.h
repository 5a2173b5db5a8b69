// Room layers and their elements (newer-mode rooms): the layer record, the seven element kinds, the
// pools they come from, each room's layer list and id maps, and the operations that make, find, move
// and free them.
//
// Rules a reader must know:
// - A room's layers are in ascending depth; a layer inserted at a depth goes after the layers already
//   at that depth. Each layer lists its elements; a new element goes to the front.
// - Elements of deactivated instances stay at the tail of their list; walks that look for active
//   instances stop at the first one.
// - Names are either inside the loaded asset file (never freed) or owned copies; an element never
//   points at its layer's name, so freeing or moving a layer leaves no dangling name behind.
// - Tilemap cells of a room resource stay in the asset file; the first write through a built-in copies
//   them, so the loaded file is never patched. Cells of running rooms are owned.
// - Layer ids are unique over the run: run-time ids continue above the highest id loaded. Element ids
//   rise over the whole run; a copied room keeps its source's element ids.
#pragma once
#include <cstdint>
#include <map>

#include "core/hash_map.h"

class AssetView;
class CInstance;
class CRoom;
struct ObjectChunkView;

enum LayerElementKind : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_LEGACY_TILES = 3,  // reserved: nothing makes one
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLES = 6,
    LAYER_ELEMENT_TILE = 7,
};

struct CRoomLayer;

struct CRoomLayerElement {
    int32_t kind = 0;
    int32_t id = -1;  // -1 while pooled
    uint8_t setUp = 0;
    const char* name = nullptr;  // inside the asset file, or ownedName
    char* ownedName = nullptr;
    CRoomLayer* layer = nullptr;
    CRoomLayerElement* next = nullptr;
    CRoomLayerElement* prev = nullptr;
};

struct LayerBackgroundSettings {
    uint8_t visible = 0, foreground = 0;
    int32_t sprite = 0;
    uint8_t htiled = 0, vtiled = 0;
    float xscale = 0, yscale = 0;
    uint8_t stretch = 0;
    int32_t blend = 0;
    float alpha = 0, imageIndex = 0, imageSpeed = 0;
    int32_t speedType = 0;
};

struct CRoomLayerBackground : CRoomLayerElement {
    LayerBackgroundSettings* settings = nullptr;  // owned
};
struct CRoomLayerInstance : CRoomLayerElement {
    int32_t instanceId = -1;
    CInstance* instance = nullptr;  // null until bound
};
struct CRoomLayerSprite : CRoomLayerElement {
    int32_t sprite = -1;
    float imageIndex = 0, imageSpeed = 1;
    int32_t speedType = 0;
    float xscale = 1, yscale = 1, angle = 0;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1, x = 0, y = 0;
};
struct CRoomLayerTilemap : CRoomLayerElement {
    int32_t tileset = -1;  // a background index
    float x = 0, y = 0;
    int32_t width = 0, height = 0;  // in cells
    float frame = 0;
    uint32_t* cells = nullptr;  // width x height, row by row
    uint8_t ownsCells = 0;      // 0: inside the asset file (or none)
    uint32_t mask = 0x7FFFFFFF;
};
struct CRoomLayerParticleSystem : CRoomLayerElement {
    int32_t system = -1;
};
struct CRoomLayerTile : CRoomLayerElement {
    uint8_t visible = 0;
    int32_t sprite = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float xscale = 1, yscale = 1;
    float spare = 0;  // kept, copied and saved; nothing else reads it
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1;
    int32_t left = 0, top = 0;
};

struct LayerElementList {
    CRoomLayerElement* first = nullptr;
    CRoomLayerElement* last = nullptr;
    int32_t count = 0;
};

struct CRoomLayer {
    int32_t id = -1;
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    uint8_t visible = 1;
    uint8_t beingDestroyed = 0;
    uint8_t dynamic = 0;
    const char* name = nullptr;  // inside the asset file, or ownedName
    char* ownedName = nullptr;
    int32_t beginScript = -1, endScript = -1, shader = -1;
    LayerElementList elements;
    CRoomLayer* next = nullptr;
    CRoomLayer* prev = nullptr;
};

// The layers of one depth: they lie together in the room's list, from first to last.
struct LayerDepthRun {
    CRoomLayer* first = nullptr;
    CRoomLayer* last = nullptr;
};

// What a room keeps for its layers. byDepth indexes the list by depth (kept by the list's link and
// unlink alone), so finding a depth's layers and the place of a new one take no walk of the list.
struct RoomLayers {
    CRoomLayer* first = nullptr;
    CRoomLayer* last = nullptr;
    int32_t count = 0;
    std::map<int32_t, LayerDepthRun> byDepth;
    HashMap<int32_t, CRoomLayer*> layerIdMap{128};
    HashMap<int32_t, CRoomLayerElement*> elementIdMap{128};
    HashMap<int32_t, CRoomLayerElement*> instanceElementMap{128};
    CRoomLayerElement* lastElement = nullptr;  // the element of the last lookup by id
};

// ---- run-wide values ----
struct LayerPools;
struct LayerState {
    int32_t maxLoadedId = 0;
    int32_t lastId = 0;
    int32_t elementNextId = 0;
    int32_t targetRoom = -1;  // -1: the running room
    uint8_t forceDrawDepth = 0;
    int32_t forcedDepth = 0;
    CInstance* scriptInstance = nullptr;
    uint32_t tilemapGlobalMask = 0x7FFFFFFF;
    uint8_t poolsReady = 0;
    // Made at a run's first layer; their items go back to the memory manager only at the reset.
    LayerPools* pools = nullptr;
};
// The run-wide values as they stand, and the operations that change them.
const LayerState& Layer_State();
void Layer_SetTilemapGlobalMask(uint32_t mask);
void Layer_SetTargetRoom(int32_t room);  // -1: the running room
void Layer_ForceDrawDepth(bool force, int32_t depth);
// A layer id read from the game file: new layers take ids above every one read.
void Layer_NoteLoadedId(int32_t id);
// Every value back to its start (the pools and the layer-script instance freed; every room is gone).
void Layer_ResetState();

// A tile set: a background with a tile size.
struct LayerTilesetInfo {
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t tileCount = 0;
    int32_t frameCount = 0;     // frames of the tile animation
    int64_t frameLength = 0;    // microseconds per frame
};
// False when no background with a tile size has that index.
bool Layer_TilesetInfo(int32_t tileset, LayerTilesetInfo* out);


// ---- pools ----
void Layer_InitPools();
CRoomLayer* Layer_NewLayer();
CRoomLayerBackground* Layer_NewBackground();  // with a zero-filled settings block
CRoomLayerInstance* Layer_NewInstanceElement();
CRoomLayerSprite* Layer_NewSprite();
CRoomLayerTilemap* Layer_NewTilemap();
CRoomLayerParticleSystem* Layer_NewParticleSystemElement();
CRoomLayerTile* Layer_NewTile();
// Gives an element back to its pool (its owned name, settings and cells are freed).
void Layer_GiveElement(CRoomLayerElement* element);
void Layer_GiveLayer(CRoomLayer* layer);
int32_t Layer_PoolGrowth(int32_t kind);  // 0: the layer pool; tests read the growth
char* Layer_CopyName(const char* name);  // owned copy through the memory manager, null for null

// ---- a room's layer state ----
RoomLayers* Layer_RoomState(CRoom* room);  // made on first use; null for a null room
void Layer_FreeRoomState(CRoom* room);     // the room is going away

// ---- lookups ----
CRoomLayer* Layer_GetById(CRoom* room, int32_t id);
CRoomLayer* Layer_GetByName(CRoom* room, const char* name);  // case-insensitive, first in depth order
CRoomLayer* Layer_FindAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
CRoomLayerElement* Layer_GetElementById(CRoom* room, int32_t id, CRoomLayer** outLayer = nullptr);
CRoomLayerElement* Layer_FindElementInLayer(CRoomLayer* layer, int32_t id);
CRoomLayerElement* Layer_FindElementByName(CRoomLayer* layer, const char* name);
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);
// The room the built-ins act on: the resource of the target room, else the running room.
CRoom* Layer_GetTargetRoom();

// ---- making and changing ----
void Layer_InsertByDepth(CRoom* room, CRoomLayer* layer);
CRoomLayer* Layer_Create(CRoom* room, int32_t depth, const char* name);
CRoomLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
int32_t Layer_AddElement(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element, bool setUpNow);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CRoomLayerElement* element, bool setUpNow,
                                bool dynamic);
void Layer_SetUpElement(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element);
void Layer_StartRoom(CRoom* room);
void Layer_AddInstance(CRoom* room, CInstance* inst);
void Layer_AttachInstance(CRoom* room, CRoomLayer* layer, CInstance* inst);
void Layer_SyncInstanceDepth(CRoom* room, CInstance* inst);
void Layer_SetDepth(CRoom* room, CRoomLayer* layer, int32_t depth);
void Layer_TearDownElement(CRoomLayerElement* element);
void Layer_ReleaseRoomElements(CRoom* room);
void Layer_ClearRoom(CRoom* room);
// The layer's begin or end script needs the instance that runs them.
void Layer_EnsureScriptInstance();

// ---- removal ----
void Layer_DeleteElementObject(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element, bool destroyInstance);
void Layer_DeleteElement(CRoom* room, int32_t id, bool destroy);
void Layer_Destroy(CRoom* room, int32_t layerId);
void Layer_RemoveInstance(CRoom* room, CInstance* inst);
void Layer_RemoveInstanceFromLayer(CRoom* room, CRoomLayer* layer, CInstance* inst);
// As Layer_RemoveInstance, but an emptied dynamic layer is kept when it is `keep`.
void Layer_RemoveInstanceKeeping(CRoom* room, CInstance* inst, CRoomLayer* keep);
// The id form for rooms that are not running: the instance element of that id leaves its layer
// (an emptied dynamic layer other than `keep` is destroyed).
void Layer_RemoveInstanceElement(CRoom* room, int32_t instanceId, CRoomLayer* keep);
void Layer_ElementMove(CRoom* room, CRoomLayerElement* element, CRoomLayer* layer);
void Layer_UpdateInstanceActivation(CRoom* room, CInstance* inst);
void Layer_MoveDeactivatedToTail(CRoomLayer* layer);

// ---- tilemaps ----
// Resizes the cell array, keeping the overlap; a size below 1 becomes 1. Above the cell limit it
// reports and changes nothing (false).
bool Layer_ResizeTilemap(CRoomLayerTilemap* tilemap, int32_t width, int32_t height);
// The cells for writing: cells still inside the asset file are copied first. Null when there are none.
uint32_t* Layer_WritableCells(CRoomLayerTilemap* tilemap);
constexpr int64_t LAYER_TILEMAP_MAX_CELLS = int64_t(1) << 24;

// ---- rooms ----
// The layer records of a ROOM record (list at file offset `listOffset`, 0 none): records, lists and
// tilemap cells are checked against the ROOM chunk, names against the file; false (the load fails)
// when anything lies outside.
bool Layer_LoadRoomLayers(CRoom* room, const ObjectChunkView& chunk, const AssetView& file, uint32_t listOffset);
void Layer_CopyRoomLayers(CRoom* dest, const CRoom* source);
// The per-step scroll and animation of a room's layers.
void Layer_UpdateRoom(CRoom* room);

// Puts the layer operations into the world's command table.
// A new instance of that object at (x, y) on that layer of the room, at the layer's depth (no events run).
CInstance* Layer_AddInstanceOnLayer(CRoom* room, float x, float y, CRoomLayer* layer, int32_t objectIndex);
// The layer family's registration (its 153 rows with the drawing's two) is draw/world_draw_builtins.h.
