// The cameras of room views (newer mode): one made from a view record as the room is read, a clone of it
// for each copy of the room, destroyed with the copy, and the view's corners in room space.
#pragma once
#include <cstdint>

struct RoomView;

// A new camera showing the view's area; its id.
int32_t ViewCamera_FromView(const RoomView& view);
// A clone of the camera; its id, -1 when no camera has that id.
int32_t ViewCamera_Clone(int32_t cameraId);
void ViewCamera_Destroy(int32_t cameraId);
// The view's corners in room space through its camera: x0, y0 ... x3, y3 of the clip corners (-1,1),
// (1,1), (1,-1), (-1,-1). False when no camera has that id.
bool ViewCamera_Corners(int32_t cameraId, float corners[8]);
