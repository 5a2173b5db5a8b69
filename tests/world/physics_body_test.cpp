// Making an instance's physics body against a fake physics world that logs every call: the shape from
// the object type (polygon points scaled and, when mirrored, reversed; circle radius and centre), the
// fixture settings, the bind with its offset and the deletion of the definition; when no body is made;
// and the command table's use of it (room instances, object changes, destruction).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "support/world_fixture.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/physics_body.h"
#include "world/room.h"
#include "world/world_hooks.h"

namespace {
std::vector<std::string>* g_Calls = nullptr;
int g_World = 0;   // its address is the fake world
int g_Body = 0;    // its address is every fake body
int32_t g_NextFixture = 5;

void Log(const char* format, double a = 0, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    g_Calls->push_back(text);
}

PhysicsBodyHooks FakeWorld() {
    PhysicsBodyHooks h;
    h.worldScale = [](void* world) { return world == &g_World ? 0.1f : 0.0f; };
    h.fixtureCreate = [] {
        Log("create %g", g_NextFixture);
        return g_NextFixture;
    };
    h.fixtureSetPolygon = [](int32_t f) { Log("polygon %g", f); };
    h.fixtureAddPoint = [](int32_t, float x, float y) { Log("point %.3g %.3g", x, y); };
    h.fixtureSetCircle = [](int32_t, float r) { Log("circle %.3g", r); };
    h.fixtureSetSettings = [](int32_t, const PhysicsFixtureSettings& s) {
        Log("settings density %g restitution %g group %g", s.density, s.restitution, s.collisionGroup);
        Log("damping %g %g friction %g", s.linearDamping, s.angularDamping, s.friction);
        Log("sensor %g awake %g kinematic %g", s.sensor, s.awake, s.kinematic);
    };
    h.bindFixture = [](void* world, int32_t f, CInstance* inst, float ox, float oy) {
        if (world != &g_World) Log("bind in another world");
        inst->physicsObject = &g_Body;
        Log("bind %g offset %g %g", f, ox, oy);
        return int32_t(0);
    };
    h.fixtureDelete = [](int32_t f) {
        Log("delete %g", f);
        return true;
    };
    h.destroyBody = [](void* world, CInstance* inst) {
        Log(world == &g_World && inst->physicsObject == &g_Body ? "destroy body" : "destroy a stranger");
    };
    return h;
}

class PhysicsBody : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        g_Calls = &calls;
        g_PhysicsBodyHooks = FakeWorld();
        g_WorldHooks.spriteExists = [](int32_t s) { return s == 0; };
        obj_ = AddObject("oCrate");
        StartGame();
        Room_Running()->physicsWorld = &g_World;
        CObjectType* o = Object_Get(obj_);
        o->usesPhysics = 1;
        o->sprite = 0;
        o->density = 0.5f;
        o->restitution = 0.25f;
        o->collisionGroup = -2;
        o->linearDamping = 0.125f;
        o->angularDamping = 0.75f;
        o->friction = 0.2f;
        o->sensor = 1;
        o->awake = 1;
        o->kinematic = 0;
    }
    void TearDown() override {
        for (InstanceList* l : {&Room_Running()->activeInstances, &Room_Running()->deactivatedInstances})
            for (CInstance* i = l->first; i; i = i->listNext) i->physicsObject = nullptr;
        Room_Running()->physicsWorld = nullptr;
        g_PhysicsBodyHooks = PhysicsBodyHooks{};
        g_Calls = nullptr;
        WorldFixture::TearDown();
    }
    void Shape(int32_t shape, std::vector<ObjectShapePoint> points) {
        CObjectType* o = Object_Get(obj_);
        MemoryManager_Free(o->shapePoints);
        o->shape = shape;
        o->shapePointCount = int32_t(points.size());
        o->shapePoints = static_cast<ObjectShapePoint*>(
            MemoryManager_Alloc(points.size() * sizeof(ObjectShapePoint) + 1, __FILE__, __LINE__, true));
        for (size_t i = 0; i < points.size(); ++i) o->shapePoints[i] = points[i];
    }
    // A bare instance of the object (no body yet) with its scales.
    CInstance* Bare(float xscale, float yscale) {
        CInstance* inst = Create(obj_, 50, 60);
        inst->physicsObject = nullptr;
        inst->image_xscale = xscale;
        inst->image_yscale = yscale;
        inst->sprite_index = 0;
        calls.clear();
        return inst;
    }
    std::string Joined() const {
        std::string s;
        for (const std::string& c : calls) s += c + "\n";
        return s;
    }
    std::vector<std::string> calls;
    int32_t obj_ = -1;
};

const char* kSettings =
    "settings density 0.5 restitution 0.25 group -2\n"
    "damping 0.125 0.75 friction 0.2\n"
    "sensor 1 awake 1 kinematic 0\n";

TEST_F(PhysicsBody, ShapesScaleMirrorAndBind) {
    const std::vector<ObjectShapePoint> quad = {{0, 0}, {10, 0}, {10, 20}, {0, 20}};
    struct Case {
        int32_t shape;
        float xscale, yscale;
        std::string shapeCalls;
    } cases[] = {
        {1, 2, 1, "polygon 5\npoint 0 0\npoint 2 0\npoint 2 2\npoint 0 2\n"},
        {2, 1, 0.5f, "polygon 5\npoint 0 0\npoint 1 0\npoint 1 1\npoint 0 1\n"},
        // One mirrored axis: the points in reverse order keep the winding.
        {2, -1, 1, "polygon 5\npoint -0 2\npoint -1 2\npoint -1 0\npoint -0 0\n"},
        {2, -1, -1, "polygon 5\npoint -0 -0\npoint -1 -0\npoint -1 -2\npoint -0 -2\n"},
    };
    for (const Case& c : cases) {
        Shape(c.shape, quad);
        CInstance* inst = Bare(c.xscale, c.yscale);
        Instance_CreatePhysicsBody(inst, Room_Running());
        EXPECT_EQ(Joined(), "create 5\n" + c.shapeCalls + kSettings + "bind 5 offset 0 0\ndelete 5\n")
            << c.shape << " " << c.xscale << " " << c.yscale;
        EXPECT_EQ(inst->physicsObject, &g_Body);
    }
}

TEST_F(PhysicsBody, CircleRadiusCentreAndItsTwoReports) {
    // Centre (8, 6), radius 8 pixels: scale 2 gives radius 8 x 0.1 x 2 and the centre offset (-16, -12).
    Shape(0, {{8, 6}, {8, 0}});
    Instance_CreatePhysicsBody(Bare(2, 2), Room_Running());
    EXPECT_EQ(Joined(), std::string("create 5\ncircle 1.6\n") + kSettings + "bind 5 offset -16 -12\ndelete 5\n");

    // Scales that differ: reported, and scale 1 is used.
    Error_ResetState();
    Instance_CreatePhysicsBody(Bare(2, 3), Room_Running());
    EXPECT_EQ(Joined(), std::string("create 5\ncircle 0.8\n") + kSettings + "bind 5 offset -8 -6\ndelete 5\n");
    EXPECT_STREQ(Error_LastMessage(),
                 "Image scale for physics object using circle collision should not vary across axes: oCrate\n");

    // Fewer than two points: reported; the body is made without a shape and no point is read.
    Error_ResetState();
    Shape(0, {{8, 6}});
    Instance_CreatePhysicsBody(Bare(1, 1), Room_Running());
    EXPECT_EQ(Joined(), std::string("create 5\n") + kSettings + "bind 5 offset 0 0\ndelete 5\n");
    EXPECT_STREQ(Error_LastMessage(), "Corrupt shape data for oCrate\n");
}

TEST_F(PhysicsBody, NoBodyWithoutPhysicsSpriteOrWorld) {
    Shape(1, {{0, 0}, {1, 0}, {1, 1}});
    CInstance* inst = Bare(1, 1);
    CRoom noWorld;
    Instance_CreatePhysicsBody(inst, &noWorld);
    Instance_CreatePhysicsBody(inst, nullptr);
    inst->sprite_index = 3;  // no such sprite
    Instance_CreatePhysicsBody(inst, Room_Running());
    inst->sprite_index = 0;
    Object_Get(obj_)->usesPhysics = 0;
    Instance_CreatePhysicsBody(inst, Room_Running());
    Object_Get(obj_)->usesPhysics = 1;
    g_PhysicsBodyHooks = PhysicsBodyHooks{};  // no physics layer
    Instance_CreatePhysicsBody(inst, Room_Running());
    EXPECT_EQ(Joined(), "");
    EXPECT_EQ(inst->physicsObject, nullptr);
}

TEST_F(PhysicsBody, TheCommandTableMakesAndDestroysBodies) {
    Shape(1, {{0, 0}, {10, 0}, {10, 10}});
    // A new instance in a room with a world gets its body as it is added.
    CInstance* inst = Room_Running()->AddInstance(5, 5, obj_);
    EXPECT_EQ(inst->physicsObject, &g_Body);
    EXPECT_NE(Joined().find("bind 5 offset 0 0\ndelete 5\n"), std::string::npos);

    // Changing into an object without physics destroys the body and makes none.
    const int32_t plain = AddObject("oPlain");
    calls.clear();
    inst->ChangeObject(plain);
    EXPECT_EQ(Joined(), "destroy body\n");
    EXPECT_EQ(inst->physicsObject, nullptr);
    calls.clear();
    inst->ChangeObject(obj_);
    EXPECT_EQ(inst->physicsObject, &g_Body);
    EXPECT_NE(Joined().find("bind 5"), std::string::npos);
}
}  // namespace
