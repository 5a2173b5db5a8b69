/*
 * Builds and tears down the small game world that tests run in. SetUp resets the program and puts
 * taps in place of both consoles; a test then adds objects, hooks events with On and starts the
 * game. The events made by On share one compiled entry, which leads to Body; Body finds the
 * running fixture through current_, logs the event and runs the action stored for it. TearDown
 * undoes this in an order that keeps the fixture reachable until the reset is over.
 */
#include "support/world_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/code.h"
#include "core/memory_manager.h"
#include "core/compiled_link.h"
#include "core/error_report.h"
#include "core/instance_fwd.h"
#include "core/run_state.h"
#include "core/runner_flags.h"
#include "platform/pads/pads.h"
#include "runner/asset_file.h"
#include "engine/frame_loop.h"
#include "runner/gen8_header.h"
#include "runner/options.h"
#include "engine/startup.h"
#include "runner/window.h"
#include "world/collision_tree.h"
#include "world/path.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_world.h"
#include "world/object_type.h"
#include "world/room.h"
#include "engine/game_step.h"
#include "engine/program_state.h"
#include "world/world_hooks.h"
#include "world/world_state.h"
#include "input/input_events.h"

WorldFixture* WorldFixture::current_ = nullptr;

void TapConsole::Output(const char* fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    // One call keeps at most 4095 characters; the rest of a longer message is cut.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    text += buf;
}

namespace {
// The function is filled in by SetUp, because Body is private and cannot be named here.
CompiledFunctionEntry g_LogEntry{"world_test_event", nullptr};
}

void WorldFixture::Reset() {
    Program_ResetState();
    World_SetHooks(WorldHooks{});
    Pads_SetDriver(nullptr);
}

void WorldFixture::SetUp() {
    current_ = this;
    Reset();
    // The entry's field has a plain function type, so Body's own signature is cast away here.
    g_LogEntry.function = reinterpret_cast<void (*)()>(&WorldFixture::Body);
    savedMain_ = MainConsole();
    savedDebug_ = DebugConsole();
    Console_SetMain(&mainTap);
    Console_SetDebug(&debugTap);
    Runner_SetHeadless(true);
    Runner_SetLaunchedByPlayer(true);  // a fatal error ends the game, not the test program
    Instance_SetWorld(World_InstanceWorld());
}

void WorldFixture::TearDown() {
    // Runs while current_ and the taps are still set, so events or output during the reset still
    // have a live fixture to land in.
    Reset();
    Instance_SetWorld(nullptr);
    // The taps are members of this fixture, so the consoles must stop pointing at them before it
    // is destroyed.
    Console_SetMain(savedMain_);
    Console_SetDebug(savedDebug_);
    current_ = nullptr;
}

int32_t WorldFixture::AddSprite(const TestSprite& t) {
    const int32_t index = Sprite_CreateEmpty();
    ShapeSprite(index, t);
    return index;
}

void WorldFixture::ShapeSprite(int32_t index, const TestSprite& t) {
    CSprite* s = Sprite_Get(index);
    // Drops the masks of an earlier shape, so that a sprite reshaped without a mask does not keep
    // the old one.
    s->FreeMasks();
    s->bboxLeft = t.left;
    s->bboxTop = t.top;
    s->bboxRight = t.right;
    s->bboxBottom = t.bottom;
    s->xOrigin = t.xOrigin;
    s->yOrigin = t.yOrigin;
    s->frameCount = t.frames;
    s->precise = t.precise ? 1 : 0;
    s->rotatedRect = t.rotatedRect ? 1 : 0;
    // The box's right edge is inclusive, so right = 15 with no width given makes the sprite 16
    // wide.
    s->width = t.width > 0 ? t.width : t.right + 1;
    s->height = t.height > 0 ? t.height : t.bottom + 1;
    if (!t.mask.empty()) {
        s->masks = static_cast<CollisionMask*>(QD_ALLOC(sizeof(CollisionMask), true));
        auto* bytes = static_cast<uint8_t*>(QD_ALLOC(t.mask.size(), false));
        memcpy(bytes, t.mask.data(), t.mask.size());
        s->masks[0] = CollisionMask{int32_t(t.mask.size()), bytes};
        s->maskCount = 1;
        s->masksUnpacked = 1;
    }
}

int32_t WorldFixture::AddObject(const char* name, int32_t parent) {
    const int32_t index = Object_Add();
    CObjectType* t = Object_Get(index);
    t->SetName(name);
    t->parentIndex = parent;
    // Linking comes after parentIndex is set, so that the new parent is part of it.
    Object_LinkParents();
    return index;
}

CEvent* WorldFixture::On(int32_t object, int32_t type, int32_t subtype, std::function<void(CInstance*)> action) {
    // A reference into the object's event slot: a second On for the same event reuses the CEvent,
    // and replaces its code and its action.
    CEvent*& e = Object_Get(object)->events[type].Slot(subtype);
    if (!e) e = new CEvent();
    delete e->code;
    e->code = new CCode(-1, 0);
    e->code->compiledEntry = &g_LogEntry;
    actions_[{object, type, subtype}] = std::move(action);
    return e;
}

void WorldFixture::Body(CInstance* self, CInstance*) {
    WorldFixture* f = current_;
    if (!f) return;
    // The shared entry cannot tell which event called it, so the event's identity is taken from
    // the error context.
    const ErrorEventContext& c = Error_EventContext();
    const char* name = self && self->object ? self->object->name : "?";
    // Logged before the action runs, so events that the action sets off appear after this one.
    f->log.push_back(std::string(name ? name : "?") + " " + EventName(c.eventType, c.eventSubtype));
    auto it = f->actions_.find({c.objectIndex, c.eventType, c.eventSubtype});
    if (it != f->actions_.end() && it->second) it->second(self);
}

std::string WorldFixture::EventName(int32_t type, int32_t subtype) {
    const std::string n = std::to_string(subtype);
    switch (type) {
    case 0: return "Create";
    case 1: return "Destroy";
    case 2: return "Alarm" + n;
    // Subtype 1 is BeginStep and 2 is EndStep; other subtypes read as Step.
    case 3: return subtype == 1 ? "BeginStep" : subtype == 2 ? "EndStep" : "Step";
    case 4: return "Collision" + n;
    case 5: return "Key" + n;
    case 6: return "Mouse" + n;
    case 7: return "Other" + n;
    case 8: return "Draw" + n;
    case 9: return "Press" + n;
    case 10: return "Release" + n;
    case 12: return "CleanUp";
    case 14: return "PreCreate";
    // A type with no name of its own keeps both numbers: type 11, subtype 3 gives "Event11.3".
    default: return "Event" + std::to_string(type) + "." + n;
    }
}

void WorldFixture::StartGame(int rooms) {
    std::vector<int32_t> order;
    for (int i = 0; i < rooms; ++i) order.push_back(Room_Add());
    Room_SetOrder(order);
    Run_StartGame();
}

CInstance* WorldFixture::Create(int32_t object, float x, float y) { return Command_InstanceCreate(object, x, y); }

std::string WorldFixture::Joined() const {
    std::string s;
    for (const std::string& l : log) s += (s.empty() ? "" : ", ") + l;
    return s;
}

bool WorldFixture::ReadChunk(std::vector<uint8_t>& file, const char* tag, bool (*reader)(const ChunkContext&)) {
    // Chunks start after the first 8 bytes, each with a 4-byte tag, a 4-byte length and its
    // payload. A chunk at 8 with length 20 has its payload at 16, and the next chunk starts at 36.
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length = 0;
        memcpy(&length, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, tag, 4) == 0) {
            ChunkContext c{file.data(), uint32_t(file.size()), file.data() + at + 8, length, uint32_t(at + 8), 0};
            return reader(c);
        }
        at += 8 + length;
    }
    ADD_FAILURE() << "no chunk " << tag;
    return false;
}
