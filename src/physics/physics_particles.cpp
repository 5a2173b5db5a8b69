/*
 * Simulates round particles beside a Box2D world, keeping each particle property in its own array
 * under one shared index. Deletions only mark particles, and the next step first compacts the
 * arrays, so indices hold until then unless groups are joined. The step then adds gravity, finds
 * particle and fixture contacts, and turns them into velocity changes, with opposite impulses on
 * dynamic bodies. Rigid groups are reduced to a single motion before positions move and fitted
 * back to their starting shape afterwards. Groups are contiguous index ranges, which creation,
 * joining and compaction all have to keep up.
 */
#include "physics/physics_particles.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kStrideRatio = 0.75f;       // lattice spacing of group filling, in diameters
constexpr float kPressureStrength = 0.05f;  // share of the critical velocity per unit of excess weight
// Share of a pair's velocity difference, scaled by contact weight, that one step removes when
// either particle is viscous.
constexpr float kViscousStrength = 0.25f;
// Multiplies the critical velocity by the weight above kPowderWeight; the ejection strength below
// is used the same way between groups.
constexpr float kPowderStrength = 0.5f;
constexpr float kEjectionStrength = 0.5f;
constexpr float kMinWeight = 1.0f;  // the weight of a particle at rest among its neighbours
constexpr float kMaxWeight = 5.0f;
constexpr float kPowderWeight = 0.25f;  // powder pushes apart closer than 0.75 diameters
constexpr float kSlop = 0.005f;         // how far off a surface a cut move stops, metres

bool Finite(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The grid holds cells -1e9 .. 1e9 in each axis; a particle further out (or not at a number) takes part
// in no contacts between particles.
constexpr double kCellLimit = 1e9;
// The product is taken in doubles, and the test is written negated so that NaN fails it as well.
// The cell is left unwritten on failure.
bool Cell(float v, float inverse, int64_t* cell) {
    const double c = std::floor(double(v) * double(inverse));
    if (!(c > -kCellLimit && c < kCellLimit)) return false;
    *cell = int64_t(c);
    return true;
}
// The bias keeps both halves positive and under 2^32 (at most 3e9), so adding 1 to a key moves one
// column and adding 2^32 moves one row, with no carry between the halves.
uint64_t CellKey(int64_t cx, int64_t cy) {
    return (uint64_t(cy + 2000000000) << 32) | uint64_t(cx + 2000000000);
}

// Signed distance from p to the shape's surface (the shape's skin included) and the outward normal at
// the nearest surface point; false when the distance cannot be told (a degenerate shape).
bool ShapeDistance(const b2Shape* shape, int32_t child, const b2Transform& xf, b2Vec2 p, float* distance,
                   b2Vec2* normal) {
    // Everything is measured in the shape's own frame; a rigid transform keeps lengths, so only
    // the normal has to be turned back at the end.
    const b2Vec2 local = b2MulT(xf, p);
    b2Vec2 n;
    float d;
    // Returns the distance from the point to segment a-b and, as a side effect, leaves the
    // direction in n. The clamp on t makes the end points round caps, and a segment of no length
    // is treated as the point a.
    auto segment = [&](b2Vec2 a, b2Vec2 b) {
        const b2Vec2 e = b - a;
        const float ee = b2Dot(e, e);
        float t = ee > 0 ? b2Dot(local - a, e) / ee : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const b2Vec2 q = a + t * e;
        const b2Vec2 r = local - q;
        const float len = r.Length();
        if (len > b2_epsilon) {
            n = (1.0f / len) * r;
        } else {
            // On the segment: the edge's own normal.
            const float el = std::sqrt(ee);
            n = el > 0 ? b2Vec2(e.y / el, -e.x / el) : b2Vec2(0, -1);
        }
        return len;
    };
    switch (shape->GetType()) {
    case b2Shape::e_circle: {
        const auto* c = static_cast<const b2CircleShape*>(shape);
        const b2Vec2 r = local - c->m_p;
        const float len = r.Length();
        n = len > b2_epsilon ? (1.0f / len) * r : b2Vec2(0, -1);
        d = len - c->m_radius;
        break;
    }
    case b2Shape::e_polygon: {
        const auto* poly = static_cast<const b2PolygonShape*>(shape);
        if (poly->m_count < 3) return false;
        // The largest signed distance to any face plane. For a point inside a convex polygon this
        // is the distance to the nearest face: in a box of half size 1, the point (0.5, 0) gives
        // -0.5 with the right face's normal.
        float best = -b2_maxFloat;
        int32_t edge = 0;
        for (int32_t i = 0; i < poly->m_count; ++i) {
            const float s = b2Dot(poly->m_normals[i], local - poly->m_vertices[i]);
            if (s > best) {
                best = s;
                edge = i;
            }
        }
        if (best <= 0) {
            n = poly->m_normals[edge];
            d = best;
        } else {
            // Outside: the nearest point of the outline.
            d = b2_maxFloat;
            b2Vec2 bestN(0, -1);
            // Plane distances fall short beyond a corner: for that same box the point (2, 2) is 1
            // from the face planes but 1.41 from the corner. So each edge is measured as a
            // segment.
            for (int32_t i = 0; i < poly->m_count; ++i) {
                const float len = segment(poly->m_vertices[i], poly->m_vertices[(i + 1) % poly->m_count]);
                if (len < d) {
                    d = len;
                    // n is overwritten by every segment call, so the nearest edge's direction has
                    // to be kept aside.
                    bestN = n;
                }
            }
            n = bestN;
        }
        d -= poly->m_radius;
        break;
    }
    case b2Shape::e_edge: {
        const auto* e = static_cast<const b2EdgeShape*>(shape);
        // An edge has no inside: the normal points to whichever side the particle is on, and the
        // distance never falls below minus the skin radius. Chains behave the same.
        d = segment(e->m_vertex1, e->m_vertex2) - e->m_radius;
        break;
    }
    case b2Shape::e_chain: {
        const auto* chain = static_cast<const b2ChainShape*>(shape);
        // Child i of a chain is the segment between vertices i and i + 1, so the last vertex
        // starts none.
        if (child < 0 || child + 1 >= chain->m_count) return false;
        d = segment(chain->m_vertices[child], chain->m_vertices[child + 1]) - chain->m_radius;
        break;
    }
    default: return false;
    }
    // The outputs are written only on success; callers must not read them after false.
    if (!std::isfinite(d) || !Finite(n)) return false;
    *distance = d;
    *normal = b2Mul(xf.q, n);
    return true;
}

// Gathers the fixtures a box query reports, leaving out sensors since they must not push
// particles. It appends to the caller's vector, which the caller clears before each query.
class FixtureCollector : public b2QueryCallback {
public:
    explicit FixtureCollector(std::vector<b2Fixture*>& out) : found(out) {}
    bool ReportFixture(b2Fixture* fixture) override {
        if (!fixture->IsSensor()) found.push_back(fixture);
        // Returning true asks the query to go on to the next fixture.
        return true;
    }
    std::vector<b2Fixture*>& found;
};

// Positive when b lies counter-clockwise of a (y up); the hull, the containment test and the spin
// sums all depend on this sign.
float Cross(b2Vec2 a, b2Vec2 b) { return a.x * b.y - a.y * b.x; }
// The mean of a group's particles' values (positions or velocities), summed in doubles; zero for no group.
b2Vec2 GroupMean(const PhysicsParticleGroup* g, const std::vector<b2Vec2>& values) {
    if (!g || g->count == 0) return b2Vec2(0, 0);
    double x = 0, y = 0;
    for (int32_t i = g->first; i < g->first + g->count; ++i) {
        x += values[size_t(i)].x;
        y += values[size_t(i)].y;
    }
    return b2Vec2(float(x / g->count), float(y / g->count));
}
}  // namespace

// ---------------------------------------------------------------- shapes

PhysicsParticleShape PhysicsParticleShape::Circle(float radius) {
    PhysicsParticleShape s;
    s.kind = kCircle;
    // A negative radius counts as its size, since Bounds would otherwise swap the lower and upper
    // corners.
    s.radius = std::fabs(radius);
    return s;
}

PhysicsParticleShape PhysicsParticleShape::Box(float hw, float hh) {
    PhysicsParticleShape s;
    s.kind = kPolygon;
    s.count = 4;
    // With positive half sizes the corners run counter-clockwise (y up), the order Contains needs.
    s.points[0].Set(-hw, -hh);
    s.points[1].Set(hw, -hh);
    s.points[2].Set(hw, hh);
    s.points[3].Set(-hw, hh);
    return s;
}

// Builds the convex hull of the points, in any input order, as a counter-clockwise outline. Points
// that are not finite or nearly coincide are dropped, and with fewer than three left, or no area,
// the count and points are not filled in.
PhysicsParticleShape PhysicsParticleShape::Polygon(const b2Vec2* in, int32_t n) {
    PhysicsParticleShape s;
    s.kind = kPolygon;
    // Points past the maximum are ignored, which also keeps the fixed arrays below in bounds.
    n = std::clamp(n, 0, kParticlePolygonMax);
    // Weld close points, as the library's polygon set does.
    b2Vec2 ps[kParticlePolygonMax];
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!Finite(in[i])) continue;
        bool unique = true;
        for (int32_t j = 0; j < m && unique; ++j)
            unique = b2DistanceSquared(in[i], ps[j]) >= (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
        if (unique) ps[m++] = in[i];
    }
    if (m < 3) return s;
    // Gift wrapping from the point furthest right (lowest y on ties).
    int32_t i0 = 0;
    for (int32_t i = 1; i < m; ++i)
        if (ps[i].x > ps[i0].x || (ps[i].x == ps[i0].x && ps[i].y < ps[i0].y)) i0 = i;
    int32_t hull[kParticlePolygonMax];
    int32_t h = 0, ih = i0;
    for (;;) {
        // Stops the walk should rounding keep it from coming back to its starting point.
        if (h == kParticlePolygonMax) break;
        hull[h] = ih;
        int32_t ie = 0;
        // Finds the next corner: the candidate moves to any point clockwise of the line to it, so
        // that no point is left outside the hull. Among points on one line the furthest wins,
        // which drops those in the middle of a side.
        for (int32_t j = 1; j < m; ++j) {
            // The current corner itself cannot be a candidate, as its direction has no length; the
            // next index takes its place unconditionally.
            if (ie == ih) {
                ie = j;
                continue;
            }
            const b2Vec2 r = ps[ie] - ps[hull[h]];
            const b2Vec2 v = ps[j] - ps[hull[h]];
            const float c = Cross(r, v);
            if (c < 0.0f) ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
        }
        ++h;
        ih = ie;
        if (ie == i0) break;
    }
    if (h < 3) return s;
    // A hull of no area holds nothing.
    float area = 0;
    // The cross products of successive corners add up to twice the area, positive for a
    // counter-clockwise outline.
    for (int32_t i = 0; i < h; ++i) area += Cross(ps[hull[i]], ps[hull[(i + 1) % h]]);
    if (!(area > 1e-12f)) return s;
    s.count = h;
    for (int32_t i = 0; i < h; ++i) s.points[i] = ps[hull[i]];
    return s;
}

// Points on the outline count as inside. For a polygon the point must not be to the right of any
// side, which is valid only for a convex, counter-clockwise outline.
bool PhysicsParticleShape::Contains(const b2Transform& xf, b2Vec2 p) const {
    const b2Vec2 local = b2MulT(xf, p);
    if (kind == kCircle) return b2Dot(local, local) <= radius * radius;
    if (kind != kPolygon || count < 3) return false;
    for (int32_t i = 0; i < count; ++i)
        if (Cross(points[(i + 1) % count] - points[i], local - points[i]) < 0.0f) return false;
    return true;
}

// A circle's box ignores rotation, while a polygon needs all its corners transformed, since any of
// them can be extreme once turned. On false the outputs are untouched.
bool PhysicsParticleShape::Bounds(const b2Transform& xf, b2Vec2* lower, b2Vec2* upper) const {
    if (kind == kCircle) {
        *lower = xf.p - b2Vec2(radius, radius);
        *upper = xf.p + b2Vec2(radius, radius);
        return true;
    }
    if (kind != kPolygon || count < 3) return false;
    *lower = *upper = b2Mul(xf, points[0]);
    for (int32_t i = 1; i < count; ++i) {
        const b2Vec2 v = b2Mul(xf, points[i]);
        *lower = b2Min(*lower, v);
        *upper = b2Max(*upper, v);
    }
    return true;
}

// ---------------------------------------------------------------- particles

bool PhysicsParticleSystem::Full() const {
    // A maximum of 0 or less sets no limit of its own; the hard limit holds regardless.
    const int32_t n = Count();
    return n >= kParticleHardLimit || (m_maxCount > 0 && n >= m_maxCount);
}

// The mass of one lattice cell, so a filled shape weighs about its area times the density. Radius
// 0.1 gives a stride of 0.15, and density 100 then gives 100 x 0.0225 = 2.25.
float PhysicsParticleSystem::ParticleMass() const {
    const float stride = kStrideRatio * 2.0f * m_radius;
    return m_density * stride * stride;
}

void PhysicsParticleSystem::SetRadius(float radius) {
    // Zero, negative and non-finite values leave the old radius: the contact search divides by the
    // diameter.
    if (std::isfinite(radius) && radius > 0) m_radius = radius;
}

// Appends to every per-particle array at once; they must stay the same length because one index
// addresses them all. Returns the new index, or -1 when full. The particle starts in no group.
int32_t PhysicsParticleSystem::CreateParticle(uint32_t flags, b2Vec2 position, b2Vec2 velocity, PhysicsParticleColour colour,
                                       int32_t userData) {
    if (Full()) return -1;
    m_flags.push_back(flags);
    m_position.push_back(position);
    m_velocity.push_back(velocity);
    m_colour.push_back(colour);
    m_userData.push_back(userData);
    m_group.push_back(-1);
    return Count() - 1;
}

// Only marks the particle. It still counts, and is still read by the group sums, until
// RemoveZombies runs at the start of the next step.
void PhysicsParticleSystem::DestroyParticle(int32_t index) {
    if (index >= 0 && index < Count()) m_flags[size_t(index)] |= kParticleZombie;
}

// Marks every particle inside and returns how many were inside, including those that had been
// marked already.
int32_t PhysicsParticleSystem::DestroyParticlesInShape(const PhysicsParticleShape& shape, const b2Transform& xf) {
    int32_t marked = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        if (!shape.Contains(xf, m_position[size_t(i)])) continue;
        m_flags[size_t(i)] |= kParticleZombie;
        ++marked;
    }
    return marked;
}

// ---------------------------------------------------------------- groups

PhysicsParticleGroup* PhysicsParticleSystem::FindGroup(int32_t id) {
    // Groups are kept in id order: a binary search finds one.
    auto it = std::lower_bound(m_groups.begin(), m_groups.end(), id,
                               [](const std::unique_ptr<PhysicsParticleGroup>& g, int32_t v) { return g->id < v; });
    // The search gives the first id not below the wanted one, which may belong to a later group if
    // the wanted one is gone.
    return it != m_groups.end() && (*it)->id == id ? it->get() : nullptr;
}

const PhysicsParticleGroup* PhysicsParticleSystem::Group(int32_t id) const {
    // The cast only lets both forms share one search; FindGroup changes nothing.
    return const_cast<PhysicsParticleSystem*>(this)->FindGroup(id);
}

// Fills the shape with particles on a lattice and returns the group's id, even when no particle
// fitted. Appending the particles makes the group one contiguous range, and rising ids appended to
// m_groups keep the order FindGroup searches by.
int32_t PhysicsParticleSystem::CreateGroup(const PhysicsParticleGroupDef& def, const PhysicsParticleShape& shape) {
    auto group = std::make_unique<PhysicsParticleGroup>();
    group->id = m_nextGroupId++;
    group->first = Count();
    group->groupFlags = def.groupFlags;
    group->strength = def.strength;
    group->destroyAutomatically = def.destroyAutomatically;
    group->transform.Set(def.position, def.angle);
    const b2Transform& xf = group->transform;
    b2Vec2 lower, upper;
    const float stride = kStrideRatio * 2.0f * m_radius;
    if (shape.Bounds(xf, &lower, &upper) && Finite(lower) && Finite(upper) && Finite(def.position)) {
        // Lattice points on multiples of the stride in world space.
        const double x0 = std::ceil(double(lower.x) / stride), x1 = std::floor(double(upper.x) / stride);
        const double y0 = std::ceil(double(lower.y) / stride), y1 = std::floor(double(upper.y) / stride);
        // Counted in whole numbers: far or huge shapes have lattice indices that adding 1 to would not
        // change, and the points tested stop at the fill limit.
        const double nx = x1 - x0 + 1, ny = y1 - y0 + 1;
        // Below 1 means that no lattice line crosses the shape. With a stride of 0.15, bounds 0.1
        // to 0.5 give indices 1 to 3, so nx is 3 and the columns lie at 0.15, 0.30 and 0.45.
        if (nx >= 1 && ny >= 1) {
            // Limited while still a double, since converting a value too large for int64_t is
            // undefined.
            const int64_t cols = int64_t(std::min(nx, double(kParticleFillLimit)));
            const int64_t rows = int64_t(std::min(ny, double(kParticleFillLimit)));
            // Counts points tried, inside or not, so a thin shape in a huge box also ends.
            int64_t tested = 0;
            for (int64_t iy = 0; iy < rows && !Full() && tested < kParticleFillLimit; ++iy) {
                for (int64_t ix = 0; ix < cols && !Full() && tested < kParticleFillLimit; ++ix, ++tested) {
                    const b2Vec2 p(float((x0 + double(ix)) * stride), float((y0 + double(iy)) * stride));
                    if (!shape.Contains(xf, p)) continue;
                    // Spin about the group's position adds a velocity at right angles to the
                    // offset: at offset (1, 0) and angular velocity 2 it is (0, 2).
                    const b2Vec2 r = p - def.position;
                    const b2Vec2 v =
                        def.linearVelocity + b2Vec2(-def.angularVelocity * r.y, def.angularVelocity * r.x);
                    CreateParticle(def.flags, p, v, def.colour, def.userData);
                    // The loops stop once Full, so the call above did add a particle and the last
                    // entry is its own.
                    m_group.back() = group->id;
                }
            }
        }
    }
    group->count = Count() - group->first;
    const int32_t id = group->id;
    m_groups.push_back(std::move(group));
    return id;
}

// Rebuilds every per-particle array: order[k] is the old index of the particle that moves to k,
// and indices left out are dropped. Group ranges are stale afterwards, so callers follow with
// RefreshGroupRanges.
void PhysicsParticleSystem::Reorder(const std::vector<int32_t>& order) {
    auto apply = [&](auto& v) {
        std::remove_reference_t<decltype(v)> out;
        out.reserve(order.size());
        for (int32_t i : order) out.push_back(v[size_t(i)]);
        v.swap(out);
    };
    apply(m_flags);
    apply(m_position);
    apply(m_velocity);
    apply(m_colour);
    apply(m_userData);
    apply(m_group);
}

// Recomputes first and count from each particle's group id. It records just the first index and a
// total, so it is right only while a group's particles lie side by side.
void PhysicsParticleSystem::RefreshGroupRanges() {
    for (auto& g : m_groups) g->count = 0;
    PhysicsParticleGroup* last = nullptr;
    for (int32_t i = 0; i < Count(); ++i) {
        const int32_t id = m_group[size_t(i)];
        if (id < 0) continue;
        // Neighbours mostly share a group, so the last one found saves a search for each particle.
        PhysicsParticleGroup* g = last && last->id == id ? last : FindGroup(id);
        // The group no longer exists, so its particle becomes an ungrouped one.
        if (!g) {
            m_group[size_t(i)] = -1;
            continue;
        }
        if (g->count == 0) g->first = i;
        ++g->count;
        last = g;
    }
}

// Moves b's particles directly behind a's, at the place of whichever group comes first, then hands
// them to a. With a at 2-3 and b at 6-7 of eight particles, the order becomes 0 1 2 3 6 7 4 5.
// Unknown ids, or the same id twice, change nothing.
void PhysicsParticleSystem::JoinGroups(int32_t ida, int32_t idb) {
    PhysicsParticleGroup* a = FindGroup(ida);
    PhysicsParticleGroup* b = FindGroup(idb);
    if (!a || !b || a == b) return;
    std::vector<int32_t> order;
    order.reserve(size_t(Count()));
    const int32_t n = Count();
    bool placed = false;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t g = m_group[size_t(i)];
        if (g == ida || g == idb) {
            // Both groups were already placed as a whole at their first particle.
            if (placed) continue;
            placed = true;
            for (int32_t j = a->first; j < a->first + a->count; ++j) order.push_back(j);
            for (int32_t j = b->first; j < b->first + b->count; ++j) order.push_back(j);
            continue;
        }
        order.push_back(i);
    }
    Reorder(order);
    for (int32_t& g : m_group)
        if (g == idb) g = ida;
    // Group a gains b's flags but keeps its own strength, transform and destroy setting. This must
    // come before the erase, which frees b.
    a->groupFlags |= b->groupFlags;
    m_groups.erase(std::find_if(m_groups.begin(), m_groups.end(), [&](const auto& g) { return g->id == idb; }));
    RefreshGroupRanges();
}

// The group itself stays until RemoveZombies finds it empty, and beyond that unless it destroys
// itself.
void PhysicsParticleSystem::DestroyGroupParticles(int32_t id) {
    if (const PhysicsParticleGroup* g = Group(id))
        for (int32_t i = g->first; i < g->first + g->count; ++i) m_flags[size_t(i)] |= kParticleZombie;
}

void PhysicsParticleSystem::SetGroupFlags(int32_t id, uint32_t flags) {
    if (PhysicsParticleGroup* g = FindGroup(id)) g->groupFlags = flags;
}

float PhysicsParticleSystem::GroupMass(int32_t id) const {
    const PhysicsParticleGroup* g = Group(id);
    return g ? float(g->count) * ParticleMass() : 0.0f;
}

b2Vec2 PhysicsParticleSystem::GroupCentre(int32_t id) const { return GroupMean(Group(id), m_position); }

b2Vec2 PhysicsParticleSystem::GroupLinearVelocity(int32_t id) const { return GroupMean(Group(id), m_velocity); }

// Treats particles as point masses about the group's centre, so a single particle has no inertia.
float PhysicsParticleSystem::GroupInertia(int32_t id) const {
    const PhysicsParticleGroup* g = Group(id);
    if (!g || g->count == 0) return 0.0f;
    const b2Vec2 c = GroupCentre(id);
    double sum = 0;
    for (int32_t i = g->first; i < g->first + g->count; ++i) sum += (m_position[size_t(i)] - c).LengthSquared();
    return float(sum * ParticleMass());
}

// Angular momentum about the centre divided by inertia; the equal masses cancel. Particles at (1,
// 0) and (-1, 0) moving at (0, 2) and (0, -2) give 4 / 2 = 2 radians per second. With no spread
// about the centre the result is 0.
float PhysicsParticleSystem::GroupAngularVelocity(int32_t id) const {
    const PhysicsParticleGroup* g = Group(id);
    if (!g || g->count == 0) return 0.0f;
    const b2Vec2 c = GroupCentre(id), v = GroupLinearVelocity(id);
    double l = 0, inertia = 0;
    for (int32_t i = g->first; i < g->first + g->count; ++i) {
        const b2Vec2 r = m_position[size_t(i)] - c;
        l += Cross(r, m_velocity[size_t(i)] - v);
        inertia += r.LengthSquared();
    }
    return inertia > 0 ? float(l / inertia) : 0.0f;
}

// Swapping empties the stored list, so each destroyed id is handed out once.
std::vector<int32_t> PhysicsParticleSystem::TakeDestroyedGroups() {
    std::vector<int32_t> out;
    out.swap(m_destroyedGroups);
    return out;
}

// ---------------------------------------------------------------- the step

void PhysicsParticleSystem::RemoveZombies() {
    bool any = false;
    // Without marked particles the copying of every array is skipped.
    for (uint32_t f : m_flags) any |= (f & kParticleZombie) != 0;
    if (any) {
        std::vector<int32_t> order;
        order.reserve(m_flags.size());
        for (int32_t i = 0; i < Count(); ++i)
            if (!(m_flags[size_t(i)] & kParticleZombie)) order.push_back(i);
        Reorder(order);
        RefreshGroupRanges();
    }
    // Groups that destroy themselves go once empty (a group made empty goes at its first step).
    for (size_t i = 0; i < m_groups.size();) {
        if (m_groups[i]->count == 0 && m_groups[i]->destroyAutomatically) {
            m_destroyedGroups.push_back(m_groups[i]->id);
            // Erasing in place keeps the groups in id order; the index stays put because the next
            // group has moved into it.
            m_groups.erase(m_groups.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

// Finds pairs closer than a diameter. Cells are one diameter wide, so such pairs share a cell or
// lie in adjoining ones, and sorting by key puts each cell's particles side by side.
void PhysicsParticleSystem::FindContacts() {
    m_contacts.clear();
    const float diameter = 2.0f * m_radius;
    const float inverse = 1.0f / diameter;
    m_proxies.clear();
    for (int32_t i = 0; i < Count(); ++i) {
        const b2Vec2 p = m_position[size_t(i)];
        int64_t cx, cy;
        if (!Cell(p.x, inverse, &cx) || !Cell(p.y, inverse, &cy)) continue;
        m_proxies.emplace_back(CellKey(cx, cy), i);
    }
    std::sort(m_proxies.begin(), m_proxies.end());
    const float d2 = diameter * diameter;
    // Particles piled on one spot would make contacts by the square of their number: beyond 32 a
    // particle on average, the rest of the step's contacts are dropped.
    const size_t maxContacts = size_t(Count()) * 32;
    auto pair = [&](int32_t a, int32_t b) {
        if (m_contacts.size() >= maxContacts) return;
        const b2Vec2 r = m_position[size_t(b)] - m_position[size_t(a)];
        const float rr = r.LengthSquared();
        // Negated so that a NaN distance makes no contact.
        if (!(rr < d2)) return;
        const float dist = std::sqrt(rr);
        // Particles on the same spot have no direction between them, so a fixed one is used to let
        // them separate.
        const b2Vec2 n = dist > b2_epsilon ? (1.0f / dist) * r : b2Vec2(0, 1);
        // Weight falls from 1 on the same spot to 0 a diameter apart: with diameter 0.2, a
        // distance of 0.15 gives 0.25. The normal points from a to b.
        m_contacts.push_back({a, b, 1.0f - dist * inverse, n});
    };
    auto findCell = [&](uint64_t key) {
        // No particle has index -1, so the search lands on the cell's first entry.
        return std::lower_bound(m_proxies.begin(), m_proxies.end(), std::make_pair(key, int32_t(-1)));
    };
    const auto end = m_proxies.end();
    for (auto cell = m_proxies.begin(); cell != end && m_contacts.size() < maxContacts;) {
        auto cellEnd = cell;
        while (cellEnd != end && cellEnd->first == cell->first) ++cellEnd;
        const uint64_t key = cell->first;
        // Same cell, then the right, lower-left, lower and lower-right cells (y grows downwards here only
        // by name: any four of the eight halves the neighbours).
        for (auto a = cell; a != cellEnd && m_contacts.size() < maxContacts; ++a)
            for (auto b = a + 1; b != cellEnd && m_contacts.size() < maxContacts; ++b) pair(a->second, b->second);
        // Each pair of adjoining cells is visited from one side only, so no pair of particles is
        // listed twice.
        const uint64_t neighbours[4] = {key + 1, key + (uint64_t(1) << 32) - 1, key + (uint64_t(1) << 32),
                                        key + (uint64_t(1) << 32) + 1};
        for (uint64_t nk : neighbours) {
            for (auto b = findCell(nk); b != end && b->first == nk && m_contacts.size() < maxContacts; ++b)
                for (auto a = cell; a != cellEnd; ++a) pair(a->second, b->second);
        }
        cell = cellEnd;
    }
}

// Searches the box swept by the particle over the coming step, but measures distance from where it
// is now. Each child of a fixture can add its own contact.
void PhysicsParticleSystem::FindBodyContacts(float dt) {
    m_bodyContacts.clear();
    if (!m_world || m_world->GetBodyCount() == 0) return;
    FixtureCollector collector(m_found);
    const b2Vec2 extent(m_radius, m_radius);
    for (int32_t i = 0; i < Count(); ++i) {
        const b2Vec2 p = m_position[size_t(i)];
        const b2Vec2 q = p + dt * m_velocity[size_t(i)];
        if (!Finite(p) || !Finite(q)) continue;
        b2AABB box;
        box.lowerBound = b2Min(p, q) - extent;
        box.upperBound = b2Max(p, q) + extent;
        m_found.clear();
        m_world->QueryAABB(&collector, box);
        for (b2Fixture* f : m_found) {
            const b2Shape* shape = f->GetShape();
            const b2Transform& xf = f->GetBody()->GetTransform();
            for (int32_t child = 0; child < shape->GetChildCount(); ++child) {
                float d;
                b2Vec2 n;
                if (!ShapeDistance(shape, child, xf, p, &d, &n) || d >= m_radius) continue;
                // Weight is 0 at one radius away, 1 on the surface and more inside: with radius
                // 0.1, a distance of 0.05 gives 0.5 and -0.1 gives 2. It is capped from four radii
                // deep.
                m_bodyContacts.push_back({i, f, std::min(1.0f - d / m_radius, kMaxWeight), n, d});
            }
        }
    }
}

// Replaces each particle's velocity by the group's mean plus its spin about the centre, which
// keeps the group's momentum. It has to follow all the contact work, or later changes would pull
// the members apart again.
void PhysicsParticleSystem::SolveRigid() {
    for (auto& gp : m_groups) {
        PhysicsParticleGroup& g = *gp;
        if (!(g.groupFlags & kParticleGroupRigid) || g.count == 0) continue;
        const b2Vec2 c = GroupCentre(g.id), v = GroupLinearVelocity(g.id);
        const float w = GroupAngularVelocity(g.id);
        if (!Finite(c) || !Finite(v) || !std::isfinite(w)) continue;
        for (int32_t i = g.first; i < g.first + g.count; ++i) {
            const b2Vec2 r = m_position[size_t(i)] - c;
            m_velocity[size_t(i)] = v + b2Vec2(-w * r.y, w * r.x);
        }
    }
}

// Stores each rigid group's centre and its particles' offsets from it, for RestoreRigidShapes.
// Both skip groups by the same test in the same order, as centres are matched by position in the
// list.
void PhysicsParticleSystem::RecordRigidShapes() {
    m_rigidOffset.resize(m_position.size());
    m_rigidCentre.clear();
    for (auto& gp : m_groups) {
        const PhysicsParticleGroup& g = *gp;
        if (!(g.groupFlags & kParticleGroupRigid) || g.count == 0) continue;
        const b2Vec2 c = GroupCentre(g.id);
        m_rigidCentre.push_back(c);
        for (int32_t i = g.first; i < g.first + g.count; ++i) m_rigidOffset[size_t(i)] = m_position[size_t(i)] - c;
    }
}

void PhysicsParticleSystem::RestoreRigidShapes() {
    // Whatever moved the particles one by one (surfaces, lifts out of shapes) becomes one move of the
    // whole group: the best fit of the shape the step began with, turned about the new centre.
    size_t k = 0;
    for (auto& gp : m_groups) {
        PhysicsParticleGroup& g = *gp;
        if (!(g.groupFlags & kParticleGroupRigid) || g.count == 0) continue;
        // Advanced before any skip below, so that the following groups still meet their own
        // centres.
        const b2Vec2 before = m_rigidCentre[k++];
        const b2Vec2 c = GroupCentre(g.id);
        if (!Finite(c) || !Finite(before)) continue;
        double dotSum = 0, crossSum = 0;
        for (int32_t i = g.first; i < g.first + g.count; ++i) {
            const b2Vec2 r = m_rigidOffset[size_t(i)], q = m_position[size_t(i)] - c;
            dotSum += b2Dot(r, q);
            crossSum += Cross(r, q);
        }
        // The angle that best lays the recorded offsets over the present ones in the least-squares
        // sense. If every offset has turned a quarter turn, the dot sum is 0 and the cross sum
        // positive, giving pi/2.
        const float turn = (dotSum != 0 || crossSum != 0) ? float(std::atan2(crossSum, dotSum)) : 0.0f;
        if (!std::isfinite(turn)) continue;
        const b2Rot rot(turn);
        for (int32_t i = g.first; i < g.first + g.count; ++i)
            m_position[size_t(i)] = c + b2Mul(rot, m_rigidOffset[size_t(i)]);
        // The group's origin need not be its centre, so its offset from the old centre is turned
        // and carried along too.
        g.transform.p = c + b2Mul(rot, g.transform.p - before);
        g.transform.q.Set(g.transform.q.GetAngle() + turn);
    }
}

// Casts the particle's centre along its path, so a fast particle does not jump through a thin
// shape.
void PhysicsParticleSystem::Move(float dt) {
    for (int32_t i = 0; i < Count(); ++i) {
        if (m_flags[size_t(i)] & kParticleWall) continue;
        const b2Vec2 p = m_position[size_t(i)];
        b2Vec2 q = p + dt * m_velocity[size_t(i)];
        if (m_world && m_world->GetBodyCount() > 0 && Finite(p) && Finite(q) && !(p == q)) {
            // A move that crosses a surface stops just off it, its velocity into the surface dropped.
            b2AABB box;
            box.lowerBound = b2Min(p, q);
            box.upperBound = b2Max(p, q);
            m_found.clear();
            FixtureCollector collector(m_found);
            m_world->QueryAABB(&collector, box);
            float best = 1.0f;
            b2Vec2 normal(0, 0);
            for (b2Fixture* f : m_found) {
                for (int32_t child = 0; child < f->GetShape()->GetChildCount(); ++child) {
                    // The ray is cut at the nearest hit so far, so each further hit can only be
                    // closer.
                    b2RayCastInput in{p, q, best};
                    b2RayCastOutput out;
                    if (f->RayCast(&out, in, child) && out.fraction < best) {
                        best = out.fraction;
                        normal = out.normal;
                    }
                }
            }
            if (best < 1.0f) {
                q = p + best * (q - p) + kSlop * normal;
                b2Vec2& v = m_velocity[size_t(i)];
                const float vn = b2Dot(v, normal);
                // Only motion into the surface is removed; sliding along it and leaving it are
                // kept.
                if (vn < 0) v -= vn * normal;
            }
        }
        m_position[size_t(i)] = q;
    }
}

// Advances everything by dt seconds. The order matters: shapes are recorded after compaction,
// contacts are found before they are used, and velocities are final before Move.
void PhysicsParticleSystem::Step(float dt) {
    RemoveZombies();
    // Marked particles and empty groups are cleared even when no time passes.
    if (!(dt > 0) || Count() == 0) return;
    RecordRigidShapes();
    const int32_t n = Count();
    const float diameter = 2.0f * m_radius;
    // For radius 0.1 and a step of 1/60 second this is 12 metres per second; contact strengths are
    // scaled by it.
    const float critical = diameter / dt;  // a particle's diameter in one step
    const float mass = ParticleMass();
    // An unusable mass only stops the impulses on bodies; the particles still react.
    const bool massOk = std::isfinite(mass) && mass > 0;

    // Gravity first, so that the contacts below see where the particles are heading.
    const b2Vec2 gravity = m_world ? dt * m_gravityScale * m_world->GetGravity() : b2Vec2(0, 0);
    for (int32_t i = 0; i < n; ++i)
        if (!(m_flags[size_t(i)] & kParticleWall)) m_velocity[size_t(i)] += gravity;

    FindContacts();
    FindBodyContacts(dt);

    // Which particles are free to move, and the rigid-group test of a pair.
    auto moves = [&](int32_t i) { return (m_flags[size_t(i)] & kParticleWall) == 0; };
    auto groupFlags = [&](int32_t i) {
        // Looked up by id, since ungrouped particles hold -1 and read as having no flags.
        const int32_t id = m_group[size_t(i)];
        const PhysicsParticleGroup* g = id >= 0 ? Group(id) : nullptr;
        return g ? g->groupFlags : 0u;
    };
    // Splits a relative velocity change between the two particles: each takes half, a wall none.
    auto share = [&](int32_t a, int32_t b, b2Vec2 dv) {
        const bool ma = moves(a), mb = moves(b);
        // Half to each side changes the relative velocity by the whole dv and keeps the pair's
        // momentum, as masses are equal. Beside a wall, the free particle takes all of it.
        if (ma && mb) {
            m_velocity[size_t(a)] -= 0.5f * dv;
            m_velocity[size_t(b)] += 0.5f * dv;
        } else if (ma) {
            m_velocity[size_t(a)] -= dv;
        } else if (mb) {
            m_velocity[size_t(b)] += dv;
        }
    };

    // Weights: how crowded each particle is.
    m_weight.assign(size_t(n), 0.0f);
    for (const Contact& c : m_contacts) {
        m_weight[size_t(c.a)] += c.weight;
        m_weight[size_t(c.b)] += c.weight;
    }
    for (const BodyContact& c : m_bodyContacts) m_weight[size_t(c.index)] += c.weight;

    // Pressure: excess weight pushes apart (powder and walls make none of their own).
    m_pressure.assign(size_t(n), 0.0f);
    for (int32_t i = 0; i < n; ++i) {
        if (m_flags[size_t(i)] & (kParticlePowder | kParticleWall)) continue;
        // Weight 0.8 gives no pressure, 3 gives 2, and 9 is capped to 5 and gives 4.
        m_pressure[size_t(i)] = std::max(0.0f, std::min(m_weight[size_t(i)], kMaxWeight) - kMinWeight);
    }
    for (const Contact& c : m_contacts) {
        const float h = m_pressure[size_t(c.a)] + m_pressure[size_t(c.b)];
        // The factor 2 undoes the halving in share. At critical 12, weight 0.5 and h 2, two free
        // particles each gain 0.6 metres per second, while one beside a wall gains 1.2.
        if (h > 0) share(c.a, c.b, 2.0f * kPressureStrength * critical * c.weight * h * c.normal);
    }
    for (const BodyContact& c : m_bodyContacts) {
        if (!moves(c.index)) continue;
        // Adding the contact's own weight makes a surface push back on a lone particle that has no
        // pressure.
        const float h = m_pressure[size_t(c.index)] + c.weight;
        const b2Vec2 dv = kPressureStrength * critical * c.weight * h * c.normal;
        m_velocity[size_t(c.index)] += dv;
        b2Body* body = c.fixture->GetBody();
        // The body receives the opposite of the momentum the particle gained.
        const b2Vec2 impulse = -mass * dv;
        if (massOk && body->GetType() == b2_dynamicBody && Finite(impulse))
            body->ApplyLinearImpulse(impulse, m_position[size_t(c.index)], true);
    }

    // Damping: approaching pairs lose part of their closing speed.
    const float damping = std::isfinite(m_damping) ? std::clamp(m_damping, 0.0f, 1.0f) : 0.0f;
    for (const Contact& c : m_contacts) {
        // Velocities are read afresh for each contact, so changes made by earlier pairs count.
        // Negative means closing, because the normal points from a to b.
        const float vn = b2Dot(m_velocity[size_t(c.b)] - m_velocity[size_t(c.a)], c.normal);
        if (!(vn < 0)) continue;
        // Takes the larger of the damping share and a share that grows with speed up to one half.
        // Damping 0.5 at weight 0.4 gives 0.2; closing at 3 with critical 12 gives 0.25, so k is
        // 0.25 and 2.25 remains.
        const float k = std::min(std::max(damping * c.weight, std::min(-vn / critical, 0.5f)), 1.0f);
        share(c.a, c.b, -k * vn * c.normal);
    }
    for (const BodyContact& c : m_bodyContacts) {
        if (!moves(c.index)) continue;
        b2Body* body = c.fixture->GetBody();
        const b2Vec2 p = m_position[size_t(c.index)];
        b2Vec2& v = m_velocity[size_t(c.index)];
        // Measured against the body's surface at that point, its spin included, so a particle
        // riding a moving body is not slowed.
        const float vn = b2Dot(v - body->GetLinearVelocityFromWorldPoint(p), c.normal);
        if (!(vn < 0)) continue;
        // Close to the surface the whole closing speed goes; further out, the damping's share.
        const float k = c.distance < 0.5f * m_radius ? 1.0f
                                                      : std::min(std::max(damping * c.weight, std::min(-vn / critical, 0.5f)), 1.0f);
        const b2Vec2 dv = -k * vn * c.normal;
        v += dv;
        const b2Vec2 impulse = -mass * dv;
        if (massOk && body->GetType() == b2_dynamicBody && Finite(impulse)) body->ApplyLinearImpulse(impulse, p, true);
    }
    // A particle deep in a shape is lifted out towards its surface.
    for (const BodyContact& c : m_bodyContacts) {
        if (!moves(c.index) || c.distance >= 0.25f * m_radius) continue;
        // Covers half the gap to a quarter radius outside the surface: with radius 0.1, a distance
        // of -0.05 lifts by 0.0375. It follows the impulses so that those act at the contact's
        // original position.
        m_position[size_t(c.index)] += 0.5f * (0.25f * m_radius - c.distance) * c.normal;
    }

    // Viscous particles take on their neighbours' velocity; powder pushes apart at close range; solid
    // groups push other particles out.
    for (const Contact& c : m_contacts) {
        const uint32_t fa = m_flags[size_t(c.a)], fb = m_flags[size_t(c.b)];
        if ((fa | fb) & kParticleViscous) {
            // Moves the two velocities towards each other; at weight 0.4 a tenth of the difference
            // goes.
            share(c.a, c.b, -kViscousStrength * c.weight * (m_velocity[size_t(c.b)] - m_velocity[size_t(c.a)]));
        }
        if (((fa | fb) & kParticlePowder) && c.weight > kPowderWeight)
            share(c.a, c.b, kPowderStrength * critical * (c.weight - kPowderWeight) * c.normal);
        // Two ungrouped particles share the id -1 and are passed over, while an ungrouped one
        // beside a solid group is pushed out.
        if (m_group[size_t(c.a)] != m_group[size_t(c.b)] &&
            ((groupFlags(c.a) | groupFlags(c.b)) & kParticleGroupSolid) && c.weight > kPowderWeight)
            share(c.a, c.b, kEjectionStrength * critical * (c.weight - kPowderWeight) * c.normal);
    }

    SolveRigid();
    // Walls in a rigid group were just given its motion, and others may hold a velocity set from
    // outside; both end at zero.
    for (int32_t i = 0; i < n; ++i)
        if (!moves(i)) m_velocity[size_t(i)].SetZero();
    Move(dt);
    RestoreRigidShapes();
}

// ---------------------------------------------------------------- group slots

int32_t PhysicsParticleGroupSlots::Add(int32_t groupId) {
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] >= 0) continue;
        slots[i] = groupId;
        return int32_t(i);
    }
    const size_t old = slots.size();
    slots.resize((old * 3 + 3) / 2, -1);
    slots[old] = groupId;
    return int32_t(old);
}

// A slot outside the table and an empty one both read as -1, an id no group lookup matches.
int32_t PhysicsParticleGroupSlots::IdAt(int32_t slot) const {
    return slot >= 0 && size_t(slot) < slots.size() ? slots[size_t(slot)] : -1;
}

void PhysicsParticleGroupSlots::Clear(int32_t slot) {
    if (slot >= 0 && size_t(slot) < slots.size()) slots[size_t(slot)] = -1;
}

// Frees every slot holding one of the ids, so that Add can hand them out again.
void PhysicsParticleGroupSlots::Forget(const std::vector<int32_t>& ids) {
    for (int32_t id : ids)
        for (int32_t& s : slots)
            if (s == id) s = -1;
}
