// Random sequences of particle operations, read from bytes: creating, deleting, region deletion, groups
// (made, joined, deleted, read), flags, settings and steps, on a particle system in a small world with a
// static box and a dynamic body. The unit test feeds it bytes from a fixed generator; the fuzz harness
// feeds it libFuzzer's. Numbers come as two bytes each: a scaled value, or (first byte 0xFF) one of the
// awkward values (0, -0, NaN, the infinities, huge and tiny).
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <box2d/box2d.h>

#include "physics/physics_particles.h"

namespace particleseq {

// Hands out the input front to back. It keeps only a pointer to the bytes, so they must outlive
// it.
class Reader {
public:
    Reader(const uint8_t* d, size_t n) : data(d), size(n) {}
    bool More() const { return at < size; }
    // Past the end this gives 0 without moving, so an operation cut short by the end of the input
    // still finishes, with zeros for its missing operands.
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // A number around +-range.
    float Number(float range) {
        const uint8_t hi = Byte(), lo = Byte();
        if (hi == 0xFF) {
            const float odd[8] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  1e30f, -1e30f, 1e-30f};
            return odd[lo % 8];
        }
        // The two bytes form a signed 16-bit value, so the result lies in [-range, range): 0x40
        // 0x00 is 16384, half the range, and 0x80 0x00 is -range itself.
        return float(int16_t(uint16_t(hi << 8 | lo))) / 32768.0f * range;
    }
    b2Vec2 Point(float range) {
        // x is read in a statement of its own because C++ leaves the order of argument evaluation
        // open; with both reads inside the call, the coordinates could swap between compilers.
        const float x = Number(range);
        return b2Vec2(x, Number(range));
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// Runs the operations the bytes give, at most `maxSteps` steps; false when a group's index range was
// found holding a particle of another group.
inline bool Run(const uint8_t* data, size_t size, int maxSteps = 64) {
    b2World world(b2Vec2(0, 10));
    {
        b2BodyDef bd;
        b2Body* ground = world.CreateBody(&bd);
        b2PolygonShape box;
        box.SetAsBox(10, 0.5f, b2Vec2(0, 5), 0);
        ground->CreateFixture(&box, 0);
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(-10, -5), b2Vec2(-10, 5));
        ground->CreateFixture(&edge, 0);
        b2Vec2 chain[4] = {{10, -5}, {10, 5}, {12, 6}, {14, 5}};
        b2ChainShape c;
        c.CreateChain(chain, 4, chain[0], chain[3]);
        ground->CreateFixture(&c, 0);
        bd.type = b2_dynamicBody;
        bd.position.Set(0, 0);
        b2Body* ball = world.CreateBody(&bd);
        b2CircleShape circle;
        circle.m_radius = 1;
        ball->CreateFixture(&circle, 1);
    }
    PhysicsParticleSystem ps(&world);
    ps.SetRadius(0.25f);
    std::vector<int32_t> groups;
    Reader r(data, size);
    int steps = 0;
    bool ok = true;
    // Ids are never taken off the list, so later operations also name groups already joined or
    // deleted. Before the first group is made, the byte gives an id from -128 to 127.
    auto groupArg = [&]() { return groups.empty() ? int32_t(r.Byte()) - 128 : groups[r.Byte() % groups.size()]; };
    auto shapeArg = [&]() {
        switch (r.Byte() % 4) {
        case 0: return PhysicsParticleShape::Circle(r.Number(3));
        case 1: {
            const float hw = r.Number(3);
            return PhysicsParticleShape::Box(hw, r.Number(3));
        }
        case 2: {
            b2Vec2 pts[12];
            // At most 11 points, within the 12 of the array; counts of 0, 1 and 2 are possible, so
            // shapes without an area are tried too.
            const int32_t n = r.Byte() % 12;
            for (int32_t i = 0; i < n; ++i) pts[i] = r.Point(4);
            return PhysicsParticleShape::Polygon(pts, n);
        }
        default: return PhysicsParticleShape{};
        }
    };
    // Each pass uses up at least the operation byte, so the loop ends with the input. Shape
    // deletion and group creation own two of the twelve values each, so they come up about twice
    // as often as the others.
    while (r.More()) {
        switch (r.Byte() % 12) {
        case 0: {
            const uint32_t flags = r.Byte();
            const b2Vec2 p = r.Point(12);
            ps.CreateParticle(flags, p, r.Point(20), PhysicsParticleColour{1, 2, 3, 4}, int32_t(r.Byte()) - 8);
            break;
        }
        case 1: ps.DestroyParticle(int32_t(int16_t(uint16_t(r.Byte() << 8 | r.Byte())))); break;
        case 2:
        case 3: {
            const PhysicsParticleShape s = shapeArg();
            b2Transform xf;
            const b2Vec2 at = r.Point(12);
            xf.Set(at, r.Number(7));
            ps.DestroyParticlesInShape(s, xf);
            break;
        }
        case 4:
        case 5: {
            PhysicsParticleGroupDef def;
            def.flags = r.Byte();
            def.groupFlags = r.Byte() % 4;
            def.position = r.Point(12);
            def.angle = r.Number(7);
            def.linearVelocity = r.Point(10);
            def.angularVelocity = r.Number(10);
            def.destroyAutomatically = (r.Byte() & 1) != 0;
            groups.push_back(ps.CreateGroup(def, shapeArg()));
            break;
        }
        case 6: {
            const int32_t a = groupArg();
            ps.JoinGroups(a, groupArg());
            break;
        }
        case 7: ps.DestroyGroupParticles(groupArg()); break;
        case 8: {
            const int32_t i = ps.Count() > 0 ? int32_t(r.Byte()) % ps.Count() : 0;
            const uint32_t f = r.Byte();
            if (i < ps.Count()) ps.SetFlags(i, f);
            ps.SetGroupFlags(groupArg(), r.Byte());
            break;
        }
        case 9:
            switch (r.Byte() % 5) {
            case 0: ps.SetRadius(std::fabs(r.Number(1)) + 0.1f); break;
            case 1: ps.SetDensity(r.Number(5)); break;
            case 2: ps.SetDamping(r.Number(2)); break;
            case 3: ps.SetGravityScale(r.Number(4)); break;
            default: ps.SetMaxCount(int32_t(r.Byte()) * 8); break;
            }
            break;
        case 10: {
            const float dt = (r.Byte() % 4 == 0) ? r.Number(1) : 1.0f / 60.0f;
            // This leaves the switch, not the loop: once the steps are used up, the other
            // operations still run. dt has been read by then, so the limit does not shift how
            // later bytes are decoded.
            if (steps++ >= maxSteps) break;
            // The world gets only a dt inside (0, 1), or 1/60 in its place, while the particle
            // system is handed the raw value, be it negative, zero or NaN.
            world.Step(std::isfinite(dt) && dt > 0 && dt < 1 ? dt : 1.0f / 60.0f, 4, 2);
            ps.Step(dt);
            ps.TakeDestroyedGroups();
            break;
        }
        default: {
            const int32_t g = groupArg();
            volatile float sink = ps.GroupMass(g) + ps.GroupInertia(g) + ps.GroupCentre(g).x +
                                  ps.GroupLinearVelocity(g).y + ps.GroupAngularVelocity(g);
            (void)sink;
            // A group's particles are the indices from first up to, but not including, first +
            // count: first 5 and count 3 checks 5, 6 and 7. One mismatch leaves ok false for the
            // rest of the run.
            if (const PhysicsParticleGroup* grp = ps.Group(g)) {
                for (int32_t i = grp->first; i < grp->first + grp->count; ++i)
                    ok &= ps.GroupOf(i) == g;
            }
            break;
        }
        }
    }
    return ok;
}

}  // namespace particleseq
