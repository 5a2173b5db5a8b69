#include "app/world_links.h"

#include "draw/background.h"
#include "draw/background_table.h"
#include "draw/sprite.h"
#include "draw/sprite_table.h"
#include "input/gestures.h"
#include "input/io_state.h"
#include "input/virtual_keys.h"
#include "runner/gen8_header.h"
#include "world/world_hooks.h"

namespace {
const CSprite* SpriteAt(int32_t index) { return Sprite_Exists(index) ? Sprite_Get(index) : nullptr; }
}  // namespace

void App_LinkWorld() {
    WorldHooks& h = g_WorldHooks;
    // Input: the step starts by merging (or replaying) the frame's input; gestures run first in the mouse
    // phase, only in new-version mode; the first room starts from clear state; room ends clear the
    // on-screen keys.
    h.inputFrameStart = IO_StartFrame;
    h.keyHeld = IO_KeyDown;
    h.keyPressed = IO_KeyPressed;
    h.keyReleased = IO_KeyReleased;
    h.mouseHeld = [](int button) { return IO_MouseButtonDown(button, 0); };
    h.mousePressed = [](int button) { return IO_MouseButtonPressed(button, 0); };
    h.mouseReleased = [](int button) { return IO_MouseButtonReleased(button, 0); };
    h.mouseWheelUp = [] { return IO_MouseWheelUp(0); };
    h.mouseWheelDown = [] { return IO_MouseWheelDown(0); };
    h.gestureFrame = [] {
        if (g_NewerMode) ProcessGestures();
    };
    h.clearInputState = IO_Clear;
    h.clearVirtualKeys = IO_ClearVirtualKeys;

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
    h.spriteSpeed = [](int32_t s) {
        const CSprite* sp = SpriteAt(s);
        return sp ? sp->playbackSpeed : 0.0f;
    };
    h.spriteSpeedType = [](int32_t s) {
        const CSprite* sp = SpriteAt(s);
        return sp ? sp->speedType : 1;
    };
    h.spriteIsSkeleton = [](int32_t s) {
        const CSprite* sp = SpriteAt(s);
        return sp && sp->kind == SPRITE_KIND_SKELETON;
    };
}
