// Fixture definitions: what a script describes before any body exists (a shape in metres, its material,
// its collision group and sensor flag, and the settings of the body a bind would create). Definitions live
// in one process-wide table keyed by id (first id 1, never reused), independent of rooms and worlds; a bind
// copies what Box2D needs, so a later change or deletion does not touch bodies already built.
//
// Box2D asserts on shapes it cannot use (a polygon of fewer than 3 distinct points, a loop of fewer than 3,
// a chain of fewer than 2): the bind checks those before it hands the shape over.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <box2d/box2d.h>

class CInstance;

enum class FixtureShapeKind : uint8_t { none, box, circle, edge, polygon, chain };

class CPhysicsFixture {
public:
    float linearDamping = 0;
    float angularDamping = 0;
    uint8_t awake = 1;
    std::vector<b2Vec2> points;  // polygon, chain and edge points; reserve() mirrors the growth 8, 12, 18 ...
    int32_t pointCapacity = 0;
    uint8_t kinematic = 0;
    uint8_t loop = 0;
    int32_t id = 0;
    // The definition's material and filter; its shape points at the owned shape below. Our 32-bit category
    // and mask bits are kept beside it (the definition's own filter is 16-bit).
    b2FixtureDef def;
    uint32_t categoryBits = 1;
    uint32_t maskBits = 0xFFFF;
    FixtureShapeKind kind = FixtureShapeKind::none;
    std::unique_ptr<b2Shape> shape;

    CPhysicsFixture();
    void SetBoxShape(float halfWidth, float halfHeight);
    void SetCircleShape(float radius);
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool closed);
    // Appends a point: false when the shape takes no (more) points; a polygon point is then checked.
    bool AddPoint(float x, float y);
    // Convex and clockwise on the screen; a failure is fatal ("... is concave or ordered anti-clockwise").
    bool CheckPolygon();
    // Hands the collected points to a polygon or chain shape before a bind; false when the shape cannot
    // be made (the fatal message has been given).
    bool FinishShape(const CInstance* inst);
    // Whether the polygon's points make a shape Box2D takes (3 or more distinct points around an area).
    bool UsablePolygonPoints() const;

private:
    void ClearShape();
    void InstallShape(std::unique_ptr<b2Shape> s, FixtureShapeKind k, float radius, int32_t capacity);
};

CPhysicsFixture* PhysicsFixture_Create();
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
bool PhysicsFixture_Delete(int32_t id);
// Every definition deleted and the id counter back to 0.
void PhysicsFixture_ResetAll();
