// The frame the vector-sprite benches draw: 2,000 solid triangles (10 display objects of one 200-triangle
// strip), loaded into a vector sprite on the null device once per program.
#pragma once
#include <cstdlib>
#include <vector>

#include "assets/sprite.h"
#include "assets/vector_shape.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "packer/lib/vector_writer.h"

namespace {
constexpr int kObjects = 10, kTrianglesPerShape = 200;

// A strip of 200 triangles along x (twips), filled solid.
packer::VectorDataSpec Scene() {
    packer::VectorDataSpec v;
    v.version = 6;
    packer::VectorItemSpec shape;
    shape.id = 1;
    packer::VectorSubShapeSpec sub;
    sub.fills.push_back({});
    packer::VectorMeshSpec m;
    for (int i = 0; i <= kTrianglesPerShape / 2; ++i) {
        m.positions.insert(m.positions.end(), {float(i * 100), 0.0f, float(i * 100), 400.0f});
    }
    for (int i = 0; i < kTrianglesPerShape / 2; ++i) {
        const uint16_t a = uint16_t(2 * i), b = uint16_t(2 * i + 1), c = uint16_t(2 * i + 2), d = uint16_t(2 * i + 3);
        m.triangles.push_back({a, c, d});
        m.triangles.push_back({a, d, b});
    }
    sub.meshes.push_back(m);
    shape.subShapes.push_back(sub);
    v.items.push_back(shape);
    v.bounds = {0, 10000, 0, 4600};  // twips: 500 x 230 pixels
    packer::VectorFrameSpec f;
    for (int o = 0; o < kObjects; ++o) {
        packer::VectorObjectSpec obj;
        obj.depth = o + 1;
        obj.matrix = {1, 0, 0, 0, 1, float(o * 420)};
        f.displayList.push_back(obj);
    }
    v.frames.push_back(f);
    return v;
}

struct Fixture {
    CSprite sprite;
    Fixture() {
        GR_Display_ResetState();
        GR_Display_SetClientSize(800, 600);
        if (!GR_D3D_Init(nullptr, 800, 600, 0)) std::abort();
        Start_Frame();
        const std::vector<uint8_t> data = packer::BuildVectorData(Scene());
        sprite.kind = SPRITE_KIND_VECTOR;
        if (!sprite.LoadVectorData(data.data(), uint32_t(data.size()), 0, 0)) std::abort();
    }
};
Fixture& TheFixture() {
    static Fixture f;
    return f;
}
}  // namespace
