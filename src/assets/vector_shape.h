// Vector-shape data of vector sprites: the parsed form of a ".qds" file or of the vector part of a SPRT
// record. All words of the data are 32-bit little-endian; coordinates are in twentieths of a pixel (the
// drawing scales them by 0.05). The bounds (of all frames, of each frame and of each object) are kept in
// pixels: the parse scales them by 0.05. The parse copies everything it keeps, so the bytes may be freed after.
//
// Layout: header word H (bit 31: the low bits are the JPEG-tables length T and a version word V follows;
// otherwise T = H, V = 4); T bytes of shared JPEG tables padded to 4; item count N and N items; the frames
// header (kept word, frame count F, bounds left/right/top/bottom, mask count M, mask width, mask height);
// F frames; M run-length masks (length L, L bytes padded to 4).
#pragma once
#include <cstdint>
#include <vector>

struct CTexture;

enum VectorItemType : int32_t { VECTOR_ITEM_NONE = 0, VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };
enum VectorFillType : int32_t { VECTOR_FILL_NONE = 0, VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2,
                                VECTOR_FILL_BITMAP = 3 };

struct GradientStop {
    int32_t position;  // 0..255
    uint32_t colour;
};

struct GradientFill {
    int32_t kind = 0;  // 0 linear, 1 radial
    int32_t stopCount = 0;
    std::vector<GradientStop> stops;
    int32_t texture = -1;  // ramp texture
    CTexture* textureObject = nullptr;
    float transform[6] = {};  // m00, m10, tx, m01, m11, ty
};

struct VectorFill {
    int32_t type = VECTOR_FILL_NONE;
    uint32_t colour = 0;            // solid
    GradientFill gradient;          // gradient
    uint32_t mode = 0;              // bitmap
    int32_t bitmapItem = -1;        // bitmap: index of the first earlier item with the id, -1 none
    float transform[6] = {};        // bitmap
};

// The element arrays of a mesh, in file order: A vertex positions (2 words), B pairs, C triangles
// (three vertex indices), D pairs, E triples, G pairs, H pairs, I pairs, J pairs; each element is stored
// as its words.
enum { MESH_POSITIONS, MESH_B, MESH_TRIANGLES, MESH_D, MESH_E, MESH_G, MESH_H, MESH_I, MESH_J, MESH_ARRAYS };
constexpr int kMeshArrayWords[MESH_ARRAYS] = {2, 2, 3, 2, 3, 2, 2, 2, 2};

struct VectorMesh {
    uint32_t header[8] = {};
    int32_t fill = -1;  // index into the sub-shape's fills
    uint32_t counts[MESH_ARRAYS] = {};
    std::vector<uint32_t> arrays[MESH_ARRAYS];
    // Worked out once when the data are read, so that drawing need not scan indices: whether the fill's
    // fringe edges, the line part's triangles and the line part's fringe edges all name vertices of their
    // part (the fill's triangles always do: data where they do not are refused).
    bool fillEdgesFit = false, lineTrianglesFit = false, lineEdgesFit = false;
    const float* Positions() const { return reinterpret_cast<const float*>(arrays[MESH_POSITIONS].data()); }
};

struct VectorSubShape {
    std::vector<VectorFill> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorMesh> meshes;
};

struct BitmapItem {
    int32_t id = 0;
    int32_t texture = -1;
    CTexture* textureObject = nullptr;
    int32_t pageItem = -1;  // index into the sprite's page-item list (version 8 and later)
    int32_t width = 0, height = 0;
};

struct VectorItem {
    int32_t type = VECTOR_ITEM_NONE;
    int32_t id = 0;
    uint32_t shapeWords[4] = {};
    std::vector<VectorSubShape> subShapes;
    BitmapItem bitmap;
};

struct VectorObject {
    uint32_t header[4];
    uint32_t colourTransform[8];
    float bounds[4];  // pixels
    float transform[6];
};

struct VectorFrame {
    float bounds[4] = {};  // left, right, top, bottom, in pixels
    std::vector<VectorObject> objects;
};

struct VectorFrameList {
    uint32_t kept = 0;
    int32_t count = 0;
    float bounds[4] = {};  // left, right, top, bottom of all frames, in pixels
    VectorFrame* frames = nullptr;
    int32_t version = 4;
};

// Colour of a gradient at a position 0..255 (clamped); 0 without a fill or stops.
uint32_t VectorGradient_ColourAt(const GradientFill* fill, int32_t position);
// a - floor(a / b) * b when b > 0; a unchanged otherwise.
float Float_WrapModulo(float a, float b);

// The largest parts of vector data the parse accepts: masks are made of mask width x height bytes each.
constexpr int64_t kVectorMaxMaskBytes = int64_t(1) << 28;
static_assert(sizeof(VectorObject) == 88, "22 words kept of the 25 of an object");
