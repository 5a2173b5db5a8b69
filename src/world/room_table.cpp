// The room table (resources and rooms added at run time, each with its name), the room order from the
// general header, the id counters of new instances and tiles, and the ROOM chunk reader.
//
// The reader checks every offset, count and list entry of a record against the chunk before it keeps
// anything: a damaged record fails the load and leaves the table as it was.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/code.h"

#include "core/fresh_state.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "runner/asset_file.h"
#include "runner/gen8_header.h"
#include "runner/shell_state.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/layers.h"
#include "world/room.h"
#include "world/world_hooks.h"
#include "assets/asset_table.h"
#include "assets/background_table.h"
#include "assets/background.h"
#include "world/view_cameras.h"

namespace {
// The room table: the rooms, their order and the id counters of instances and tiles.
using RoomTable = AssetTable<CRoom, &CRoom::name>;
struct RoomTables {
    RoomTable rooms;
    std::vector<int32_t> order;
    int32_t instanceIdCounter = 100000;
    int32_t tileIdCounter = 10000000;
} g_RoomTable;
RoomTable& Rooms() { return g_RoomTable.rooms; }

// A list of the record: count, then count file offsets, all inside the chunk, each entry claiming its
// offset and the `entrySize` bytes of the record it points at. Offset 0 is an empty list.
bool ReadList(const ObjectChunkView& v, uint32_t at, std::vector<uint32_t>* out, uint64_t entrySize) {
    out->clear();
    if (at == 0) return true;
    uint32_t n = 0;
    if (!v.U32(at, &n) || !v.Holds(uint64_t(at) + 4, uint64_t(n) * 4) || !v.Claim(n, 4 + entrySize)) return false;
    out->resize(n);
    for (uint32_t i = 0; i < n; ++i) v.U32(uint64_t(at) + 4 + 4ull * i, &(*out)[i]);
    return true;
}

bool I32s(const ObjectChunkView& v, uint32_t at, int32_t* out, int n) {
    if (!v.Holds(at, uint64_t(n) * 4)) return false;
    for (int i = 0; i < n; ++i) v.I32(uint64_t(at) + 4ull * i, &out[i]);
    return true;
}

// Each record of the list at `at` as its first N words, handed to use(i, words); false when the list or a
// record lies outside the chunk.
template <int N, typename Use>
bool ForEachRecord(const ObjectChunkView& v, uint32_t at, Use use) {
    std::vector<uint32_t> list;
    if (!ReadList(v, at, &list, N * 4)) return false;
    for (size_t i = 0; i < list.size(); ++i) {
        int32_t w[N];
        if (!I32s(v, list[i], w, N)) return false;
        use(i, w);
    }
    return true;
}

int32_t TruncateToInt(float f) {
    // Gravity and the like are small; out-of-range values saturate instead of overflowing.
    if (!(f == f)) return 0;
    if (f >= 2147483647.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return int32_t(std::trunc(f));
}

// One room record at `at`. False when any part of it lies outside the chunk.
bool LoadRecord(const ObjectChunkView& v, const AssetView& file, uint32_t at, CRoom* room) {
    int32_t f[14];
    if (!I32s(v, at, f, 14)) return false;
    const char* name = nullptr;
    const char* caption = nullptr;
    if (!file.String(uint32_t(f[0]), &name) || !file.String(uint32_t(f[1]), &caption)) return false;
    const uint32_t flags = uint32_t(f[9]);
    const uint32_t format = flags >> 16;
    const int version = Runner_GeneralHeader().bytecodeVersion;
    const uint64_t recordSize = format >= 2 ? 92 : version >= 6 ? 88 : 56;
    if (!v.Holds(at, recordSize) || !v.Claim(1, recordSize)) return false;

    room->name = String_Duplicate(name ? name : "");
    room->caption = caption ? String_Duplicate(caption) : nullptr;
    room->width = f[2];
    room->height = f[3];
    room->speed = f[4];
    room->persistent = f[5] != 0;
    room->colour = uint32_t(f[6]);
    room->showColour = f[7] != 0;
    if (f[8] >= 0) room->creationCode = new CCode(f[8], 0);
    room->enableViews = (flags & 1) != 0;
    room->clearViewBackground = (flags & 2) != 0;
    room->clearDisplayBuffer = (flags & 4) == 0;

    if (version >= 6) {
        int32_t enabled = 0;
        float gx = 0, gy = 0, ptm = 0;
        v.I32(uint64_t(at) + 56, &enabled);
        v.F32(uint64_t(at) + 76, &gx);
        v.F32(uint64_t(at) + 80, &gy);
        v.F32(uint64_t(at) + 84, &ptm);
        room->physicsWorldEnabled = enabled != 0;
        room->gravityX = TruncateToInt(gx);
        room->gravityY = TruncateToInt(gy);
        room->pixelsToMetres = ptm;
    }

    const bool backgroundsRead = ForEachRecord<10>(v, uint32_t(f[10]), [&](size_t i, const int32_t* b) {
        if (i >= 8) return;  // a room has eight background slots
        RoomBackground& s = room->backgrounds[i];
        s = RoomBackground{};
        s.visible = b[0] != 0;
        s.foreground = b[1] != 0;
        s.index = b[2];
        s.x = float(b[3]);
        s.y = float(b[4]);
        s.htiled = b[5] != 0;
        s.vtiled = b[6] != 0;
        s.hspeed = float(b[7]);
        s.vspeed = float(b[8]);
        const CBackground* bg = b[9] ? Background_Get(s.index) : nullptr;
        if (bg) {
            const int32_t bw = bg->GetWidth(), bh = bg->GetHeight();
            if (bw > 0) s.xscale = float(room->width) / float(bw);
            if (bh > 0) s.yscale = float(room->height) / float(bh);
        }
    });
    if (!backgroundsRead) return false;
    const bool viewsRead = ForEachRecord<14>(v, uint32_t(f[11]), [&](size_t i, const int32_t* w) {
        if (i >= 8) return;  // eight view slots
        RoomView& s = room->views[i];
        s.visible = w[0] != 0;
        s.xview = float(w[1]);
        s.yview = float(w[2]);
        s.wview = float(w[3]);
        s.hview = float(w[4]);
        s.xport = w[5];
        s.yport = w[6];
        s.wport = w[7];
        s.hport = w[8];
        s.angle = 0;
        s.hborder = w[9];
        s.vborder = w[10];
        s.hspeed = w[11];
        s.vspeed = w[12];
        s.object = w[13];
        s.cameraId = Runner_NewerMode() ? ViewCamera_FromView(s) : -1;
    });
    if (!viewsRead) return false;

    auto def = std::make_shared<RoomDefinition>();
    def->speed = room->speed;
    const bool instancesRead = ForEachRecord<10>(v, uint32_t(f[12]), [&](size_t, const int32_t* w) {
        RoomInstanceDefinition d;
        d.x = w[0];
        d.y = w[1];
        d.objectIndex = w[2];
        d.id = w[3];
        d.creationCode = Code_AddEntry(w[4], 0);
        std::memcpy(&d.xscale, &w[5], 4);
        std::memcpy(&d.yscale, &w[6], 4);
        d.colour = uint32_t(w[7]);
        std::memcpy(&d.angle, &w[8], 4);
        d.preCreateCode = Code_AddEntry(w[9], 0);
        def->instances.push_back(d);
    });
    if (!instancesRead) return false;
    const bool tilesRead = ForEachRecord<12>(v, uint32_t(f[13]), [&](size_t, const int32_t* w) {
        RoomTileDefinition d;
        d.x = w[0];
        d.y = w[1];
        d.background = w[2];
        d.left = w[3];
        d.top = w[4];
        d.width = w[5];
        d.height = w[6];
        d.depth = w[7];
        d.id = w[8];
        std::memcpy(&d.xscale, &w[9], 4);
        std::memcpy(&d.yscale, &w[10], 4);
        d.colour = uint32_t(w[11]);
        def->tiles.push_back(d);
    });
    if (!tilesRead) return false;
    room->tileCount = int32_t(def->tiles.size());
    room->definition = std::move(def);

    if (format >= 2) {
        uint32_t layers = 0;
        v.U32(uint64_t(at) + 88, &layers);
        // The layer records claim their bytes as they are read.
        std::vector<uint32_t> list;
        if (!ReadList(v, layers, &list, 0)) return false;
        room->layerListOffset = layers;
        if (!Layer_LoadRoomLayers(room, v, file, layers)) return false;
    }
    return true;
}

std::string NewRoomName(size_t index) {
    char name[128];
    snprintf(name, sizeof name, "__newroom%zu", index);
    return name;
}
}  // namespace

CRoom* Room_Get(int32_t index) { return Rooms().Get(index); }
int32_t Room_Count() { return Rooms().Count(); }
bool Room_Exists(int32_t index) { return Rooms().Exists(index); }
const char* Room_GetName(int32_t index) { return Rooms().Name(index); }
int32_t Room_Find(const char* name) { return Rooms().Find(name); }

int32_t Room_First() { return g_RoomTable.order.empty() ? -1 : g_RoomTable.order.front(); }
int32_t Room_Last() { return g_RoomTable.order.empty() ? -1 : g_RoomTable.order.back(); }
int32_t Room_Next(int32_t room) {
    if (g_RoomTable.order.size() < 2) return -1;
    for (size_t i = g_RoomTable.order.size() - 1; i-- > 0;)
        if (g_RoomTable.order[i] == room) return g_RoomTable.order[i + 1];
    return -1;
}
int32_t Room_Previous(int32_t room) {
    if (g_RoomTable.order.size() < 2) return -1;
    for (size_t i = 1; i < g_RoomTable.order.size(); ++i)
        if (g_RoomTable.order[i] == room) return g_RoomTable.order[i - 1];
    return -1;
}
void Room_SetOrder(const std::vector<int32_t>& order) { g_RoomTable.order = order; }

int32_t Room_Add() {
    auto room = std::make_unique<CRoom>();
    room->name = String_Duplicate(NewRoomName(size_t(Rooms().Count())).c_str());
    room->CreateOwnedDefinitions();
    return Rooms().Append(std::move(room));
}

bool Room_Assign(int32_t index, int32_t source) {
    if (!Room_Exists(index) || !Room_Exists(source)) return false;
    const CRoom* kept = Rooms().Get(index);
    auto room = std::make_unique<CRoom>();
    room->name = String_Duplicate(kept->name ? kept->name : "");
    // The table holds resources, never the running room: live instances are made when it starts.
    room->Assign(Rooms().Get(source), false);
    Rooms().Put(index, std::move(room));
    return true;
}

int32_t Room_Duplicate(int32_t source) {
    if (!Room_Exists(source)) return -1;
    auto room = std::make_unique<CRoom>();
    room->name = String_Duplicate(NewRoomName(size_t(Rooms().Count())).c_str());
    room->ownsDefinitions = 1;
    room->Assign(Rooms().Get(source), false);
    room->tiles.clear();  // a resource holds definitions only
    return Rooms().Append(std::move(room));
}

void Room_ResetState() {
    Room_ResetTables();
    State_MakeFresh(&g_RoomTable);
}

void Room_ResetTables() {
    Rooms().Clear();
    g_RoomTable.order.clear();
}

bool Room_Load(const ChunkContext& chunk) {
    RoomTable rooms;
    const bool read = ObjectChunk_ReadRecords(
        chunk, "Room_Load", "room", &rooms,
        [&rooms](const ObjectChunkView& v, const AssetView& file, uint32_t i, uint32_t at) {
            rooms.Put(int32_t(i), std::make_unique<CRoom>());
            return LoadRecord(v, file, at, rooms.Get(int32_t(i)));
        });
    if (!read) return false;
    // The cameras of the rooms being replaced went when the load began; the ids may be the new rooms' now.
    Rooms().ForEach([](CRoom* r) {
        if (r)
            for (RoomView& view : r->views) view.cameraId = -1;
    });
    Rooms() = std::move(rooms);
    return true;
}

bool Room_Prepare() {
    std::vector<int32_t> order;
    for (uint32_t i = 0; i < Runner_GeneralHeader().roomOrderCount; ++i) order.push_back(int32_t(GeneralHeader_RoomOrder(i)));
    Room_SetOrder(order);
    Room_SetMaxInstanceId(int32_t(Runner_GeneralHeader().lastInstanceId));
    Room_SetTileCounter(int32_t(Runner_GeneralHeader().lastTileId));
    return true;
}

void Room_FreeAll() {
    Room_SetRunning(nullptr);
    Room_ResetTables();
}

// Ids already handed out (instances alive, instances the rooms' records will make, such as those a
// game's initialisation added) are never handed out again, whatever the header or a save says.
void Room_SetMaxInstanceId(int32_t id) {
    int32_t inUse = InstanceMap_HighestId();
    Rooms().ForEach([&inUse](const CRoom* r) {
        if (r && r->definition)
            for (const RoomInstanceDefinition& d : r->definition->instances) inUse = std::max(inUse, d.id);
    });
    g_RoomTable.instanceIdCounter = std::max(id, inUse);
}
int32_t Room_NextInstanceId() { return ++g_RoomTable.instanceIdCounter; }
void Room_SetTileCounter(int32_t id) { g_RoomTable.tileIdCounter = id; }
int32_t Room_NextTileId() { return ++g_RoomTable.tileIdCounter; }
int32_t Room_InstanceIdCounter() { return g_RoomTable.instanceIdCounter; }
int32_t Room_TileIdCounter() { return g_RoomTable.tileIdCounter; }

CRoom* Room_Running() { return Run_GetCurrentRoom(); }
void Room_SetRunning(CRoom* room) { Run_SetCurrentRoom(room); }

namespace {
void MarkBoxesDirty(InstanceList& list, int32_t sprite) {
    for (CInstance* inst = list.first; inst; inst = inst->listNext)
        if (inst->sprite_index == sprite || inst->mask_index == sprite) inst->MarkBoxDirty();
}
}  // namespace

void Room_MarkSpriteBoxesDirty(int32_t sprite) {
    CRoom* room = Room_Running();
    if (!room) return;
    MarkBoxesDirty(room->activeInstances, sprite);
    MarkBoxesDirty(room->deactivatedInstances, sprite);
}
