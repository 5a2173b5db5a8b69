/*
 * Answers display and cursor requests through SDL, converting its mode struct to GpuDisplayMode.
 * Each public function first checks that SDL video is up and writes its outputs only on success,
 * so callers must test the result. No state is kept between calls.
 */
#include "platform/gpu/gpu_display.h"
#include <SDL.h>

namespace {
bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
// A field of 0 or less is a wildcard: {800, 600, 0, 0} accepts 800x600 at any depth and rate.
bool Matches(const SDL_DisplayMode& m, const GpuDisplayMode& w) {
    return (w.width <= 0 || m.w == w.width) && (w.height <= 0 || m.h == w.height) &&
           (w.bitsPerPixel <= 0 || int(SDL_BITSPERPIXEL(m.format)) == w.bitsPerPixel) &&
           (w.frequency <= 0 || m.refresh_rate == w.frequency);
}
GpuDisplayMode From(const SDL_DisplayMode& m) {
    return GpuDisplayMode{m.w, m.h, int32_t(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
}
}  // namespace

bool GpuDisplay_DesktopRect(int32_t* right, int32_t* bottom) {
    SDL_Rect r;
    if (!VideoUp() || SDL_GetDisplayBounds(0, &r) != 0) return false;
    *right = r.x + r.w;
    *bottom = r.y + r.h;
    return true;
}

bool GpuDisplay_CurrentMode(GpuDisplayMode* out) {
    SDL_DisplayMode m;
    if (!VideoUp() || SDL_GetCurrentDisplayMode(0, &m) != 0) return false;
    *out = From(m);
    return true;
}

bool GpuDisplay_FindMode(const GpuDisplayMode& want, GpuDisplayMode* found) {
    if (!VideoUp()) return false;
    // A negative count, SDL's error result, skips the loop and ends in false.
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        // SDL sorts modes from largest down, so wildcards settle on the highest fit.
        if (SDL_GetDisplayMode(0, i, &m) == 0 && Matches(m, want)) {
            if (found) *found = From(m);
            return true;
        }
    }
    return false;
}

bool GpuDisplay_SetWindowMode(void* window, const GpuDisplayMode& mode) {
    if (!VideoUp() || !window) return false;
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        // The first match decides: if SDL refuses it, later matches are not tried.
        if (SDL_GetDisplayMode(0, i, &m) == 0 && Matches(m, mode))
            return SDL_SetWindowDisplayMode(static_cast<SDL_Window*>(window), &m) == 0;
    }
    return false;
}

bool GpuDisplay_CursorPos(int32_t* x, int32_t* y) {
    if (!VideoUp()) return false;
    int cx = 0, cy = 0;
    SDL_GetGlobalMouseState(&cx, &cy);
    *x = cx;
    *y = cy;
    return true;
}

bool GpuDisplay_SetCursorPos(void* window, int32_t x, int32_t y) {
    if (!VideoUp() || !window) return false;
    // The window serves only this focus test; x and y are desktop coordinates.
    if (!(SDL_GetWindowFlags(static_cast<SDL_Window*>(window)) & SDL_WINDOW_INPUT_FOCUS)) return false;
    return SDL_WarpMouseGlobal(x, y) == 0;
}
