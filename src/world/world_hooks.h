// What the world calls back in the subsystems above it (input, drawing, cameras, sprites, physics, the
// compiled game). The composition root fills the entries of the subsystems on hand; null entries do
// nothing, answer no, 0 or "none" (sprites: none exists).
#pragma once
#include <cstdint>

class CInstance;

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

    // ---- graphics and drawing ----

    // ---- other services ----
    // An instance is about to be freed (destroyed, or gone with its room or the game): the compiled
    // game lets go of the structures it made for it.
    void (*instanceFreed)(CInstance* inst) = nullptr;
};
extern WorldHooks g_WorldHooks;
