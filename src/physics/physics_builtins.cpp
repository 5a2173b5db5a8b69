/*
 * Gives game code its physics calls: worlds, fixture definitions, forces on bodies, and joints. A
 * call typically reads its arguments in order through a BuiltinArgs reader, looks up the world,
 * definition, body or joint it needs, and either reports what is missing or hands the converted
 * values on. Positions and lengths are generally multiplied by the world's scale here, while
 * forces, torques and ratios pass through unchanged. Because that scale lives in the world, a
 * room's world has to be created before sized shapes are set, points are added or fixtures are
 * bound. Calls that return an id or a flag usually store their failure value first, so that an
 * early return leaves it in place.
 */
#include "physics/physics_builtins.h"

#include <cstdio>

#include "core/error_report.h"
#include "core/run_state.h"
#include "core/vm_exec.h"
#include "physics/physics_fixture.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "runner/gen8_header.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* kNoRoom = "No room is available to create a physics world for";
constexpr const char* kNoJoint = "A joint does not exist";

void Report(const char* text) { Error_Report(text, false); }
void SetReal(RValue& result, double v) { RValue_SetReal(&result, v); }

CPhysicsObject* BodyOf(const CInstance* inst) { return PhysicsObject_Of(inst); }

// The running room's world, reporting kNoWorld when there is none.
CPhysicsWorld* WorldOrReport(const char* message = kNoWorld) {
    CPhysicsWorld* w = PhysicsWorld_Running();
    if (!w) Report(message);
    return w;
}

// The fixture definition named by the first argument, reporting when there is none.
CPhysicsFixture* FixtureArg(BuiltinArgs& a) {
    // The reader is taken by reference, so the caller's next read continues with the second
    // argument. A null return has already been reported, and callers just leave.
    CPhysicsFixture* f = PhysicsFixture_Find(a.Int());
    if (!f) Report(kNoFixture);
    return f;
}

// The world a room has, or a report of which one is missing (the room's first).
CPhysicsWorld* RoomWorldOrReport() {
    // Used by the calls that configure the world. Null comes back in both failing cases, each with
    // its own single report, so callers need no message of their own.
    CRoom* room = Room_Running();
    if (!room) {
        Report(kNoRoom);
        return nullptr;
    }
    if (!room->physicsWorld) Report(kNoWorld);
    return room->physicsWorld;
}

// Binds one definition to the instances the target names and returns the result of the last
// binding made. The answer is -1 when the definition or the world is missing, or when no live
// instance was found.
int32_t Bind(CInstance* self, RValue* args, int argc, bool withOffset) {
    BuiltinArgs a{args, argc};
    CPhysicsFixture* def = PhysicsFixture_Find(a.Int());
    const int32_t target = a.Int();
    // The offsets are read only for the extended form, as its third and fourth arguments, and are
    // passed on without being multiplied by the scale here.
    const float ox = withOffset ? a.Float() : 0.0f;
    const float oy = withOffset ? a.Float() : 0.0f;
    if (!def) {
        Report(kNoFixture);
        return -1;
    }
    CPhysicsWorld* w = WorldOrReport(kNoBindWorld);
    if (!w) return -1;
    int32_t result = -1;
    InstanceIterator it(target, self, self);
    while (CInstance* inst = it.Get()) {
        // Stepping on before the work means the walk has already left inst when it is bound, and
        // it lets the check below use continue without looping forever on the same instance.
        it.Next();
        if (!inst->Live()) continue;
        // Each binding overwrites the result, so with three live targets the caller receives only
        // the third one's value.
        result = w->BindFixture(def, inst, ox, oy);
    }
    return result;
}

// Applies one of the body's force operations after the checks they share.
template <typename Op>
void WithBodyAndWorld(CInstance* self, Op op) {
    // The body is checked before the world, so when both are missing only kNoBody is reported. The
    // operation runs at most once and receives the scale, which lets each caller decide which of
    // its values are lengths.
    CPhysicsObject* obj = BodyOf(self);
    if (!obj) {
        Report(kNoBody);
        return;
    }
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    op(obj, w->scale);
}

// inst1 or inst2 of a joint-making built-in: -1 self, -2 other, an id from 100000, else the first
// instance of the object (its descendants included).
CInstance* JointInstance(int32_t n, CInstance* self, CInstance* other) {
    // For example, -1 gives the caller, 100005 is looked up as an instance id, and 7 takes the
    // first entry in the list of object 7. An unknown object or an empty list gives null, which
    // JointBodies turns into a report.
    if (n == -1) return self;
    if (n == -2) return other;
    if (n >= 100000) return Instance_Find(n);
    CObjectType* type = Object_Get(n);
    return type && type->allInstances.first ? type->allInstances.first->item : nullptr;
}

// The checks every joint-making built-in makes; the two physics objects when they pass.
bool JointBodies(RValue* args, int argc, CInstance* self, CInstance* other, const char* name, CPhysicsObject** a,
                 CPhysicsObject** b) {
    // This reader covers just the two instance arguments and is dropped on return. The joint
    // built-ins therefore start a second reader at index 2 for the rest. Callers may use the two
    // output pointers only after true, since a failure can leave them unset or null.
    BuiltinArgs r{args, argc};
    const int32_t n1 = r.Int(), n2 = r.Int();
    char text[256];
    CInstance* i1 = JointInstance(n1, self, other);
    if (!i1) {
        std::snprintf(text, sizeof text, "Unable to find instance: %d", n1);
        Report(text);
        return false;
    }
    CInstance* i2 = JointInstance(n2, self, other);
    if (!i2) {
        std::snprintf(text, sizeof text, "Unable to find instance: %d", n2);
        Report(text);
        return false;
    }
    *a = BodyOf(i1);
    *b = BodyOf(i2);
    if (!*a || !*b) {
        // A missing body can simply follow from a room without a world, so that case is reported
        // as the missing world. The message naming the built-in is kept for instances that lack a
        // body while a world is running.
        if (PhysicsWorld_Running()) {
            std::snprintf(text, sizeof text, "%s: An instance does not have an associated physics representation", name);
            Report(text);
        } else {
            Report(kNoWorld);
        }
        return false;
    }
    return true;
}

// Reads two arguments as a point and scales both: with a scale of 0.1, (320, 200) becomes (32,
// 20). The reads are separate statements because C++ does not fix the order in which constructor
// arguments in parentheses are evaluated, and x and y could otherwise change places.
b2Vec2 Metres(BuiltinArgs& a, float s) {
    const float x = a.Float();
    const float y = a.Float();
    return b2Vec2(x * s, y * s);
}

// Reads one argument and reports an unknown id itself. Callers still read their remaining
// arguments and then test the pointer before using it.
CPhysicsJoint* JointArg(BuiltinArgs& a) {
    CPhysicsJoint* j = PhysicsJoint_Find(a.Int());
    if (!j) Report(kNoJoint);
    return j;
}
}  // namespace

// In newer mode a positive game speed wins over the room's: 60 gives 60 whatever the room says.
// With a game speed of 0 and a room speed of 30 the result is 30.
int32_t Physics_StepsPerSecondOf(const CRoom* room) {
    // A game speed not set yet (0) steps against the room's speed.
    if (Runner_NewerMode() && int32_t(Run_GameSpeed()) > 0) return int32_t(Run_GameSpeed());
    // Without a room there is no speed to fall back on, so the result is 0.
    return room ? room->speed : 0;
}

int32_t Physics_StepsPerSecond() { return Physics_StepsPerSecondOf(Room_Running()); }

// ---------------------------------------------------------------- the world

QD_BUILTIN(F_PhysicsWorldCreate) {
    BuiltinArgs a{args, argc};
    const float scale = a.Float();
    CRoom* room = Room_Running();
    if (!room) {
        Report(kNoRoom);
        return;
    }
    const int32_t speed = Physics_StepsPerSecond();
    // A second call in the same room keeps the existing world and changes only its scale and
    // speed, so pointers to it stay valid. Shape sizes handed to fixture definitions earlier were
    // multiplied by the scale of that time and are not converted again here.
    if (auto* w = room->physicsWorld) {
        w->scale = scale;
        w->updateSpeed = speed;
    } else {
        room->physicsWorld = new CPhysicsWorld(scale, speed);
    }
}

QD_BUILTIN(F_PhysicsWorldGravity) {
    BuiltinArgs a{args, argc};
    // Gravity is passed on as given; unlike positions, it is not multiplied by the scale here.
    const float x = a.Float(), y = a.Float();
    if (CPhysicsWorld* w = RoomWorldOrReport()) w->SetGravity(x, y);
}

QD_BUILTIN(F_PhysicsWorldUpdateSpeed) {
    // Replaces the speed that F_PhysicsWorldCreate took from the game or room. Calling that
    // built-in again in the same room overwrites this value.
    const int32_t v = BuiltinArgs{args, argc}.Int();
    if (CPhysicsWorld* w = RoomWorldOrReport()) w->updateSpeed = v;
}

QD_BUILTIN(F_PhysicsWorldUpdateIterations) {
    const int32_t v = BuiltinArgs{args, argc}.Int();
    if (CPhysicsWorld* w = RoomWorldOrReport()) w->iterations = v;
}

QD_BUILTIN(F_PhysicsPauseEnable) {
    const bool on = BuiltinArgs{args, argc}.Bool();
    if (CPhysicsWorld* w = WorldOrReport("physics_pause_enable() The current room does not have a physics world representation"))
        w->paused = on;
}

// ---------------------------------------------------------------- fixture definitions

QD_BUILTIN(F_PhysicsFixtureCreate) { SetReal(result, PhysicsFixture_Create()->id); }

QD_BUILTIN(F_PhysicsFixtureSetKinematic) {
    BuiltinArgs a{args, argc};
    // This only switches the flag on; none of the built-ins here switches it off.
    if (CPhysicsFixture* f = FixtureArg(a)) f->kinematic = 1;
}

// The setters that store one value of the definition.
#define QD_FIXTURE_SETTER(Name, Read, Store)         \
    QD_BUILTIN(Name) {                               \
        BuiltinArgs a{args, argc};                   \
        CPhysicsFixture* f = FixtureArg(a);          \
        if (!f) return;                              \
        const auto v = a.Read();                     \
        Store;                                       \
    }
// Read names the BuiltinArgs method that fetches the second argument and so fixes the type of v;
// Store is the assignment to run. An unknown definition leaves before the value is read. The
// collision group keeps the low 16 bits as a signed number, so -1 stays -1 and 70000 becomes 4464.
QD_FIXTURE_SETTER(F_PhysicsFixtureSetAwake, Bool, f->awake = v ? 1 : 0)
QD_FIXTURE_SETTER(F_PhysicsFixtureSetDensity, Float, f->def.density = v)
QD_FIXTURE_SETTER(F_PhysicsFixtureSetRestitution, Float, f->def.restitution = v)
QD_FIXTURE_SETTER(F_PhysicsFixtureSetFriction, Float, f->def.friction = v)
QD_FIXTURE_SETTER(F_PhysicsFixtureSetCollisionGroup, Int, f->def.filter.groupIndex = int16_t(uint16_t(uint32_t(v))))
QD_FIXTURE_SETTER(F_PhysicsFixtureSetSensor, Bool, f->def.isSensor = v)
QD_FIXTURE_SETTER(F_PhysicsFixtureSetLinearDamping, Float, f->linearDamping = v)
QD_FIXTURE_SETTER(F_PhysicsFixtureSetAngularDamping, Float, f->angularDamping = v)
#undef QD_FIXTURE_SETTER

QD_BUILTIN(F_PhysicsFixtureSetCircleShape) {
    BuiltinArgs a{args, argc};
    CPhysicsFixture* f = FixtureArg(a);
    if (!f) return;
    const float r = a.Float();
    // The radius is converted now and not at binding: 16 with a scale of 0.1 is stored as 1.6.
    // This is why setting a size needs a running world, although the definition itself is found
    // without one.
    if (CPhysicsWorld* w = WorldOrReport()) f->SetCircleShape(r * w->scale);
}

QD_BUILTIN(F_PhysicsFixtureSetBoxShape) {
    BuiltinArgs a{args, argc};
    CPhysicsFixture* f = FixtureArg(a);
    if (!f) return;
    // Both sizes are read before the world is checked. Declarators separated by commas are
    // initialised from left to right, so the reads follow the argument order; the other grouped
    // reads here rely on the same rule.
    const float hw = a.Float(), hh = a.Float();
    if (CPhysicsWorld* w = WorldOrReport()) f->SetBoxShape(hw * w->scale, hh * w->scale);
}

QD_BUILTIN(F_PhysicsFixtureSetEdgeShape) {
    BuiltinArgs a{args, argc};
    CPhysicsFixture* f = FixtureArg(a);
    if (!f) return;
    const float x1 = a.Float(), y1 = a.Float(), x2 = a.Float(), y2 = a.Float();
    if (CPhysicsWorld* w = WorldOrReport()) {
        // All four numbers are coordinates of end points, so each one is scaled.
        const float s = w->scale;
        f->SetEdgeShape(x1 * s, y1 * s, x2 * s, y2 * s);
    }
}

QD_BUILTIN(F_PhysicsFixtureSetPolygonShape) {
    BuiltinArgs a{args, argc};
    // No world is needed because no coordinates are given yet; they arrive one at a time through
    // F_PhysicsFixtureAddPoint.
    if (CPhysicsFixture* f = FixtureArg(a)) f->SetPolygonShape();
}

QD_BUILTIN(F_PhysicsFixtureSetChainShape) {
    BuiltinArgs a{args, argc};
    CPhysicsFixture* f = FixtureArg(a);
    if (!f) return;
    // The flag is the only argument after the id. As with the polygon shape, nothing here has to
    // be scaled, so the call works without a world.
    const bool loop = a.Bool();
    f->SetChainShape(loop);
}

QD_BUILTIN(F_PhysicsFixtureAddPoint) {
    BuiltinArgs a{args, argc};
    CPhysicsFixture* f = FixtureArg(a);
    if (!f) return;
    const float x = a.Float(), y = a.Float();
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    // AddPoint answers only yes or no, so a single message names the rules together, whichever of
    // them the point broke. Points are scaled before that test.
    if (!f->AddPoint(x * w->scale, y * w->scale))
        Report("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
}

// The plain form binds with offsets of zero; the extended form below reads them from the
// arguments. Both return what Bind returns, including -1 on failure.
QD_BUILTIN(F_PhysicsFixtureBind) { SetReal(result, Bind(self, args, argc, false)); }
QD_BUILTIN(F_PhysicsFixtureBindExt) { SetReal(result, Bind(self, args, argc, true)); }

// The id goes straight to the delete function without FixtureArg, so no report about an unknown id
// is made here.
QD_BUILTIN(F_PhysicsFixtureDelete) { PhysicsFixture_Delete(BuiltinArgs{args, argc}.Int()); }

// ---------------------------------------------------------------- bodies

QD_BUILTIN(F_PhysicsApplyForce) {
    BuiltinArgs a{args, argc};
    // Only the point of application is a position and gets scaled. With a scale of 0.1, a force of
    // (0, 20) at (100, 50) is applied at (10, 5) and is still (0, 20).
    const float x = a.Float(), y = a.Float(), fx = a.Float(), fy = a.Float();
    WithBodyAndWorld(self, [&](CPhysicsObject* o, float s) { o->ApplyForce(x * s, y * s, fx, fy); });
}
QD_BUILTIN(F_PhysicsApplyImpulse) {
    BuiltinArgs a{args, argc};
    // The same split as for forces: the point is scaled, the impulse is not.
    const float x = a.Float(), y = a.Float(), ix = a.Float(), iy = a.Float();
    WithBodyAndWorld(self, [&](CPhysicsObject* o, float s) { o->ApplyImpulse(x * s, y * s, ix, iy); });
}
QD_BUILTIN(F_PhysicsApplyLocalForce) {
    BuiltinArgs a{args, argc};
    // The local point is a length too, so it is scaled like a room position; turning it into the
    // body's frame is left to ApplyLocalForce.
    const float x = a.Float(), y = a.Float(), fx = a.Float(), fy = a.Float();
    WithBodyAndWorld(self, [&](CPhysicsObject* o, float s) { o->ApplyLocalForce(x * s, y * s, fx, fy); });
}
QD_BUILTIN(F_PhysicsApplyLocalImpulse) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), ix = a.Float(), iy = a.Float();
    WithBodyAndWorld(self, [&](CPhysicsObject* o, float s) { o->ApplyLocalImpulse(x * s, y * s, ix, iy); });
}
QD_BUILTIN(F_PhysicsApplyAngularImpulse) {
    // There is no position to convert and the scale is ignored, but going through the shared
    // helper means a missing world is still reported and stops the call.
    const float v = BuiltinArgs{args, argc}.Float();
    WithBodyAndWorld(self, [&](CPhysicsObject* o, float) { o->ApplyAngularImpulse(v); });
}
QD_BUILTIN(F_PhysicsApplyTorque) {
    const float v = BuiltinArgs{args, argc}.Float();
    // Unlike the angular impulse, this checks only for a body and never asks for the world.
    if (CPhysicsObject* o = BodyOf(self)) o->ApplyTorque(v);
    else Report(kNoBody);
}
QD_BUILTIN(F_PhysicsMassProperties) {
    BuiltinArgs a{args, argc};
    // The centre of mass is a position and is scaled; mass and inertia are handed over in the
    // units the caller gave.
    const float m = a.Float(), cx = a.Float(), cy = a.Float(), inertia = a.Float();
    WithBodyAndWorld(self, [&](CPhysicsObject* o, float s) { o->SetMassProperties(m, cx * s, cy * s, inertia); });
}

// The fixture material readers: -1 without a body.
#define QD_FIXTURE_GETTER(Name, Getter)                          \
    QD_BUILTIN(Name) {                                           \
        const int32_t id = BuiltinArgs{args, argc}.Int();        \
        CPhysicsObject* o = BodyOf(self);                        \
        if (!o) {                                                \
            Report(kNoBody);                                     \
            SetReal(result, -1);                                 \
            return;                                              \
        }                                                        \
        SetReal(result, o->Getter(id));                          \
    }
// The id is looked up on the calling instance's own body and not among the definitions that
// FixtureArg searches. The -1 is stored after the report, so a script that carries on still gets a
// number.
QD_FIXTURE_GETTER(F_PhysicsGetDensity, GetFixtureDensity)
QD_FIXTURE_GETTER(F_PhysicsGetFriction, GetFixtureFriction)
QD_FIXTURE_GETTER(F_PhysicsGetRestitution, GetFixtureRestitution)
#undef QD_FIXTURE_GETTER

#define QD_FIXTURE_MATERIAL_SETTER(Name, Setter)                 \
    QD_BUILTIN(Name) {                                           \
        BuiltinArgs a{args, argc};                               \
        const int32_t id = a.Int();                              \
        const float v = a.Float();                               \
        SetReal(result, 0);                                      \
        if (CPhysicsObject* o = BodyOf(self)) o->Setter(id, v);  \
        else Report(kNoBody);                                    \
    }
QD_FIXTURE_MATERIAL_SETTER(F_PhysicsSetDensity, SetFixtureDensity)
QD_FIXTURE_MATERIAL_SETTER(F_PhysicsSetFriction, SetFixtureFriction)
QD_FIXTURE_MATERIAL_SETTER(F_PhysicsSetRestitution, SetFixtureRestitution)
#undef QD_FIXTURE_MATERIAL_SETTER

QD_BUILTIN(F_PhysicsRemoveFixture) {
    BuiltinArgs a{args, argc};
    const int32_t target = a.Int(), id = a.Int();
    // -1 remains when there is no world or when no live target has a body. Otherwise the result is
    // 1 or 0 from the last body visited, so an earlier success can be overwritten by a later 0.
    SetReal(result, -1);
    if (!WorldOrReport(kNoBindWorld)) return;
    InstanceIterator it(target, self, other);
    while (CInstance* inst = it.Get()) {
        it.Next();
        if (!inst->Live()) continue;
        if (CPhysicsObject* o = BodyOf(inst)) SetReal(result, o->RemoveFixture(id) ? 1 : 0);
    }
}

QD_BUILTIN(F_PhysicsTestOverlap) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), angle = a.Float();
    const int32_t object = a.Int();
    // The answer starts as no overlap, which is also what a missing body or world gives.
    SetReal(result, 0);
    if (!BodyOf(self)) {
        Report(kNoBody);
        return;
    }
    // -1 is replaced by the caller's own instance id before the walk, so the iterator receives a
    // plain id for that case.
    const int32_t target = object == -1 ? self->id : object;
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    InstanceIterator it(target, self, other);
    while (CInstance* inst = it.Get()) {
        it.Next();
        if (!inst->Live()) continue;
        // The position is scaled and the angle turned from degrees to radians, so 90 becomes about
        // 1.5708. The first hit settles the answer and ends the walk.
        if (w->TestOverlap(self, inst, x * w->scale, y * w->scale, angle * kPhysicsPi / 180.0f)) {
            SetReal(result, 1);
            return;
        }
    }
}

// ---------------------------------------------------------------- joints

QD_BUILTIN(F_PhysicsJointDistanceCreate) {
    // The failure value is stored first, so each early return below leaves -1; only a completed
    // creation replaces it. The other joint-making calls follow the same pattern.
    SetReal(result, -1);
    CPhysicsObject *a, *b;
    if (!JointBodies(args, argc, self, other, "physics_joint_distance_create", &a, &b)) return;
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    // Reading resumes at index 2, the third argument, because JointBodies has used the two
    // instances.
    BuiltinArgs r{args, argc, 2};
    const b2Vec2 p1 = Metres(r, w->scale), p2 = Metres(r, w->scale);
    const bool collide = r.Bool();
    SetReal(result, PhysicsJoint_CreateDistance(a, b, p1, p2, collide));
}

QD_BUILTIN(F_PhysicsJointRopeCreate) {
    SetReal(result, -1);
    CPhysicsObject *a, *b;
    if (!JointBodies(args, argc, self, other, "physics_rope_distance_create", &a, &b)) return;
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    BuiltinArgs r{args, argc, 2};
    const b2Vec2 p1 = Metres(r, w->scale), p2 = Metres(r, w->scale);
    // The maximum length is a distance like the anchors and must share their scale: 200 with a
    // scale of 0.1 becomes 20.
    const float length = r.Float() * w->scale;
    const bool collide = r.Bool();
    SetReal(result, PhysicsJoint_CreateRope(a, b, p1, p2, length, collide));
}

QD_BUILTIN(F_PhysicsJointRevoluteCreate) {
    SetReal(result, -1);
    CPhysicsObject *a, *b;
    if (!JointBodies(args, argc, self, other, "physics_joint_revolute_create", &a, &b)) return;
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    BuiltinArgs r{args, argc, 2};
    const b2Vec2 p = Metres(r, w->scale);
    // The limits of this joint are angles, so they go from degrees to radians and the scale plays
    // no part: -45 becomes about -0.785. Torque and speed below are passed on as given.
    const float lower = r.Float() * kPhysicsPi / 180.0f, upper = r.Float() * kPhysicsPi / 180.0f;
    const bool limit = r.Bool();
    const float torque = r.Float(), speed = r.Float();
    const bool motor = r.Bool(), collide = r.Bool();
    SetReal(result, PhysicsJoint_CreateRevolute(a, b, p, lower, upper, limit, torque, speed, motor, collide));
}

QD_BUILTIN(F_PhysicsJointPrismaticCreate) {
    SetReal(result, -1);
    CPhysicsObject *a, *b;
    if (!JointBodies(args, argc, self, other, "physics_joint_prismatic_create", &a, &b)) return;
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    BuiltinArgs r{args, argc, 2};
    const b2Vec2 p = Metres(r, w->scale);
    // The axis is a direction, so it is not scaled, whereas the limits after it are distances
    // along that axis and are.
    const float ax = r.Float(), ay = r.Float();
    const float lower = r.Float() * w->scale, upper = r.Float() * w->scale;
    const bool limit = r.Bool();
    const float force = r.Float(), speed = r.Float();
    const bool motor = r.Bool(), collide = r.Bool();
    SetReal(result, PhysicsJoint_CreatePrismatic(a, b, p, b2Vec2(ax, ay), lower, upper, limit, force, speed, motor,
                                                 collide));
}

QD_BUILTIN(F_PhysicsJointPulleyCreate) {
    SetReal(result, -1);
    CPhysicsObject *a, *b;
    if (!JointBodies(args, argc, self, other, "physics_joint_pulley_create", &a, &b)) return;
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    BuiltinArgs r{args, argc, 2};
    const b2Vec2 g1 = Metres(r, w->scale), g2 = Metres(r, w->scale);
    // The local anchors are taken as metres as they are.
    const b2Vec2 l1 = Metres(r, 1.0f), l2 = Metres(r, 1.0f);
    // The ratio has no unit and is passed on unchanged.
    const float ratio = r.Float();
    const bool collide = r.Bool();
    SetReal(result, PhysicsJoint_CreatePulley(a, b, g1, g2, l1, l2, ratio, collide));
}

QD_BUILTIN(F_PhysicsJointWheelCreate) {
    SetReal(result, -1);
    CPhysicsObject *a, *b;
    if (!JointBodies(args, argc, self, other, "physics_joint_wheel_create", &a, &b)) return;
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    BuiltinArgs r{args, argc, 2};
    const b2Vec2 p = Metres(r, w->scale);
    const float ax = r.Float(), ay = r.Float();
    // Here the motor flag comes before torque and speed, while the revolute and prismatic calls
    // read it after them. Arguments are matched purely by position, so these reads must not be
    // rearranged to look alike.
    const bool motor = r.Bool();
    const float torque = r.Float(), speed = r.Float(), freq = r.Float(), damping = r.Float();
    const bool collide = r.Bool();
    SetReal(result,
            PhysicsJoint_CreateWheel(a, b, p, b2Vec2(ax, ay), motor, torque, speed, freq, damping, collide));
}

QD_BUILTIN(F_PhysicsJointGearCreate) {
    SetReal(result, -1);
    CPhysicsObject *a, *b;
    if (!JointBodies(args, argc, self, other, "physics_joint_gear_create", &a, &b)) return;
    BuiltinArgs r{args, argc, 2};
    // The gear links two existing joints, so their ids follow the two instances and both joints
    // have to be created first. Either one missing gives a single report and leaves -1.
    CPhysicsJoint* j1 = PhysicsJoint_Find(r.Int());
    CPhysicsJoint* j2 = PhysicsJoint_Find(r.Int());
    const float ratio = r.Float();
    if (!j1 || !j2) {
        Report(kNoJoint);
        return;
    }
    // Nothing here needs scaling; the world is only required to exist.
    if (!WorldOrReport()) return;
    SetReal(result, PhysicsJoint_CreateGear(a, b, j1, j2, ratio));
}

QD_BUILTIN(F_PhysicsJointWeldCreate) {
    SetReal(result, -1);
    CPhysicsObject *a, *b;
    if (!JointBodies(args, argc, self, other, "physics_joint_weld_create", &a, &b)) return;
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    BuiltinArgs r{args, argc, 2};
    const b2Vec2 p = Metres(r, w->scale);
    // Degrees turned as instance angles are (the library takes radians).
    const float reference = r.Float() * -kPhysicsPi / 180.0f;
    const float freq = r.Float(), damping = r.Float();
    const bool collide = r.Bool();
    // A reference angle of 90 arrives here as about -1.5708, while the frequency and damping
    // arrive as the caller gave them.
    SetReal(result, PhysicsJoint_CreateWeld(a, b, p, reference, freq, damping, collide));
}

QD_BUILTIN(F_PhysicsJointFrictionCreate) {
    SetReal(result, -1);
    CPhysicsObject *a, *b;
    if (!JointBodies(args, argc, self, other, "physics_joint_friction_create", &a, &b)) return;
    CPhysicsWorld* w = WorldOrReport();
    if (!w) return;
    BuiltinArgs r{args, argc, 2};
    const b2Vec2 p = Metres(r, w->scale);
    // Both limits are passed on unscaled; only the anchor is a position.
    const float force = r.Float(), torque = r.Float();
    const bool collide = r.Bool();
    SetReal(result, PhysicsJoint_CreateFriction(a, b, p, force, torque, collide));
}

QD_BUILTIN(F_PhysicsJointEnableMotor) {
    BuiltinArgs a{args, argc};
    CPhysicsJoint* j = JointArg(a);
    const bool on = a.Bool();
    // An unknown joint was already reported by JointArg, so nothing more happens.
    if (j) j->EnableMotor(on);
}

QD_BUILTIN(F_PhysicsJointGetValue) {
    BuiltinArgs a{args, argc};
    CPhysicsJoint* j = JointArg(a);
    const int32_t code = a.Int();
    // An unknown joint gives 0 after its report, a number that a real joint may also return. The
    // value comes back as GetValue gives it, with no scale or degree conversion here.
    SetReal(result, j ? j->GetValue(code) : 0.0);
}

QD_BUILTIN(F_PhysicsJointSetValue) {
    BuiltinArgs a{args, argc};
    CPhysicsJoint* j = JointArg(a);
    const int32_t code = a.Int();
    const float v = a.Float();
    // The number is stored as given for whichever code is named, so lengths and angles are not
    // converted here as they are when a joint is created.
    if (j) j->SetValue(code, v);
}

QD_BUILTIN(F_PhysicsJointDelete) {
    const int32_t id = BuiltinArgs{args, argc}.Int();
    // The world is needed because the joint is deleted through it. The id is not checked with
    // JointArg first, so kNoJoint is not reported from here.
    if (CPhysicsWorld* w = WorldOrReport()) PhysicsJoint_Delete(w, id);
}
