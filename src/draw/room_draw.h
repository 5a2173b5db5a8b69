// Room drawing: the picture of one frame. DrawRoom runs once per game step from the draw phase: the
// application surface, the pre-draw event on the window, each visible view (or the room once when views
// are off) with draw-begin, the room's contents and draw-end, then post-draw, the copy of the application
// surface into the window, the GUI pass and the cursor sprite.
//
// The running room, its instances, views, tiles and layers are read from the world itself; the
// application surface and the cameras are the graphics layer's, the particle systems drawing's own.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "runner/constants.h"  // EVENT_DRAW_* subtypes
#include "world/commands.h"     // FoundEvent

class CInstance;
class EventPass;
class CRoom;
struct CRoomLayer;

void DrawRoom();
void DrawTheRoom(const int32_t rect[4]);
void DrawRoom_PerformDrawEvent(const int32_t rect[4], int32_t type, int32_t subtype);
bool DrawRoom_PerformPreDraw(const int32_t rect[4], int32_t type, int32_t subtype, bool clear);
// The application surface made (or kept, or freed when disabled) as the next frame would, so that it
// exists before a room's Create events run, headless too.
void DrawRoom_PrepareApplicationSurface();
// The visible room rectangle of every pass (the back end's and the tiled writers' copy).
void DrawRoom_SetVisibleRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// A walk's draw event of the last object it met: the instances of one object share it, so a run of them
// finds it once; it is found again for another object, or once the code it ran rebuilt the object lists
// (a parent set, an object deleted, an event cleared). One per walk and draw event subtype.
// pass (null: none): the walk's performance of the normal draw event while no other code runs between its
// instances (within one layer: the layers' scripts run between layers).
struct DrawEventMemo {
    FoundEvent found;
    int32_t object = 0;
    uint32_t generation = 0;
    bool held = false;
    EventPass* pass = nullptr;
};
// The default draw of an instance: its Draw event when its object has one, else its sprite. memo (null:
// none) is the walk's, for the normal draw event.
void DrawRoom_DrawInstance(CInstance* inst, DrawEventMemo* memo = nullptr);
// The running room as the walks read it: whether it has layers; its instances in drawing order (largest
// depth first) and its layers in drawing order (largest depth first), into vectors the caller reuses; the
// legacy tiles the drawer reads (the first tileCount of its list).
bool DrawRoom_HasLayers(CRoom* room);
void DrawRoom_DrawList(const CRoom* room, std::vector<CInstance*>* out);
void DrawRoom_LayersInDrawOrder(CRoom* room, std::vector<CRoomLayer*>* out);
int32_t DrawRoom_TileCount(const CRoom* room);
// Neither destroyed, deactivated nor invisible.
bool DrawRoom_Drawable(const CInstance* inst);
// A layer's begin or end script, run by the layer-script instance (or the global object with script
// objects on) with the layer as the error context's object; nothing when script is -1.
void DrawRoom_RunLayerScript(int32_t layerId, int32_t script, int32_t type, int32_t subtype);
// Test reset: module state back to its start values.
void DrawRoom_Reset();
// The lists the layer draw reuses, given back.
void DrawRoom_ResetLayerLists();
