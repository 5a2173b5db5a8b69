/*
 * Moves an instance along a path by keeping a fraction of the path's length on the instance.
 * Instance_StartPath sets that fraction, the motion settings and an origin; Instance_AdvancePath
 * then moves the fraction, applies the end action and places the instance. Positions are taken
 * relative to the path's first point, turned, scaled and added to the origin, so the origin must
 * always stand for fraction 0.
 */
#include "world/path_follow.h"

#include <cmath>

#include "world/geometry.h"
#include "world/instance.h"
#include "world/path.h"

namespace {
}

void Instance_StartPath(CInstance* inst, int32_t path, float speed, float scale, float orientation, bool relative,
                        int32_t endAction) {
    inst->path_index = path;
    if (path < 0) return;
    const CPath* p = Path_Get(path);
    if (!p || p->length <= 0) {
        inst->path_index = -1;
        return;
    }
    inst->path_speed = speed;
    // A negative speed runs the path backwards, so it starts at the far end.
    inst->path_position = speed >= 0 ? 0.0f : 1.0f;
    inst->path_positionprevious = inst->path_position;
    inst->path_scale = scale;
    if (scale < 0) {
        inst->path_index = -1;
        return;
    }
    inst->path_orientation = orientation;
    inst->path_endaction = endAction;
    float x, y, s;
    if (relative) {
        inst->pathStartX = inst->x;
        inst->pathStartY = inst->y;
    } else {
        p->GetPosition(inst->path_position, &x, &y, &s);
        inst->SetPosition(x, y);
        // The instance may start at the far end, but the origin is still the path's first point,
        // because the advance subtracts that point.
        p->GetPosition(0, &x, &y, &s);
        inst->pathStartX = x;
        inst->pathStartY = y;
    }
}

bool Instance_AdvancePath(CInstance* inst) {
    const CPath* p = Path_Get(inst->path_index);
    if (inst->path_index < 0 || !p || p->length <= 0) return false;
    float px, py, pointSpeed;
    p->GetPosition(inst->path_position, &px, &py, &pointSpeed);
    // Speed is in pixels and the position a fraction: speed 4 at 100 percent, scale 1 and length
    // 200 adds 0.02. Dividing by the scale keeps the pixel speed the same on an enlarged path.
    inst->path_position += inst->path_speed * (pointSpeed / (inst->path_scale * 100.0f)) / p->length;

    const float a = inst->path_orientation * kPiSingle / 180.0f, c = std::cos(a), s = std::sin(a);
    bool ended = false;
    float& pos = inst->path_position;
    if (pos >= 1.0f || pos <= 0.0f) {
        ended = inst->path_speed != 0.0f;
        switch (inst->path_endaction) {
        case 0:
            if (inst->path_speed < 0) {
                pos = 0;
                // Following stops here, but p is still held, so the code below places the instance
                // exactly on the end.
                inst->path_index = -1;
            } else if (inst->path_speed > 0) {
                pos = 1;
                inst->path_index = -1;
            }
            break;
        case 1:
            // The overshoot is kept: 1.03 becomes 0.03.
            pos = pos < 0 ? pos + 1.0f : pos - 1.0f;
            break;
        case 2: {
            float x0, y0, x1, y1, sp;
            p->GetPosition(0, &x0, &y0, &sp);
            p->GetPosition(1, &x1, &y1, &sp);
            const float dx = x1 - x0, dy = y1 - y0;
            // The turned and scaled step from the path's start to its end. Moving the origin by it
            // makes the next round begin where this one finished.
            const float tx = (c * dx + s * dy) * inst->path_scale, ty = (c * dy - s * dx) * inst->path_scale;
            if (pos < 0) {
                pos += 1.0f;
                inst->pathStartX -= tx;
                inst->pathStartY -= ty;
            } else {
                pos -= 1.0f;
                inst->pathStartX += tx;
                inst->pathStartY += ty;
            }
            break;
        }
        case 3:
            if (pos < 0) {
                pos = -pos;
                inst->path_speed = std::fabs(inst->path_speed);
            } else {
                // The overshoot is reflected, 1.03 becoming 0.97, and the speed's sign is set to
                // lead away from the end.
                pos = 2.0f - pos;
                inst->path_speed = -std::fabs(inst->path_speed);
            }
            break;
        default:
            pos = 1;
            inst->path_index = -1;
            break;
        }
    }
    float x0, y0, sp;
    p->GetPosition(pos, &px, &py, &sp);
    p->GetPosition(0, &x0, &y0, &sp);
    px -= x0;
    py -= y0;
    const float nx = (c * px + s * py) * inst->path_scale + inst->pathStartX;
    const float ny = (c * py - s * px) * inst->path_scale + inst->pathStartY;
    if (inst->hspeed != nx - inst->x) inst->SetHspeed(nx - inst->x);
    if (inst->vspeed != ny - inst->y) inst->SetVspeed(ny - inst->y);
    if (inst->speed != 0) inst->SetSpeed(0);
    inst->SetPosition(nx, ny);
    return ended;
}
