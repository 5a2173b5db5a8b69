/*
 * Builds and checks the shape and material a script describes before it is bound to a body. A
 * shape setter installs the shape, AddPoint collects points for polygons and chains, and
 * FinishShape hands them to Box2D just before the bind. The points stay in the definition, so
 * FinishShape can run again for a further bind. One table owns the definitions, and a pointer from
 * Create or Find holds until its entry is deleted or the table is reset.
 */
#include "physics/physics_fixture.h"

#include <cfloat>
#include <cmath>
#include <map>

#include "core/error_report.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "core/fresh_state.h"
#include "physics/physics_id_table.h"

namespace {
PhysicsIdTable<CPhysicsFixture> g_Fixtures;

// In metres. A circle does not get it, because there m_radius is the circle's real radius.
constexpr float kSkinRadius = 0.01f;

const char* ObjectNameOf(const CInstance* inst) {
    const char* name = inst ? Object_GetName(inst->object_index) : nullptr;
    return name ? name : "<undefined>";
}

// Box2D welds points closer than half its linear slop and asserts when fewer than 3 remain or the hull has
// no area; this is the same test made before the shape is handed over.
bool UsablePolygon(const std::vector<b2Vec2>& pts) {
    std::vector<b2Vec2> kept;
    for (const b2Vec2& p : pts) {
        bool unique = true;
        for (const b2Vec2& k : kept)
            if (b2DistanceSquared(p, k) < (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)) unique = false;
        if (unique) kept.push_back(p);
    }
    if (kept.size() < 3) return false;
    // The shoelace sum is twice the signed area, so its absolute value is halved and either
    // winding passes. A unit square sums to 2 and gives 1; three points on one line sum to 0 and
    // are refused.
    double area = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const b2Vec2& a = kept[i];
        const b2Vec2& b = kept[(i + 1) % kept.size()];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(area) * 0.5 > 16.0 * FLT_EPSILON;
}

// A chain's neighbouring points must lie further apart than the linear slop.
bool UsableChain(const std::vector<b2Vec2>& pts, bool closed) {
    // The count is tested first, so back() and front() below never meet an empty list.
    if (pts.size() < (closed ? 3u : 2u)) return false;
    for (size_t i = 1; i < pts.size(); ++i)
        if (b2DistanceSquared(pts[i - 1], pts[i]) <= b2_linearSlop * b2_linearSlop) return false;
    return !closed || b2DistanceSquared(pts.back(), pts.front()) > b2_linearSlop * b2_linearSlop;
}
}  // namespace

CPhysicsFixture::CPhysicsFixture() {
    def.friction = 0.2f;
    def.restitution = 0;
    def.density = 0;
    def.isSensor = false;
    def.filter.groupIndex = 0;
}

// Leaves loop as it is: FinishShape reads it for chains, and SetChainShape sets it after the
// install.
void CPhysicsFixture::ClearShape() {
    shape.reset();
    def.shape = nullptr;
    kind = FixtureShapeKind::none;
    points.clear();
    points.shrink_to_fit();
    pointCapacity = 0;
}

// Every shape setter ends here: the old shape and its points go, the new one is kept with its skin radius
// and room for `capacity` points.
void CPhysicsFixture::InstallShape(std::unique_ptr<b2Shape> s, FixtureShapeKind k, float radius, int32_t capacity) {
    ClearShape();
    s->m_radius = radius;
    shape = std::move(s);
    kind = k;
    pointCapacity = capacity;
    points.reserve(size_t(capacity));
}

void CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    auto box = std::make_unique<b2PolygonShape>();
    box->SetAsBox(halfWidth, halfHeight);
    InstallShape(std::move(box), FixtureShapeKind::box, kSkinRadius, 0);
}

void CPhysicsFixture::SetCircleShape(float radius) {
    InstallShape(std::make_unique<b2CircleShape>(), FixtureShapeKind::circle, radius, 0);
}

void CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    auto edge = std::make_unique<b2EdgeShape>();
    edge->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    InstallShape(std::move(edge), FixtureShapeKind::edge, kSkinRadius, 2);
    // Filled in after InstallShape, which empties the list.
    points = {b2Vec2(x1, y1), b2Vec2(x2, y2)};
}

void CPhysicsFixture::SetPolygonShape() {
    auto polygon = std::make_unique<b2PolygonShape>();
    polygon->m_count = 0;
    InstallShape(std::move(polygon), FixtureShapeKind::polygon, kSkinRadius, 8);
}

void CPhysicsFixture::SetChainShape(bool closed) {
    InstallShape(std::make_unique<b2ChainShape>(), FixtureShapeKind::chain, kSkinRadius, 8);
    loop = closed ? 1 : 0;
}

// A polygon point is stored before the check because CheckPolygon tests the whole list. A polygon
// stops at 8 points; a chain has no such limit and its capacity grows by half, 8 to 12 to 18 to
// 27.
bool CPhysicsFixture::AddPoint(float x, float y) {
    if (kind == FixtureShapeKind::polygon) {
        if (points.size() >= 8) return false;
        points.emplace_back(x, y);
        return CheckPolygon();
    }
    if (kind == FixtureShapeKind::chain) {
        if (int32_t(points.size()) >= pointCapacity) {
            pointCapacity = pointCapacity * 3 / 2;
            points.reserve(size_t(pointCapacity));
        }
        points.emplace_back(x, y);
        return true;
    }
    return false;
}

// Tests each edge against the points not on it; cross is negative when a point lies on the wrong
// side. For (0,0), (1,1), (1,0) the first edge and the third point give 0*1 - 1*1 = -1, which is
// fatal, while (0,0), (1,0), (1,1) gives 1. Points on one line pass here and are left to the area
// test in FinishShape.
bool CPhysicsFixture::CheckPolygon() {
    const size_t n = points.size();
    if (n <= 2) return true;
    for (size_t i = 0; i < n; ++i) {
        const size_t next = (i + 1) % n;
        for (size_t j = 0; j < n; ++j) {
            if (j == i || j == next) continue;
            const float cross = (points[j].y - points[i].y) * (points[next].x - points[i].x) -
                                (points[j].x - points[i].x) * (points[next].y - points[i].y);
            if (cross <= -0.00001f) {
                Error_Fatal("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", id);
                return false;
            }
        }
    }
    return true;
}

// A chain gets a new shape object here, so a pointer taken from shape before the call no longer
// holds after it.
bool CPhysicsFixture::FinishShape(const CInstance* inst) {
    if (kind == FixtureShapeKind::polygon) {
        if (!UsablePolygon(points)) {
            Error_Fatal("Too few vertices in polygon shape fixture for %s", ObjectNameOf(inst));
            return false;
        }
        static_cast<b2PolygonShape*>(shape.get())->Set(points.data(), int32(points.size()));
        static_cast<b2PolygonShape*>(shape.get())->m_radius = kSkinRadius;
        return true;
    }
    if (kind == FixtureShapeKind::chain) {
        if (!UsableChain(points, loop != 0)) return false;
        // CreateLoop and CreateChain take only a shape without vertices, so a second bind needs a
        // new one.
        auto fresh = std::make_unique<b2ChainShape>();
        if (loop) {
            fresh->CreateLoop(points.data(), int32(points.size()));
        } else {
            // Ghost vertices continue the end segments straight on, so the ends collide as plain edges.
            const b2Vec2 prev = points[0] + (points[0] - points[1]);
            const b2Vec2 next = points.back() + (points.back() - points[points.size() - 2]);
            fresh->CreateChain(points.data(), int32(points.size()), prev, next);
        }
        fresh->m_radius = kSkinRadius;
        shape = std::move(fresh);
        return true;
    }
    if (kind == FixtureShapeKind::box && def.density > 0) {
        // A dynamic body's mass needs an area: Box2D asserts on a box of no size.
        const auto* box = static_cast<const b2PolygonShape*>(shape.get());
        // With a half width of 0 the four corners fall on two places, fewer than three distinct
        // points remain and the box is refused.
        std::vector<b2Vec2> corners(box->m_vertices, box->m_vertices + box->m_count);
        return UsablePolygon(corners);
    }
    return kind != FixtureShapeKind::none;
}

// Changes nothing and reports nothing, unlike FinishShape, so it can be asked at any time.
bool CPhysicsFixture::UsablePolygonPoints() const { return points.size() <= 8 && UsablePolygon(points); }

CPhysicsFixture* PhysicsFixture_Create() { return g_Fixtures.Add(std::make_unique<CPhysicsFixture>()); }

CPhysicsFixture* PhysicsFixture_Find(int32_t id) { return g_Fixtures.Find(id); }

bool PhysicsFixture_Delete(int32_t id) { return g_Fixtures.table.erase(id) != 0; }

void PhysicsFixture_ResetAll() { State_MakeFresh(&g_Fixtures); }
