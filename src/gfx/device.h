// The device of the back end, the window's swap chain and the present at the end of every frame: the
// screen texture is drawn into the back buffer with one textured strip, then the back buffer is shown.
// Also the recovery from a lost device.
#pragma once
#include <cstdint>

#include "platform/gpu/gpu_device.h"

struct CTexture;

struct DisplayState {
    GpuDevice* device = nullptr;  // the device the back end draws with (null until device start-up)
    void* window = nullptr;
    uint32_t startupFlags = 0;
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    int32_t targetWidth = 0, targetHeight = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t desktopWidth = 0, desktopHeight = 0;  // recorded when the swap chain is made
    // Window mode: what the window code asked for, what the system accepted, what the window shows.
    bool fullScreenWanted = false;
    bool fullScreenAchieved = false;
    bool fullScreenActive = false;
    int32_t savedWindowedWidth = -1, savedWindowedHeight = -1;  // to return to after full screen; -1 none
    int32_t requestedWidth = -1, requestedHeight = -1;          // client size asked for; -1 none
    int32_t lastWindowedWidth = 640, lastWindowedHeight = 480;
    bool keepPlacement = false;  // the window code placed the window itself: the next mode change keeps it there
    bool resizing = false;       // the back buffer is being resized; the window ignores size messages meanwhile
    bool verticalSync = true;
    float refreshRate = 60.0f;
    uint32_t sampleCounts = 0;
    int32_t antiAliasLevel = 0;
    bool textureInterpolation = false;
    bool keepAspect = false;
    bool deviceReady = false;
    int64_t previousPresent = -1;
    int64_t pacingWait = 0;
    bool sleepTimingMethod = false;
    int32_t swapInterval = 0;
    int64_t targetFps = 60;
    GpuDeviceKind kind = GpuDeviceKind::Null;
    GpuDevice* swapChainDevice = nullptr;  // the device whose back buffer has been made: a later call is a resize
    bool presentCopy = true;               // the present may copy instead of drawing
    // A copy over the whole screen texture not made yet (see GR_D3D_DeferScreenCopy); null when none.
    GpuTexture* deferredCopySrc = nullptr;
    GpuTexture* deferredCopyDst = nullptr;
    CTexture* deferredCopyFrom = nullptr;  // the textures holding them
    CTexture* deferredCopyTo = nullptr;
    int32_t resetCountdown = 0;  // see GR_Display_ResetCountdown
};
// The display's state is file-local to device.cpp: read it whole here, change it through the operations.
const DisplayState& GR_Display();
// Back to a fresh program's display (the device is not released: the caller has closed it).
void GR_Display_ResetState();
GpuDevice* GR_D3D_Device();
void GR_D3D_SetDevice(GpuDevice* device);
// The timing method as display_set_timing_method sets it.
void GR_Display_SetSleepTiming(bool on);
// What the window procedure reads of the mode: full screen reached, and a back-buffer resize under way.
bool GR_Display_FullScreenAchieved();
bool GR_Display_Resizing();
void GR_Display_SetResizing(bool on);
// The window's client size as the window reports it (before the device starts, the size it will have).
void GR_Display_SetClientSize(int32_t w, int32_t h);
// The size the device draws at (the back buffer's, set by the swap chain).
void GR_Display_SetTargetSize(int32_t w, int32_t h);
// The client size the user gave the window: the next reset brings the display to it where it stands.
void GR_Display_RequestUserSize(int32_t w, int32_t h);
// The multisample counts the device supports, one bit per count (1 << n), as device start-up finds them.
void GR_Display_SetSampleCounts(uint32_t counts);

// The display-reset countdown: window requests and the window's own size and activation messages start
// it (10 frames), the frame loop counts it down and resets the display when it reaches 1, and the present
// skips the frame that waits for that reset.
int32_t GR_Display_ResetCountdown();
void GR_Display_SetResetCountdown(int32_t count);

// A surface copied 1:1 over the whole screen texture need not be copied at all when nothing touches the
// screen texture before the present: the copy is recorded instead, and the present shows its source
// itself. Whatever draws, reads or changes either texture first makes the copy at that moment (every
// result stays as if it had been made at once); a clear of the whole screen texture makes it needless,
// and a clear of the whole source turns it into an exchange of the two textures' storage (the screen
// texture gets the source's pixels, the source the storage the clear is about to overwrite).
// The source stays unchanged while the copy waits, since any change to it makes the copy first.
void GR_D3D_DeferScreenCopy(CTexture* dst, CTexture* src);
void GR_D3D_MakeDeferredCopyNow();
void GR_D3D_ClearingDeferredSource();
bool GR_D3D_CopyDeferred();
// Before anything that draws or copies: the waiting copy is made first.
void GR_D3D_MakeDeferredCopy();
// Before t is read, written or released: the waiting copy is made first when t is its source or target.
void GR_D3D_MakeDeferredCopyFor(const GpuTexture* t);
// Before t is cleared whole: a waiting copy onto t is dropped (the clear covers it); one from t is made,
// or made an exchange, after which the texture to clear is the one its owner holds now.
void GR_D3D_ClearingTexture(const GpuTexture* t);

// The frame loop's pacing as the present uses it: the swap interval (0: the present does not wait) and
// the frames per second it aims at; the frame loop sets them each frame.
void GR_D3D_SetPresentPacing(int32_t swapInterval, int64_t targetFps);

// window: the SDL window for the OpenGL device, or null for the null device.
bool GR_D3D_InitDisplay(void* window, int32_t width, int32_t height, uint32_t flags);
int32_t GR_D3D_CreateDevice();
void GR_D3D_CreateSwapChain(void* window, int32_t width, int32_t height, uint32_t flags);
void GR_D3D_PresentFrame();
// Draws the screen texture into the back buffer, or copies it when that draw would be a plain copy.
void GR_D3D_BlitScreenTexture();
// Whether the present may copy instead of drawing (on unless a test compares the two ways).
void GR_D3D_SetPresentCopy(bool allowed);
void GR_D3D_Present();
// What a present result leads to (device loss rebuilds the device).
void GR_D3D_HandlePresentResult(int32_t result);
bool GR_D3D_WaitForVBlank();
void GR_D3D_RecreateDevice();
void GR_D3D_ForgetDevice();
void GR_D3D_Shutdown();
bool GR_D3D_Resize();
// Applies the wanted mode and size: window style and placement, back buffer, screen texture, view.
void GR_D3D_ApplyWindowMode();
// Brings the window to the requested client size (windowed only); the display follows at the reset.
void GR_Window_ApplyRequestedSize();
// Window requests: they only record what is wanted and start the frame loop's display-reset countdown.
bool GR_Window_GetFullscreen();
void GR_Window_SetFullscreen(bool on);
void GR_Window_SetSize(int32_t w, int32_t h);
int32_t GR_D3D_GetBackBufferWidth();
int32_t GR_D3D_GetBackBufferHeight();
void GR_Display_SetAntialias(int32_t level);
void GR_Display_SetVSync(bool on);
// The display built-ins: desktop size, the current mode, the cursor on the desktop and mode changes
// (which set the window's full-screen mode; true when the system accepts it).
int32_t GR_Display_GetWidth();
int32_t GR_Display_GetHeight();
int32_t GR_Display_GetColourDepth();  // -1 when the system cannot say
int32_t GR_Display_GetFrequency();    // -1 when the system cannot say
int32_t GR_Display_GetMouseX();
int32_t GR_Display_GetMouseY();
void GR_Display_SetMousePos(int32_t x, int32_t y);  // only while the game window is active
bool GR_Display_SetAll(int32_t w, int32_t h, int32_t frequency, int32_t bits);
bool GR_Display_SetSize(int32_t w, int32_t h);
bool GR_Display_SetColourDepth(int32_t bits);
bool GR_Display_SetFrequency(int32_t hz);
bool GR_Display_TestAll(int32_t w, int32_t h, int32_t frequency, int32_t bits);
bool GR_Shader_IsSupported();
