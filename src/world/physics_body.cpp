/*
 * Builds and removes an instance's physics body through the hooks in g_PhysicsBodyHooks. Creation
 * describes the object's shape and settings in a temporary fixture definition, binds it to the
 * instance and then deletes the definition. Missing hooks or an absent world make creation do
 * nothing.
 */
#include "world/physics_body.h"

#include <cmath>
#include <cstdio>

#include "core/error_report.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/world_hooks.h"

PhysicsBodyHooks g_PhysicsBodyHooks;

namespace {
enum : int32_t { SHAPE_CIRCLE = 0, SHAPE_BOX = 1, SHAPE_POLYGON = 2 };

// Checks the hooks that creation calls without further tests. destroyBody is not among them;
// destruction tests it separately.
bool HooksReady() {
    const PhysicsBodyHooks& h = g_PhysicsBodyHooks;
    return h.worldScale && h.fixtureCreate && h.fixtureSetPolygon && h.fixtureAddPoint && h.fixtureSetCircle &&
           h.fixtureSetSettings && h.bindFixture && h.fixtureDelete;
}

void ReportShape(const char* format, const CObjectType* object) {
    char text[512];
    std::snprintf(text, sizeof text, format, object->name ? object->name : "");
    Error_Report(text, false);
}
}  // namespace

void Instance_CreatePhysicsBody(CInstance* inst, CRoom* room) {
    const CObjectType* object = inst ? inst->object : nullptr;
    if (!object || !object->usesPhysics || !room || !room->physicsWorld || !HooksReady()) return;
    if (!g_WorldHooks.spriteExists || !g_WorldHooks.spriteExists(inst->sprite_index)) return;
    const PhysicsBodyHooks& h = g_PhysicsBodyHooks;
    void* world = room->physicsWorld;
    const float s = h.worldScale(world);
    const int32_t fixture = h.fixtureCreate();
    const float sx = inst->image_xscale, sy = inst->image_yscale;
    // A null point array counts as no points, so the loops and the circle test below never touch
    // it.
    const int32_t count = object->shapePoints ? object->shapePointCount : 0;
    float offsetX = 0, offsetY = 0;
    if (object->shape == SHAPE_BOX || object->shape == SHAPE_POLYGON) {
        h.fixtureSetPolygon(fixture);
        const bool reversed = sx * sy < 0;
        for (int32_t k = 0; k < count; ++k) {
            // With scales -1 and 1, three points are added in the order 2, 1, 0.
            const ObjectShapePoint& p = object->shapePoints[reversed ? count - 1 - k : k];
            h.fixtureAddPoint(fixture, p.x * s * sx, p.y * s * sy);
        }
    } else if (object->shape == SHAPE_CIRCLE) {
        float k = 1.0f;
        // Scales are compared with a tolerance so that float rounding does not count as a
        // difference.
        if (std::fabs(sx - sy) >= 0.0001f)
            ReportShape("Image scale for physics object using circle collision should not vary across axes: %s\n",
                        object);
        else
            k = sx;
        if (count < 2) {
            ReportShape("Corrupt shape data for %s\n", object);
        } else {
            h.fixtureSetCircle(fixture, object->shapePoints[1].x * s * k);
            // The offset is the negated centre, scaled by the image but not by s, so unlike the
            // radius it is passed on in pixels.
            offsetX = -object->shapePoints[0].x * k;
            offsetY = -object->shapePoints[0].y * k;
        }
    }
    PhysicsFixtureSettings settings;
    settings.linearDamping = object->linearDamping;
    settings.angularDamping = object->angularDamping;
    settings.sensor = object->sensor != 0;
    settings.collisionGroup = object->collisionGroup;
    settings.density = object->density;
    settings.restitution = object->restitution;
    settings.friction = object->friction;
    settings.awake = object->awake != 0;
    settings.kinematic = object->kinematic != 0;
    h.fixtureSetSettings(fixture, settings);
    // Binding needs the finished shape and settings, and the definition must still exist; it is
    // deleted only afterwards.
    h.bindFixture(world, fixture, inst, offsetX, offsetY);
    h.fixtureDelete(fixture);
}

void Instance_DestroyPhysicsBody(CInstance* inst) {
    CRoom* room = Room_Running();
    if (inst && inst->physicsObject && room && room->physicsWorld && g_PhysicsBodyHooks.destroyBody)
        g_PhysicsBodyHooks.destroyBody(room->physicsWorld, inst);
    // Cleared even when no world or hook was there to destroy the body, so the instance keeps no
    // stale pointer.
    if (inst) inst->physicsObject = nullptr;
}
