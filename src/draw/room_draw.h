// Room drawing: the picture of one frame. DrawRoom runs once per game step from the draw phase: the
// application surface, the pre-draw event on the window, each visible view (or the room once when views
// are off) with draw-begin, the room's contents and draw-end, then post-draw, the copy of the application
// surface into the window, the GUI pass and the cursor sprite.
//
// Draw may not include the world: the running room, its instances, views and layers are read through a
// RoomDrawScene that the composition root fills (tests install a fake). The application surface, cameras,
// particle systems and shaders belong to modules of their own and are reached through RoomDrawHooks; a
// null entry means that module is absent (no application surface: the room is drawn straight into the
// window; no camera manager: views are shown through the legacy view area).
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "runner/constants.h"  // EVENT_DRAW_* subtypes

class CInstance;

struct RoomDrawInfo {
    int32_t width = 0, height = 0;
    uint32_t colour = 0;       // background colour 0xBBGGRR
    bool showColour = false;   // clear each view to the background colour
    bool viewsEnabled = false;
    bool clearBeforeViews = false;
    bool clearDisplay = true;  // the pre-draw pass may clear the application surface
    bool hasLayers = false;
};

struct RoomDrawView {
    uint8_t visible = 0;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;
    int32_t cameraId = -1;
};

// What the drawing walks read of an instance.
struct RoomDrawInstanceState {
    bool destroyed = false, deactivated = false, visible = true;
    float depth = 0;
};

// A legacy tile (room tile list, or a tile of a legacy tile layer element). image is a background index in
// the room's list and a sprite index inside a layer element.
struct RoomDrawTile {
    float x = 0, y = 0;
    int32_t image = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    float depth = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFF;
    float alpha = 1;
    uint8_t visible = 1;
};

// A room's background slot (legacy rooms).
struct RoomDrawBackground {
    uint8_t visible = 0, foreground = 0;
    int32_t index = -1;
    float x = 0, y = 0;
    uint8_t htiled = 1, vtiled = 1;
    float xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
};

struct RoomDrawLayer {
    int32_t id = -1;
    int32_t depth = 0;
    float xoffset = 0, yoffset = 0;
    bool visible = true;
    int32_t beginScript = -1, endScript = -1;
    int32_t shader = -1;
};

enum RoomElementKind : int32_t {
    ELEMENT_BACKGROUND = 1,
    ELEMENT_INSTANCE = 2,
    ELEMENT_OLDTILELAYER = 3,
    ELEMENT_SPRITE = 4,
    ELEMENT_TILEMAP = 5,
    ELEMENT_PARTICLESYSTEM = 6,
    ELEMENT_TILE = 7,
};

struct RoomDrawTilemap {
    int32_t tileset = -1;  // a background index
    float x = 0, y = 0;
    int32_t width = 0, height = 0;  // in cells
    float frame = 0;                // animation frame
    const uint32_t* cells = nullptr;  // width x height, row by row
    uint32_t mask = 0xFFFFFFFF;
};

// One layer element as the walk sees it; only the fields of its kind are read.
struct RoomDrawElement {
    int32_t kind = 0;
    CInstance* instance = nullptr;  // instance elements (may be null)
    // background: visible, sprite, htiled, vtiled, xscale, yscale, stretch, colour, alpha, frame.
    // sprite: sprite, frame, xscale, yscale, angle, colour, alpha, x, y.
    // tile: visible, sprite, x, y, width, height, xscale, yscale, colour, alpha, left, top.
    bool visible = true;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    float x = 0, y = 0;
    float xscale = 1, yscale = 1, angle = 0;
    uint32_t colour = 0xFFFFFF;
    float alpha = 1;
    float frame = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    const RoomDrawTile* tiles = nullptr;  // legacy tile layer: every tile of its blocks
    int32_t tileCount = 0;
    RoomDrawTilemap tilemap;
    int32_t particleSystem = -1;
};

// Visits the elements of one layer in list order; Visit returns false to end the walk.
class RoomElementVisitor {
public:
    virtual bool Visit(const RoomDrawElement& element) = 0;

protected:
    ~RoomElementVisitor() = default;
};

// The running room as room drawing sees it.
class RoomDrawScene {
public:
    virtual ~RoomDrawScene() = default;
    // False when no room runs (nothing of the room is drawn then).
    virtual bool Info(RoomDrawInfo* out) = 0;
    virtual void GetView(int32_t index, RoomDrawView* out) = 0;
    virtual void SetViewPosition(int32_t index, float x, float y) = 0;
    // The position of the instance a legacy view follows: a value of 100000 or more is an instance id,
    // else the first live instance of that object. Brings its box up to date; false when none is found.
    virtual bool FollowTarget(int32_t object, float* x, float* y) = 0;
    // Instances in drawing order (largest depth first), into a vector the caller reuses.
    virtual void DrawList(std::vector<CInstance*>* out) = 0;
    virtual RoomDrawInstanceState InstanceState(CInstance* inst) = 0;
    // Whether the instance's object (or an ancestor) has the draw event subtype; runs it.
    virtual bool HasDrawEvent(CInstance* inst, int32_t subtype) = 0;
    virtual void PerformDrawEvent(CInstance* inst, int32_t subtype) = 0;
    // Whether any object type has the event (spares a walk of every layer when none has).
    virtual bool AnyObjectHasDrawEvent(int32_t subtype) = 0;
    // Legacy rooms: the tile list (sorted by depth, largest first) and the 8 background slots.
    virtual void SortTiles() = 0;
    virtual int32_t TileCount() = 0;
    virtual const RoomDrawTile* Tiles() = 0;
    virtual void GetBackground(int32_t index, RoomDrawBackground* out) = 0;
    // Rooms with layers: layers sorted by depth; drawing walks them from the largest depth down.
    virtual int32_t LayerCount() = 0;
    virtual void GetLayer(int32_t index, RoomDrawLayer* out) = 0;
    virtual void WalkLayer(int32_t index, RoomElementVisitor* visitor) = 0;
    virtual bool ForcedDepth(float* depth) = 0;  // layer_force_draw_depth in force
    virtual uint32_t TilemapGlobalMask() = 0;
    // Whether layer scripts can run (the layer-script instance exists, or script objects are on).
    virtual bool LayerScriptsRun() = 0;
    virtual void RunLayerScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype) = 0;
    // Things of the run the frame reads: cursor_sprite, steps run so far, the mouse in window pixels.
    virtual int32_t CursorSprite() = 0;
    virtual int64_t StepCount() = 0;
    virtual void MouseWindowPosition(int32_t* x, int32_t* y) = 0;
};

// The modules room drawing calls beside the scene; null entries: the module is absent.
struct RoomDrawHooks {
    // Surfaces (the application surface and view surfaces).
    int32_t (*surfaceCreate)(int32_t w, int32_t h) = nullptr;
    bool (*surfaceExists)(int32_t id) = nullptr;
    void (*surfaceFree)(int32_t id, bool force) = nullptr;
    void (*surfaceResize)(int32_t id, int32_t w, int32_t h) = nullptr;
    void (*surfaceSize)(int32_t id, int32_t* w, int32_t* h) = nullptr;
    bool (*surfaceSetTarget)(int32_t id) = nullptr;
    void (*surfaceResetTarget)() = nullptr;
    int32_t (*surfaceStackDepth)() = nullptr;  // surfaces still pushed on the render-target stack
    bool (*surfaceHasTexture)(int32_t id) = nullptr;
    void (*surfaceDrawStretched)(int32_t id, float x, float y, float w, float h) = nullptr;
    // Cameras (new-version mode).
    bool (*cameraUpdate)(int32_t id) = nullptr;  // false when no such camera
    bool (*cameraBegin)(int32_t id) = nullptr;   // make active, run its begin script, apply; false none
    void (*cameraEnd)() = nullptr;               // end script of the active camera; no camera active
    // Particles drawn with the room.
    void (*particlesDrawIfAutomatic)(int32_t system) = nullptr;
    bool (*particlesAnyAutomatic)() = nullptr;
    float (*particlesMaxDrawDepth)() = nullptr;            // -1e9 when none
    void (*particlesDrawAtDepth)(float depth) = nullptr;
    float (*particlesNextDrawDepthBelow)(float depth) = nullptr;  // -1e9 when none
    // Layer shaders; without a shader module they do nothing.
    void (*shaderSet)(int32_t shader) = nullptr;
    void (*shaderReset)() = nullptr;
};
extern RoomDrawHooks g_RoomDrawHooks;
extern RoomDrawScene* g_RoomDrawScene;

// The application surface's switches; its id, size and pending resize are the surface module's
// (g_AppSurface, gfx/surfaces.h).
struct ApplicationSurface {
    bool enabled = true;
    bool autoDraw = true;
    bool active = true;  // this frame
    int32_t savedWidth = -1, savedHeight = -1;
    bool creating = false;
};
extern ApplicationSurface g_ApplicationSurface;
extern int32_t view_current;
extern float g_PortScaleX, g_PortScaleY;

void DrawRoom();
void DrawTheRoom(const int32_t rect[4]);
void DrawRoom_PerformDrawEvent(const int32_t rect[4], int32_t type, int32_t subtype);
bool DrawRoom_PerformPreDraw(const int32_t rect[4], int32_t type, int32_t subtype, bool clear);
// application_surface_enable: switching an enabled surface off keeps its size for the next enable.
void ApplicationSurface_Enable(bool on);
// The application surface made (or kept, or freed when disabled) as the next frame would, so that it
// exists before a room's Create events run, headless too.
void DrawRoom_PrepareApplicationSurface();
// The visible room rectangle of every pass (the back end's and the tiled writers' copy).
void DrawRoom_SetVisibleRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The default draw of an instance: its Draw event when its object has one, else its sprite.
void DrawRoom_DrawInstance(CInstance* inst);
// Test reset: module state back to its start values.
void DrawRoom_Reset();
