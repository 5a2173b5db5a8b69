#include "world/game_save.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/fresh_state.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "core/run_state.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"
#include "runner/shell_state.h"
#include "world/collision_tree.h"
#include "world/commands.h"
#include "world/layers.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/room_tiles.h"
#include "world/run_values.h"
#include "world/step.h"
#include "lib/fn_debug.h"
#include "io/buffer.h"
#include "gfx/cameras.h"
#include "world/layer_state.h"


namespace {
// The camera stream's typed values on a saved game's bytes (s32 and f32, four bytes each).
class SaveCameraAdapter final : public CameraBuffer {
public:
    explicit SaveCameraAdapter(SaveBuffer& b) : buffer_(b) {}
    void Write(int type, double value) override {
        if (type == CAMERA_BUFFER_F32) buffer_.WriteF32(float(value));
        else buffer_.WriteS32(int32_t(value));
    }
    double Read(int type) override {
        return type == CAMERA_BUFFER_F32 ? double(buffer_.ReadF32()) : double(buffer_.ReadS32());
    }
    bool Failed() const override { return buffer_.Exhausted(); }

private:
    SaveBuffer& buffer_;
};

// Cameras: a load reads them into a set of their own, which replaces the manager's only when the whole
// saved game has read.
void WriteCameras(SaveBuffer& out) {
    SaveCameraAdapter b(out);
    GR_Camera_WriteAll(b);
}
CCameraManager* ReadCameras(SaveBuffer& in) {
    SaveCameraAdapter b(in);
    auto staged = std::make_unique<CCameraManager>();
    if (!staged->ReadFromBuffer(b) || b.Failed()) return nullptr;
    return staged.release();
}
// Smallest sizes of the records whose counts the reader checks against the bytes left.
constexpr uint64_t kTileBytes = 14 * 4;
constexpr uint64_t kInstanceBytes = 64 * 4;   // the fixed fields of an instance record
constexpr uint64_t kLayerBytes = 16 * 4 + 1;  // the layer's fields, an empty name and four zero counts
constexpr uint64_t kVirtualKeyBytes = 2 * 2 + 10 * 4;
constexpr int32_t kVirtualKeySlots = 128;

// ---- the queue ----
struct LoadQueue {
    bool queued = false;
    bool fromFile = false;          // the bytes of a file game_load read (the temporary buffer)
    std::vector<uint8_t> fileBytes;
    int32_t buffer = -1;            // a script buffer, looked up when the load is applied
};
LoadQueue g_Queue;

// ---- writing ----
// The view rectangle is saved truncated toward zero.
int32_t Truncated(float f) {
    if (!(f == f)) return 0;
    if (f >= 2147483647.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return int32_t(f);
}

void WriteRoom(CRoom* room, SaveBuffer& out) {
    out.WriteString(room->caption ? room->caption : "");
    out.WriteS32(room->width);
    out.WriteS32(room->height);
    out.WriteS32(room->speed);
    out.WriteS32(room->persistent ? 1 : 0);
    out.WriteU32(room->colour);
    out.WriteS32(room->showColour ? 1 : 0);
    out.WriteString("");  // the creation code's text: rooms keep compiled code only
    for (const RoomBackground& b : room->backgrounds) {
        out.WriteS32(b.visible);
        out.WriteS32(b.foreground);
        out.WriteS32(b.index);
        out.WriteF32(b.x);
        out.WriteF32(b.y);
        out.WriteS32(b.htiled);
        out.WriteS32(b.vtiled);
        out.WriteF32(b.hspeed);
        out.WriteF32(b.vspeed);
        out.WriteF32(b.xscale);
        out.WriteF32(b.yscale);
        out.WriteS32(b.blend);
        out.WriteF32(b.alpha);
    }
    out.WriteS32(room->enableViews ? 1 : 0);
    for (const RoomView& v : room->views) {
        out.WriteS32(v.visible);
        out.WriteS32(Truncated(v.xview));
        out.WriteS32(Truncated(v.yview));
        out.WriteS32(Truncated(v.wview));
        out.WriteS32(Truncated(v.hview));
        out.WriteS32(v.xport);
        out.WriteS32(v.yport);
        out.WriteS32(v.wport);
        out.WriteS32(v.hport);
        out.WriteF32(v.angle);
        out.WriteS32(v.hborder);
        out.WriteS32(v.vborder);
        out.WriteS32(v.hspeed);
        out.WriteS32(v.vspeed);
        out.WriteS32(v.object);
        out.WriteS32(v.surfaceId);
        out.WriteS32(v.cameraId);
    }
    out.WriteS32(room->tileCount);
    for (int32_t i = 0; i < room->tileCount; ++i) {
        const RoomTile& t = room->tiles[size_t(i)];
        out.WriteF32(t.x);
        out.WriteF32(t.y);
        out.WriteS32(t.background);
        out.WriteS32(t.left);
        out.WriteS32(t.top);
        out.WriteS32(t.width);
        out.WriteS32(t.height);
        out.WriteF32(t.depth);
        out.WriteS32(t.id);
        out.WriteF32(t.xscale);
        out.WriteF32(t.yscale);
        out.WriteS32(t.blend);
        out.WriteF32(t.alpha);
        out.WriteS32(t.visible);
    }
    // The room's layers: the count, then each layer's record in list order.
    const RoomLayers* layers = Layer_RoomState(room);
    out.WriteS32(layers ? layers->count : 0);
    for (const CRoomLayer* l = layers ? layers->first : nullptr; l; l = l->next) Layer_WriteState(l, &out);
    for (InstanceList* list : {&room->activeInstances, &room->deactivatedInstances}) {
        out.WriteS32(list->count);
        for (CInstance* inst = list->first; inst; inst = inst->listNext) inst->Serialise(&out);
    }
}

// ---- staging ----
// A room read from the stream, not yet part of the game. Its instances are in its lists only (no id
// map, no object lists, no layers); discarding it runs no event.
void DiscardRoom(CRoom* room) {
    if (!room) return;
    for (InstanceList* list : {&room->activeInstances, &room->deactivatedInstances}) {
        while (CInstance* inst = list->first) {
            list->Remove(inst);
            delete inst;
        }
    }
    delete room;  // its layers go with it; none of its elements was set up
}

struct StagedGame {
    int32_t gameId = 0, roomIndex = 0, roomChangeCode = 0, transitionKind = 0, score = 0;
    int32_t showScore = 0, captionSet = 0, lives = 0, showLives = 0, showHealth = 0, cursorSprite = 0;
    int32_t cursorStep = 0, drawEvents = 0;
    double health = 0;
    std::string captionScore, captionLives, captionHealth;
    SavedGlobals* globals = nullptr;
    CCameraManager* cameras = nullptr;
    int32_t instanceCounter = 0, tileCounter = 0;
    std::vector<CRoom*> rooms;
    size_t inputAt = 0;

    ~StagedGame() {
        Variable_DropGlobals(globals);
        delete cameras;
        for (CRoom* r : rooms) DiscardRoom(r);
    }
};

std::string TakeString(SaveBuffer& in) {
    char* t = in.ReadString();
    std::string s = t ? t : "";
    MemoryManager_Free(t);
    return s;
}

// Reads n records of at least `bytes` each: false when the count cannot fit in what is left.
bool CountFits(SaveBuffer& in, int32_t n, uint64_t bytes) {
    return !in.Exhausted() && n >= 0 && uint64_t(n) * bytes <= in.Left();
}

bool ReadInstances(SaveBuffer& in, CRoom* room, bool deactivated) {
    const int32_t n = in.ReadS32();
    if (!CountFits(in, n, kInstanceBytes)) return false;
    for (int32_t i = 0; i < n; ++i) {
        auto* inst = new CInstance(0, 0, 0, -1, false);
        if (!inst->Deserialise(&in, false) || in.Exhausted()) {
            delete inst;
            return false;
        }
        if (deactivated) room->deactivatedInstances.Append(inst);
        else room->activeInstances.InsertByDepth(inst);
    }
    return true;
}

bool ReadRoom(SaveBuffer& in, CRoom* room) {
    std::string caption = TakeString(in);
    if (!caption.empty()) room->caption = String_Duplicate(caption.c_str());
    room->width = in.ReadS32();
    room->height = in.ReadS32();
    room->speed = in.ReadS32();
    room->persistent = in.ReadS32() != 0;
    room->colour = in.ReadU32();
    room->showColour = in.ReadS32() != 0;
    TakeString(in);  // the creation code's text: nothing runs it again
    for (RoomBackground& b : room->backgrounds) {
        b.visible = in.ReadS32() != 0;
        b.foreground = in.ReadS32() != 0;
        b.index = in.ReadS32();
        b.x = in.ReadF32();
        b.y = in.ReadF32();
        b.htiled = in.ReadS32() != 0;
        b.vtiled = in.ReadS32() != 0;
        b.hspeed = in.ReadF32();
        b.vspeed = in.ReadF32();
        b.xscale = in.ReadF32();
        b.yscale = in.ReadF32();
        b.blend = in.ReadS32();
        b.alpha = in.ReadF32();
    }
    room->enableViews = in.ReadS32() != 0;
    for (RoomView& v : room->views) {
        v.visible = in.ReadS32() != 0;
        v.xview = float(in.ReadS32());
        v.yview = float(in.ReadS32());
        v.wview = float(in.ReadS32());
        v.hview = float(in.ReadS32());
        v.xport = in.ReadS32();
        v.yport = in.ReadS32();
        v.wport = in.ReadS32();
        v.hport = in.ReadS32();
        v.angle = in.ReadF32();
        v.hborder = in.ReadS32();
        v.vborder = in.ReadS32();
        v.hspeed = in.ReadS32();
        v.vspeed = in.ReadS32();
        v.object = in.ReadS32();
        v.surfaceId = in.ReadS32();
        v.cameraId = in.ReadS32();
    }
    const int32_t tiles = in.ReadS32();
    if (!CountFits(in, tiles, kTileBytes)) return false;
    for (int32_t i = 0; i < tiles; ++i) {
        RoomTile t;
        t.x = in.ReadF32();
        t.y = in.ReadF32();
        t.background = in.ReadS32();
        t.left = in.ReadS32();
        t.top = in.ReadS32();
        t.width = in.ReadS32();
        t.height = in.ReadS32();
        t.depth = in.ReadF32();
        const int32_t id = in.ReadS32();
        t.xscale = in.ReadF32();
        t.yscale = in.ReadF32();
        t.blend = in.ReadS32();
        t.alpha = in.ReadF32();
        t.visible = in.ReadS32() != 0;
        if (in.Exhausted()) return false;
        // The tile keeps its saved id; the caller puts the tile counter back afterwards.
        const int32_t at = RoomTiles_Add(room, t);
        room->tiles[size_t(at)].id = id;
    }
    const int32_t layers = in.ReadS32();
    if (!CountFits(in, layers, kLayerBytes)) return false;
    for (int32_t i = 0; i < layers; ++i)
        if (!Layer_ReadState(room, &in) || in.Exhausted()) return false;
    return ReadInstances(in, room, false) && ReadInstances(in, room, true) && !in.Exhausted();
}

// The input section's shape: its mark, a slot count of at most 128 and the slots' bytes.
bool CheckInput(SaveBuffer& in) {
    if (in.ReadS32() != kSaveGameMark) return false;
    const int32_t slots = in.ReadS32();
    if (in.Exhausted() || slots < 0 || slots > kVirtualKeySlots) return false;
    return in.Skip(uint64_t(slots) * kVirtualKeyBytes);
}

// Reads every block into `g`; false at the first thing that does not read whole.
bool ReadAll(SaveBuffer& in, StagedGame& g) {
    g.gameId = in.ReadS32();
    g.roomIndex = in.ReadS32();
    g.roomChangeCode = in.ReadS32();
    g.transitionKind = in.ReadS32();
    g.score = in.ReadS32();
    g.showScore = in.ReadS32();
    g.captionSet = in.ReadS32();
    g.captionScore = TakeString(in);
    g.lives = in.ReadS32();
    g.showLives = in.ReadS32();
    g.captionLives = TakeString(in);
    g.health = in.ReadF64();
    g.showHealth = in.ReadS32();
    g.captionHealth = TakeString(in);
    g.cursorSprite = in.ReadS32();
    g.cursorStep = in.ReadS32();
    g.drawEvents = in.ReadS32();
    if (in.Exhausted()) return false;

    bool formatChanged = false;
    g.globals = Variable_ReadGlobals(&in, &formatChanged);
    if (!g.globals) {
        if (formatChanged) Error_Fatal("Save game format has changed");
        return false;
    }
    g.cameras = ReadCameras(in);
    if (!g.cameras || in.Exhausted()) return false;

    const int32_t n = in.ReadS32();
    g.instanceCounter = in.ReadS32();
    g.tileCounter = in.ReadS32();
    if (!CountFits(in, n, 4) || g.roomIndex < 0 || g.roomIndex >= n) return false;
    g.rooms.assign(size_t(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t present = in.ReadS32();
        if (in.Exhausted() || (present != 0 && present != 1)) return false;
        if (!present) continue;
        g.rooms[size_t(i)] = new CRoom;
        if (!ReadRoom(in, g.rooms[size_t(i)])) return false;
    }
    if (!g.rooms[size_t(g.roomIndex)]) return false;
    g.inputAt = in.position;
    return CheckInput(in);
}


// Replaces the running game by the staged one. Nothing here can fail.
void Commit(StagedGame& g, SaveBuffer& in) {
    // Header values.
    Run_RequestRoomChange(g.roomChangeCode);
    Run_SetTransitionKind(g.transitionKind);
    Run_SetScore(g.score);
    Run_SetShown(RunPanel::Score, g.showScore != 0);
    Run_SetShowScoreSetByScript(g.captionSet != 0);
    Run_SetCaption(RunPanel::Score, g.captionScore.c_str());
    Run_SetLives(g.lives);
    Run_SetShown(RunPanel::Lives, g.showLives != 0);
    Run_SetCaption(RunPanel::Lives, g.captionLives.c_str());
    Run_SetHealth(g.health);
    Run_SetShown(RunPanel::Health, g.showHealth != 0);
    Run_SetCaption(RunPanel::Health, g.captionHealth.c_str());
    Run_SetCursorSprite(g.cursorSprite);
    Run_SetStepCount(g.cursorStep);
    Run_SetDrawEventsEnabled(g.drawEvents != 0);

    Variable_CommitGlobals(g.globals);
    g.globals = nullptr;

    // The old rooms go with every instance (no events run: the game being replaced simply ends). The
    // collision tree is emptied first, so that no instance is taken out of it one by one; it is rebuilt
    // for the loaded room below.
    RTree_Reset();
    const std::vector<CRoom*>& table = RoomCopies();
    CRoom* running = Room_Running();
    for (CRoom* r : table) {
        if (!r) continue;
        if (Runner_NewerMode())
            for (RoomView& v : r->views) v.cameraId = -1;  // the cameras just read stay
        for (InstanceList* list : {&r->activeInstances, &r->deactivatedInstances})
            while (CInstance* inst = list->first) r->DeleteInstance(inst);
        if (r == running) Room_SetRunning(nullptr);
        delete r;
    }
    // Whatever is still in the id table belongs to no room (the table itself stays: it is large).
    if (InstanceMap_Count() > 0) CInstance_DeleteAll();
    Object_ClearAllInstanceLists();
    if (g.cameras) {
        GR_Camera_TakeFrom(*g.cameras);
        delete g.cameras;
        g.cameras = nullptr;
    }

    Room_SetMaxInstanceId(g.instanceCounter);
    Room_SetTileCounter(g.tileCounter);
    RoomCopies_Replace(std::move(g.rooms));
    g.rooms.clear();
    CRoom* room = RoomCopy_Get(g.roomIndex);
    Step_SetCurrentRoom(g.roomIndex);
    Room_SetRunning(room);
    for (CInstance* inst = room->activeInstances.first; inst; inst = inst->listNext) {
        if (InstanceMap_Find(inst->id)) continue;
        Object_AddInstance(inst->object, inst);
        InstanceMap_Add(inst);
    }
    for (CInstance* inst = room->deactivatedInstances.first; inst; inst = inst->listNext)
        if (!InstanceMap_Find(inst->id)) InstanceMap_Add(inst);
    // The loaded layers' elements are set up and the instances find their layers by their ids, as at
    // a room start (no event runs).
    Layer_StartRoom(room);
    RTree_Rebuild();

    in.position = g.inputAt;
}

}  // namespace


// ---- SaveBuffer ----
void SaveBuffer::Put(const void* p, size_t n) {
    if (position + n > bytes.size()) bytes.resize(position + n);
    std::memcpy(bytes.data() + position, p, n);
    position += n;
}

void SaveBuffer::WriteString(const char* text) {
    const char* t = text ? text : "";
    Put(t, std::strlen(t) + 1);
}

char* SaveBuffer::ReadString() {
    const size_t left = Left();
    const void* end = left ? std::memchr(bytes.data() + position, 0, left) : nullptr;
    if (!end) {
        exhausted = true;
        position = bytes.size();
        return nullptr;
    }
    const size_t n = size_t(static_cast<const uint8_t*>(end) - (bytes.data() + position));
    char* t = static_cast<char*>(MemoryManager_Alloc(n + 1, __FILE__, __LINE__, false));
    std::memcpy(t, bytes.data() + position, n + 1);
    position += n + 1;
    return t;
}

bool SaveBuffer::Skip(uint64_t n) {
    if (n > Left()) {
        exhausted = true;
        position = bytes.size();
        return false;
    }
    position += size_t(n);
    return true;
}

// ---- the blocks ----
void GameSave_Write(SaveBuffer& out) {
    out.WriteS32(kSaveGameMark);
    out.WriteS32(int32_t(Runner_GeneralHeader().gameId));
    out.WriteS32(Step_State().currentRoom);
    out.WriteS32(Run_RoomChangeRequest());
    out.WriteS32(Run_TransitionKind());
    out.WriteS32(int32_t(Run_Score()));
    out.WriteS32(Run_Shown(RunPanel::Score) ? 1 : 0);
    out.WriteS32(Run_ShowScoreSetByScript() ? 1 : 0);
    out.WriteString(Run_Caption(RunPanel::Score));
    out.WriteS32(int32_t(Run_Lives()));
    out.WriteS32(Run_Shown(RunPanel::Lives) ? 1 : 0);
    out.WriteString(Run_Caption(RunPanel::Lives));
    out.WriteF64(Run_Health());
    out.WriteS32(Run_Shown(RunPanel::Health) ? 1 : 0);
    out.WriteString(Run_Caption(RunPanel::Health));
    out.WriteS32(Run_CursorSprite());
    out.WriteS32(int32_t(Run_StepCount()));
    out.WriteS32(Run_DrawEventsEnabled() ? 1 : 0);

    Variable_SaveGlobals(&out);
    WriteCameras(out);

    const std::vector<CRoom*>& table = RoomCopies();
    out.WriteS32(int32_t(table.size()));
    out.WriteS32(Room_InstanceIdCounter());
    out.WriteS32(Room_TileIdCounter());
    for (CRoom* room : table) {
        out.WriteS32(room ? 1 : 0);
        if (!room) continue;
        // Reported, and the room is still written in full.
        if (room->physicsWorld) Error_Fatal("ERROR: game_save unavailable for rooms using physics");
        WriteRoom(room, out);
    }

}

bool GameSave_Apply(const uint8_t* data, size_t size, size_t* inputAt) {
    SaveBuffer in(data, size);
    if (in.ReadS32() != kSaveGameMark) return false;
    // Staged tiles take ids from the running counter; the running game keeps its own value.
    const int32_t tileCounter = Room_TileIdCounter();
    auto staged = std::make_unique<StagedGame>();
    const bool ok = ReadAll(in, *staged);
    Room_SetTileCounter(tileCounter);
    if (!ok) {
        DebugConsole()->Output("WARNING: Game load failed, the saved game is damaged\n");
        return false;
    }
    Commit(*staged, in);
    if (inputAt) *inputAt = in.position;
    return true;
}

// ---- the commands ----
bool Command_GameLoadBuffer(int32_t buffer) {
    if (g_Queue.queued && g_Queue.fromFile) {
        DebugConsole()->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!Buffer_Get(buffer)) {
        DebugConsole()->Output("WARNING: No buffer available for %d\n", buffer);
        return false;
    }
    g_Queue = LoadQueue{};
    g_Queue.queued = true;
    g_Queue.buffer = buffer;
    return true;
}

void Command_GameLoad(const char* name) {
    if (!name) {
        DebugConsole()->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    std::string path;
    LoadSave_FindFile(name, &path);
    uint32_t size = 0;
    uint8_t* data = path.empty() ? nullptr : LoadSave_ReadFile(path.c_str(), &size);
    if (!data) {
        DebugConsole()->Output("WARNING: Game load failed, %s not found\n", path.c_str());
        return;
    }
    if (g_Queue.queued && g_Queue.fromFile) {
        DebugConsole()->Output("WARNING: Load game being ignored due to load game already queued\n");
        MemoryManager_Free(data);
        return;
    }
    g_Queue = LoadQueue{};
    g_Queue.queued = true;
    g_Queue.fromFile = true;
    g_Queue.fileBytes.assign(data, data + size);
    MemoryManager_Free(data);
}

bool GameSave_TakeQueuedLoad(std::vector<uint8_t>* bytes) {
    if (!g_Queue.queued) return false;
    LoadQueue q = std::move(g_Queue);
    g_Queue = LoadQueue{};
    if (q.fromFile) {
        *bytes = std::move(q.fileBytes);
        return true;
    }
    // A load reads from the buffer's position.
    const IBuffer* b = Buffer_Get(q.buffer);
    if (!b) {
        DebugConsole()->Output("WARNING: No buffer available for %d\n", q.buffer);
        return false;
    }
    const int64_t from = std::clamp<int64_t>(b->Position(), 0, b->UsedSize());
    bytes->assign(b->Data() + from, b->Data() + b->UsedSize());
    return true;
}

void GameSave_ClearQueue() { State_MakeFresh(&g_Queue); }
