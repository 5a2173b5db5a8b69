/*
 * Gives out room-view cameras as integer ids and passes each later request on to the GR_Camera
 * functions by id, so callers hold no camera pointer.
 */
#include "world/view_cameras.h"

#include "gfx/cameras.h"
#include "world/room.h"

int32_t ViewCamera_FromView(const RoomView& v) {
    return GR_Camera_CreateFromRoomView(CameraViewDesc{v.xview, v.yview, v.wview, v.hview, float(v.hspeed),
                                                       float(v.vspeed), float(v.hborder), float(v.vborder), v.object})
        ->id;
}

int32_t ViewCamera_Clone(int32_t cameraId) {
    CCamera* c = GR_Camera_Clone(cameraId);
    return c ? c->id : -1;
}

void ViewCamera_Destroy(int32_t cameraId) { GR_Camera_Destroy(cameraId); }

bool ViewCamera_Corners(int32_t cameraId, float corners[8]) {
    CCamera* c = GR_Camera_Find(cameraId);
    if (!c) return false;
    const float clip[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const SMatrix& m = c->invViewProj;
    for (int i = 0; i < 4; ++i) {
        const float cx = clip[i][0], cy = clip[i][1];
        // Row vector (cx, cy, 0, 1) times the inverse matrix: row 2 drops out because z is 0, and
        // row 3 adds the translation.
        const float w = cx * m.m[0][3] + cy * m.m[1][3] + m.m[3][3];
        // With w at zero the coordinates stay undivided.
        const float d = w != 0.0f ? w : 1.0f;
        corners[i * 2] = (cx * m.m[0][0] + cy * m.m[1][0] + m.m[3][0]) / d;
        corners[i * 2 + 1] = (cx * m.m[0][1] + cy * m.m[1][1] + m.m[3][1]) / d;
    }
    return true;
}
