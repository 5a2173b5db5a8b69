// Writes vector-shape data: the content of a ".qds" file and the vector part of a SPRT record (layout in
// src/assets/vector_shape.h). Everything is written as given, so fixtures of broken data are possible: a
// triangle may name a vertex that does not exist, and the override words replace real counts.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace packer {

struct VectorFillSpec {
    int32_t type = 1;  // 1 solid, 2 gradient, 3 bitmap, other: no fill
    uint32_t colour = 0xFFFFFFFF;
    int32_t gradientKind = 0;                         // 0 linear, 1 radial
    std::vector<std::pair<int32_t, uint32_t>> stops;  // position, colour
    int32_t bitmapId = 0;
    uint32_t mode = 0;
    std::optional<uint32_t> stopCountWord;
};

struct VectorMeshSpec {
    int32_t fill = 0;                                   // index into the sub-shape's fills, -1 none
    std::vector<float> positions;                       // x, y pairs
    std::vector<std::array<uint16_t, 3>> triangles;     // vertex indices
};

struct VectorSubShapeSpec {
    std::vector<VectorFillSpec> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorMeshSpec> meshes;
};

struct VectorItemSpec {
    int32_t type = 1;  // 1 shape, 2 bitmap, other: an empty item
    int32_t id = 0;
    std::vector<VectorSubShapeSpec> subShapes;
    // Bitmap items: the image kind (0-9), its size, and the page-item index (version 8 and later) or
    // the three data blocks (earlier versions).
    int32_t imageKind = 6;
    uint32_t width = 0, height = 0;
    int32_t pageItem = 0;
    std::vector<uint8_t> block1, block2, block3;
};

struct VectorFrameSpec {
    std::array<float, 4> bounds = {0, 0, 0, 0};  // left, right, top, bottom
    int objects = 0;                             // objects of zero words (the drawing reads them)
};

struct VectorDataSpec {
    int32_t version = 8;  // 4 is written as the plain header (no version word)
    std::vector<uint8_t> jpegTables;
    std::vector<VectorItemSpec> items;
    std::array<float, 4> bounds = {0, 0, 0, 0};  // left, right, top, bottom
    std::vector<VectorFrameSpec> frames;
    uint32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;  // run-length blocks (MaskRuns)
    std::optional<uint32_t> itemCountWord, frameCountWord, maskCountWord;
};

// Run-length block of a mask of one byte (0 or 1) per pixel: runs of up to 128 equal bytes, each one
// byte (value << 7) | (length - 1).
std::vector<uint8_t> MaskRuns(const std::vector<uint8_t>& pixels);
std::vector<uint8_t> BuildVectorData(const VectorDataSpec& spec);

}  // namespace packer
