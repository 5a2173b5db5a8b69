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
    std::array<float, 6> matrix = {1, 0, 0, 0, 1, 0};  // gradient and bitmap: a, b, tx, c, d, ty
};

// One piece: a fill part and a line part, each with its fringe (edges of two vertex indices, one x, y
// offset per vertex). Fringe counts are written from version 5 (fill) and 6 (line) on.
struct VectorMeshSpec {
    int32_t fill = 0;                                   // index into the sub-shape's fills, -1 none
    std::vector<float> positions;                       // x, y pairs
    std::vector<std::array<uint16_t, 3>> triangles;     // vertex indices
    int32_t line = -1;                                  // index into the sub-shape's line colours, -1 none
    uint32_t pairs = 0;                                 // unused pairs written after the positions
    std::vector<float> linePositions;
    std::vector<std::array<uint16_t, 3>> lineTriangles;
    std::vector<std::array<uint16_t, 2>> fillEdges, lineEdges;
    std::vector<float> fillOffsets, lineOffsets;        // x, y pairs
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

// A display object: drawn when `draw` is not 0, `item` indexes the item list, a mask when clipDepth > 0;
// colour multiply and add words m0..m3, a0..a3; matrix a, b, tx, c, d, ty (translation in twips).
struct VectorObjectSpec {
    uint32_t draw = 1;
    int32_t item = 0;
    int32_t depth = 1;
    int32_t clipDepth = 0;
    std::array<int32_t, 4> multiply = {256, 256, 256, 256};
    std::array<int32_t, 4> add = {0, 0, 0, 0};
    std::array<float, 4> bounds = {0, 0, 0, 0};
    std::array<float, 6> matrix = {1, 0, 0, 0, 1, 0};
};

struct VectorFrameSpec {
    std::array<float, 4> bounds = {0, 0, 0, 0};  // left, right, top, bottom
    int objects = 0;                             // objects of zero words after the display list
    std::vector<VectorObjectSpec> displayList;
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

// Reads the text description of vector data, one statement a line ('#' starts a comment):
//   version V | bounds L R T B | mask_size W H | mask ROW... (rows of 0 and 1)
//   shape ID | sub | fill solid COLOUR | fill linear|radial POS COLOUR POS COLOUR... | fill_matrix A B TX C D TY
//   line COLOUR | piece FILL LINE | verts X Y... | tris I J K... | line_verts X Y... | line_tris I J K...
//   fill_edges I J... | fill_offsets X Y... | line_edges I J... | line_offsets X Y...
//   frame L R T B | object ITEM DEPTH CLIP [A B TX C D TY] | object_colour M0 M1 M2 M3 A0 A1 A2 A3
// Numbers take C prefixes (0x...). False with a message naming the line when a statement is malformed.
bool ParseVectorText(const std::string& text, VectorDataSpec* out, std::string* error);

}  // namespace packer
