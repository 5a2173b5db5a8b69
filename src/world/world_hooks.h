// What the world calls back in the subsystems above it (input, drawing, cameras, sprites, physics, the
// compiled game). The composition root fills the entries of the subsystems on hand; null entries do
// nothing, answer no, 0 or "none" (sprites: none exists).
#pragma once
#include <cstdint>

class CInstance;

// What instance geometry reads of a collision sprite: its box (inclusive frame pixels), origin, frame
// count and collision kind.
struct SpriteCollisionInfo {
    int32_t left, top, right, bottom;
    int32_t xOrigin, yOrigin;
    int32_t frameCount;
    bool precise;
    bool rotatedRect;
};
// A sprite frame placed in the room for a per-pixel test: the instance's box and rounded position.
struct SpritePose {
    int32_t sprite, frame;
    int32_t box[4];  // left, top, right, bottom
    int32_t x, y;
    float xscale, yscale, angle;
};

struct WorldHooks {
    // ---- input and platform services ----
    bool (*keyHeld)(int key) = nullptr;  // virtual-key codes
    bool (*keyPressed)(int key) = nullptr;
    bool (*keyReleased)(int key) = nullptr;
    bool (*mouseHeld)(int button) = nullptr;  // 1 left, 2 right, 3 middle
    bool (*mousePressed)(int button) = nullptr;
    bool (*mouseReleased)(int button) = nullptr;
    bool (*mouseWheelUp)() = nullptr;
    bool (*mouseWheelDown)() = nullptr;
    void (*mouseRoomPosition)(int* x, int* y) = nullptr;  // device 0 in room coordinates
    void (*gestureFrame)() = nullptr;
    void (*clearInputState)() = nullptr;   // every key and mouse state (first room)

    // ---- graphics and drawing ----
    void (*drawRoom)() = nullptr;
    void (*sizeScreenToRoom)() = nullptr;
    // The view's corners in room space through its camera (newer mode): x0, y0 ... x3, y3 of the clip
    // corners (-1,1), (1,1), (1,-1), (-1,-1). False when no camera has that id.
    bool (*cameraViewCorners)(int32_t cameraId, float corners[8]) = nullptr;
    // Room views' cameras (newer mode): one made from a view record as the room is read, a clone of it for
    // each copy of the room, destroyed with the copy. Each gives the new camera's id, -1 when there is none.
    int32_t (*cameraFromView)(const struct RoomView& view) = nullptr;
    int32_t (*cameraClone)(int32_t cameraId) = nullptr;
    void (*cameraDestroy)(int32_t cameraId) = nullptr;

    // ---- sprites ----
    bool (*spriteExists)(int32_t sprite) = nullptr;
    int32_t (*spriteFrameCount)(int32_t sprite) = nullptr;
    bool (*spriteIsSkeleton)(int32_t sprite) = nullptr;
    int32_t (*skeletonFrameCount)(CInstance* inst) = nullptr;  // the current animation's frames
    void (*skeletonRelease)(CInstance* inst) = nullptr;
    // A background's size in pixels (stretched room backgrounds); false when there is no such background.
    bool (*backgroundSize)(int32_t background, int32_t* width, int32_t* height) = nullptr;
    // False when no sprite has that index.
    bool (*spriteCollisionInfo)(int32_t sprite, SpriteCollisionInfo* out) = nullptr;
    // The per-pixel tests of a placed frame (rectangles {left, top, right, bottom}, inclusive).
    bool (*spriteCollidePoint)(const SpritePose& pose, int32_t px, int32_t py) = nullptr;
    bool (*spriteCollideRectangle)(const SpritePose& pose, const int32_t rect[4]) = nullptr;
    bool (*spriteCollideEllipse)(const SpritePose& pose, const int32_t rect[4]) = nullptr;
    bool (*spriteCollideLine)(const SpritePose& pose, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
    bool (*spritePreciseCollision)(const SpritePose& a, const SpritePose& b) = nullptr;

    // ---- other services ----
    // A room's physics world: made with its scale, update speed and gravity, copied, destroyed.
    void* (*physicsWorldCreate)(float pixelsToMetres, int32_t updateSpeed, float gravityX, float gravityY) = nullptr;
    void* (*physicsWorldCopy)(const void* world) = nullptr;
    void (*physicsWorldDestroy)(void* world) = nullptr;
    void (*garbageCollectorStep)() = nullptr;
    void (*fullGarbageCollection)() = nullptr;
    // An instance is about to be freed (destroyed, or gone with its room or the game): the compiled
    // game lets go of the structures it made for it.
    void (*instanceFreed)(CInstance* inst) = nullptr;
};
extern WorldHooks g_WorldHooks;
