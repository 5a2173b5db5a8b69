#include "app/world_links.h"

#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "input/gestures.h"
#include "input/input_hooks.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "runner/gen8_header.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/dispatch.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
const CSprite* SpriteAt(int32_t index) { return Sprite_Exists(index) ? Sprite_Get(index) : nullptr; }
CSprite* SpriteOf(const SpritePose& p) { return Sprite_Exists(p.sprite) ? Sprite_Get(p.sprite) : nullptr; }
SpriteRect BoxOf(const int32_t b[4]) { return SpriteRect{b[0], b[1], b[2], b[3]}; }

// A sprite whose box or masks changed: the boxes of the running room's instances (active or not) that
// collide with it are out of date.
int32_t g_EventDataMap = -1;  // event_data while a gesture event runs

void MarkBoxesDirty(InstanceList& list, int32_t sprite) {
    for (CInstance* inst = list.first; inst; inst = inst->listNext)
        if (inst->sprite_index == sprite || inst->mask_index == sprite) inst->MarkBoxDirty();
}
}  // namespace

void App_LinkWorld() {
    WorldHooks& h = g_WorldHooks;
    // Input: the step starts by merging (or replaying) the frame's input; gestures run first in the mouse
    // phase, only in new-version mode; the first room starts from clear state; room ends clear the
    // on-screen keys.
    h.keyHeld = IO_KeyDown;
    h.keyPressed = IO_KeyPressed;
    h.keyReleased = IO_KeyReleased;
    h.mouseHeld = [](int button) { return IO_MouseButtonDown(button, 0); };
    h.mousePressed = [](int button) { return IO_MouseButtonPressed(button, 0); };
    h.mouseReleased = [](int button) { return IO_MouseButtonReleased(button, 0); };
    h.mouseWheelUp = [] { return IO_MouseWheelUp(0); };
    h.mouseWheelDown = [] { return IO_MouseWheelDown(0); };
    h.gestureFrame = [] {
        if (Runner_NewerMode()) ProcessGestures();
    };
    h.clearInputState = IO_Clear;

    // Gesture events reach the instances under a touch and the listeners of their global variants.
    InputHooks& in = Input_Hooks();
    in.takeEventStamp = EventPass_Take;
    in.forEachListener = Dispatch_ForEachListener;
    in.instanceId = [](CInstance* inst) { return inst->id; };
    in.pointInInstance = [](CInstance* inst, float x, float y) { return Geometry_CollisionPoint(inst, x, y, true); };
    in.findLive = [](int32_t id, uint64_t stamp) {
        CInstance* inst = InstanceMap_Find(id);
        return Dispatch_Reaches(inst, stamp) ? inst : nullptr;
    };
    in.hasEvent = [](CInstance* inst, int type, int subtype) {
        return inst->object && Object_HasEvent(inst->object, type, subtype);
    };
    in.performEvent = [](CInstance* inst, int type, int subtype) { Event_Perform(inst, inst, type, subtype); };
    in.setEventData = [](int32_t map) { g_EventDataMap = map; };
    g_BuiltinVariableHooks.eventData = [] { return g_EventDataMap; };

    Sprite_Hooks().markInstanceBoxesDirty = [](int32_t sprite) {
        CRoom* room = Room_Running();
        if (!room) return;
        MarkBoxesDirty(room->activeInstances, sprite);
        MarkBoxesDirty(room->deactivatedInstances, sprite);
    };

    // Sprites: image animation reads the frame count and playback speed of the instance's sprite.
    h.spriteExists = [](int32_t s) { return SpriteAt(s) != nullptr; };
    // Rooms: a stretched background slot scales by its background's size.
    h.backgroundSize = [](int32_t b, int32_t* w, int32_t* hgt) {
        const CBackground* bg = Background_Get(b);
        if (!bg) return false;
        *w = bg->GetWidth();
        *hgt = bg->GetHeight();
        return true;
    };
    h.spriteFrameCount = [](int32_t s) {
        const CSprite* sp = SpriteAt(s);
        return sp ? sp->frameCount : 0;
    };
    h.spriteIsSkeleton = [](int32_t s) {
        const CSprite* sp = SpriteAt(s);
        return sp && sp->kind == SPRITE_KIND_SKELETON;
    };

    // Instance geometry reads the collision sprite's box and asks the sprite's masks the per-pixel
    // questions.
    h.spriteCollisionInfo = [](int32_t s, SpriteCollisionInfo* out) {
        const CSprite* sp = SpriteAt(s);
        if (!sp) return false;
        *out = SpriteCollisionInfo{sp->bboxLeft, sp->bboxTop, sp->bboxRight, sp->bboxBottom, sp->xOrigin,
                                   sp->yOrigin, sp->frameCount, sp->precise != 0, sp->rotatedRect != 0};
        return true;
    };
    h.spriteCollidePoint = [](const SpritePose& p, int32_t px, int32_t py) {
        CSprite* sp = SpriteOf(p);
        return sp && sp->CollidePoint(p.frame, BoxOf(p.box), p.x, p.y, p.xscale, p.yscale, p.angle, px, py);
    };
    h.spriteCollideRectangle = [](const SpritePose& p, const int32_t r[4]) {
        CSprite* sp = SpriteOf(p);
        return sp && sp->CollideRectangle(p.frame, BoxOf(p.box), p.x, p.y, p.xscale, p.yscale, p.angle, BoxOf(r));
    };
    h.spriteCollideEllipse = [](const SpritePose& p, const int32_t r[4]) {
        CSprite* sp = SpriteOf(p);
        return sp && sp->CollideEllipse(p.frame, BoxOf(p.box), p.x, p.y, p.xscale, p.yscale, p.angle, BoxOf(r));
    };
    h.spriteCollideLine = [](const SpritePose& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        CSprite* sp = SpriteOf(p);
        return sp && sp->CollideLine(p.frame, BoxOf(p.box), p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
    };
    h.spritePreciseCollision = [](const SpritePose& a, const SpritePose& b) {
        CSprite* sa = SpriteOf(a);
        CSprite* sb = SpriteOf(b);
        return sa && sb &&
               sa->PreciseCollision(a.frame, BoxOf(a.box), a.x, a.y, a.xscale, a.yscale, a.angle, sb, b.frame,
                                    BoxOf(b.box), b.x, b.y, b.xscale, b.yscale, b.angle);
    };
}
