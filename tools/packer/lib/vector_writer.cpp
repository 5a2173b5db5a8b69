#include "packer/lib/vector_writer.h"

#include <cstring>

namespace packer {
namespace {
struct Out {
    std::vector<uint8_t> b;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void Raw(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
    void Pad() {
        while (b.size() % 4) b.push_back(0);
    }
};

void WriteFill(Out& o, int32_t version, const VectorFillSpec& f) {
    o.I32(f.type);
    if (f.type == 1) {
        o.U32(f.colour);
    } else if (f.type == 2) {
        o.I32(f.gradientKind);
        if (version >= 8) o.U32(0);
        for (float t : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) o.F32(t);
        for (int i = 0; i < 3; ++i) o.U32(0);
        o.U32(f.stopCountWord.value_or(uint32_t(f.stops.size())));
        for (const auto& [position, colour] : f.stops) {
            o.I32(position);
            o.U32(colour);
        }
    } else if (f.type == 3) {
        o.U32(f.mode);
        o.I32(f.bitmapId);
        for (float t : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) o.F32(t);
        for (int i = 0; i < 3; ++i) o.U32(0);
    }
}

void WriteMesh(Out& o, int32_t version, const VectorMeshSpec& m) {
    const uint32_t vertices = uint32_t(m.positions.size() / 2);
    const uint32_t header[8] = {0, uint32_t(m.fill), 0, vertices, 0, uint32_t(m.triangles.size()), 0, 0};
    for (uint32_t h : header) o.U32(h);
    if (version >= 5) o.U32(0), o.U32(0);
    if (version >= 6) o.U32(0), o.U32(0);
    for (size_t i = 0; i < vertices * 2; ++i) o.F32(m.positions[i]);
    for (const auto& t : m.triangles)
        for (uint16_t v : t) o.U32(v);
}
}  // namespace

std::vector<uint8_t> MaskRuns(const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < pixels.size()) {
        const uint8_t v = pixels[i] ? 1 : 0;
        size_t n = 1;
        while (i + n < pixels.size() && n < 128 && (pixels[i + n] ? 1 : 0) == v) ++n;
        out.push_back(uint8_t(v << 7 | (n - 1)));
        i += n;
    }
    return out;
}

std::vector<uint8_t> BuildVectorData(const VectorDataSpec& s) {
    Out o;
    const uint32_t tables = uint32_t(s.jpegTables.size());
    if (s.version == 4) {
        o.U32(tables);
    } else {
        o.U32(0x80000000u | tables);
        o.I32(s.version);
    }
    o.Raw(s.jpegTables);
    o.Pad();
    o.U32(s.itemCountWord.value_or(uint32_t(s.items.size())));
    for (const VectorItemSpec& it : s.items) {
        o.I32(it.type);
        o.I32(it.id);
        if (it.type == 1) {
            for (int i = 0; i < 4; ++i) o.U32(0);
            o.U32(uint32_t(it.subShapes.size()));
            for (const VectorSubShapeSpec& sub : it.subShapes) {
                o.U32(uint32_t(sub.fills.size()));
                o.U32(uint32_t(sub.lineColours.size()));
                o.U32(uint32_t(sub.meshes.size()));
                for (const auto& f : sub.fills) WriteFill(o, s.version, f);
                for (uint32_t c : sub.lineColours) o.U32(c);
                for (const auto& m : sub.meshes) WriteMesh(o, s.version, m);
            }
        } else if (it.type == 2) {
            o.I32(it.imageKind);
            o.U32(it.width);
            o.U32(it.height);
            if (s.version >= 8) {
                o.I32(it.pageItem);
            } else {
                o.U32(uint32_t(it.block1.size()));
                o.U32(uint32_t(it.block2.size()));
                o.U32(uint32_t(it.block3.size()));
                o.Raw(it.block1);
                o.Raw(it.block2);
                o.Raw(it.block3);
                o.Pad();
            }
        }
    }
    o.U32(0);
    o.U32(s.frameCountWord.value_or(uint32_t(s.frames.size())));
    for (float b : s.bounds) o.F32(b);
    o.U32(s.maskCountWord.value_or(uint32_t(s.masks.size())));
    o.U32(s.maskWidth);
    o.U32(s.maskHeight);
    for (const VectorFrameSpec& f : s.frames) {
        o.U32(uint32_t(f.objects));
        for (float b : f.bounds) o.F32(b);
        for (int i = 0; i < f.objects * 25; ++i) o.U32(0);
    }
    for (const auto& m : s.masks) {
        o.U32(uint32_t(m.size()));
        o.Raw(m);
        o.Pad();
    }
    return o.b;
}

}  // namespace packer
