// The sprite asset, `CSprite`: an animated image with frames, an origin, a collision box, per-pixel
// collision masks and playback settings, in three kinds (bitmap, vector, skeleton).
//
// Frames are held one of two ways. Frames read from the game file have page items that point into the
// loaded file (not owned) and no bitmaps; their collision masks stay packed in the file until the first
// collision test unpacks them. Frames made at run time have one `CBitmap32` each, a texture made from it
// and an owned page item describing the whole bitmap: bitmap count = texture count = owned page-item
// count = frame count.
//
// The sprite owns its bitmaps, textures, unpacked masks, owned page items, vector data and skeleton data
// and frees them in Clear. Its name belongs to the sprite table (assets/sprite_table.h), which keeps
// `name` and `index` equal to the slot's. Everything runs on the main thread.
//
// Where the operations live: loading from the SPRT chunk, textures and page items in sprite.cpp;
// frames built at run time, copies, the box and the masks in sprite_frames.cpp; the collision tests in
// sprite_collision.cpp; images from files, pixels and texture pages in sprite_images.cpp; vector-shape
// data and the shape collision test in vector_shape.cpp; drawing in sprite_draw.cpp, vector frames and
// draw_shape in draw/vector_draw.cpp.
#pragma once
#include <cstdint>

class CBitmap32;
class TBitmap;
class BitmapLoader;
class CSkeletonSprite;
struct STexturePageItem;
struct VectorItem;
struct VectorFrameList;
struct GradientFill;
struct BitmapItem;

// One per-pixel mask of a frame: width x height bytes, row-major, each 0 or 1.
struct CollisionMask {
    int32_t size;
    uint8_t* bytes;
};

// A box of room or frame pixels, both ends inclusive.
struct SpriteRect {
    int32_t left, top, right, bottom;
};

enum SpriteKind : int32_t { SPRITE_KIND_BITMAP = 0, SPRITE_KIND_VECTOR = 1, SPRITE_KIND_SKELETON = 2 };
enum SpriteBoxMode : int32_t { SPRITE_BOX_AUTOMATIC = 0, SPRITE_BOX_FULL = 1, SPRITE_BOX_MANUAL = 2 };
// Shapes of a built frame mask (`sprite_collision_mask`).
enum SpriteMaskShape : int32_t { SPRITE_MASK_PRECISE = 0, SPRITE_MASK_RECTANGLE = 1, SPRITE_MASK_ELLIPSE = 2,
                                 SPRITE_MASK_DIAMOND = 3 };
// The stored frame count of a skeleton sprite: its frames come from its animation.
constexpr int32_t kSkeletonFrameCount = 2147483647;

// What a frame is drawn from: a file page item, or else a texture-table index (-1 none).
struct SpriteFrameTexture {
    STexturePageItem* item;
    int32_t texture;
};

// Where a SPRT record lies: the loaded file, the record's offset in it, and the end of the chunk that
// holds it (the record and its kind data must end there).
struct SpriteRecordSource {
    const uint8_t* file;
    uint32_t fileSize;
    uint32_t offset;
    uint32_t chunkEnd;
    bool newVersionMode;
    // Room for the record's page-item pointers that outlives the sprite (the table's arena); null: the
    // sprite allocates its own.
    STexturePageItem** (*pointerRoom)(uint32_t count) = nullptr;
};

class CSprite {
public:
    CSprite();
    ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // ---- fields, in this order -------------------------------------------------------------------
    int32_t bboxMode;                 // SpriteBoxMode
    int32_t bboxLeft, bboxTop, bboxRight, bboxBottom;
    int32_t frameCount;               // kSkeletonFrameCount for skeleton sprites
    int32_t width, height;
    int32_t xOrigin, yOrigin;
    int32_t cullRadius;
    uint8_t precise;
    uint8_t rotatedRect;              // collision kind 2 in the game file
    uint8_t masksUnpacked;            // masks[] below are valid
    uint8_t transparent, smooth, preload;
    uint8_t masksPerFrame;
    uint8_t ownsPageItems;
    int32_t ownedPageItemCount;
    int32_t maskCount;                // unpacked masks
    CollisionMask* masks;
    int32_t bitmapCount;
    CBitmap32** bitmaps;
    int32_t textureCount;
    int32_t* textures;                // texture-table indices, -1 once freed
    STexturePageItem** pageItems;     // per frame (bitmap kind) or the vector page-item list; may be null
    int32_t pageItemCount;            // entries of pageItems
    CSkeletonSprite* skeleton;
    const char* name;                 // the sprite table's text
    int32_t index;
    int32_t packedMaskCount;
    const uint8_t* packedMasks;       // in the loaded file
    float playbackSpeed;              // 30.0 in a new sprite
    int32_t speedType;                // 0 frames per second, 1 frames per game step
    int32_t kind;                     // SpriteKind
    uint8_t vectorFromAsset;          // vector data read from the SPRT chunk
    int32_t vectorItemCount;
    VectorItem** vectorItems;
    VectorFrameList* vectorFrames;
    uint8_t pageItemTableBorrowed;    // pageItems lies in the sprite table's arena: not freed here

    // ---- life and the SPRT chunk (sprite.cpp) ----------------------------------------------------
    // Frees everything the sprite owns and resets it: 1 x 1, box 0, transparent, not smooth, preload,
    // precise, origin 0, box mode 0, kind 0, no frames, no name, index 0. Playback speed is kept.
    void Clear();
    // Fills the sprite from a SPRT record. False when a field, a page item or the kind data lie outside
    // the file or chunk, a count does not fit what follows, or the vector data are malformed.
    bool LoadFromChunk(const SpriteRecordSource& record);
    void MakeTextures();
    void MakePageItems();
    void FreeTextures();
    void FreeOwnedPageItems();
    // The frame's page item when the page items come from the file, else its texture index; neither
    // (null, -1) for a vector sprite or one without frames. The frame wraps into the frame count.
    SpriteFrameTexture GetFrameTexture(int32_t frame) const;
    bool UsesFilePageItems() const { return pageItems && !ownsPageItems; }
    // {left, top, right, bottom} of the frame's image; all zero for a frame outside the sprite.
    SpriteRect GetFrameBounds(int32_t frame) const;
    // The largest distance from the origin to a corner of the image, each rounded up.
    void ComputeCullRadius();

    // ---- frames built at run time (sprite_frames.cpp) --------------------------------------------
    void CreateFromBitmap(TBitmap* bitmap, bool precise, bool removeBackground, bool smooth, bool preload,
                          int32_t xOrigin, int32_t yOrigin, bool direct);
    // False (nothing added) when the sprite's frames are file page items.
    bool AddFrame(TBitmap* bitmap, bool removeBackground, bool smooth, bool direct);
    void Assign(const CSprite* source);
    void Merge(const CSprite* source);
    void ComputeBoundingBox();
    void BuildPreciseMasks();
    void BuildCollisionMasks(bool separateMasks, int32_t boxMode, const SpriteRect& rect, int32_t shape,
                             int32_t tolerance);
    void BuildFrameMask(const CollisionMask* merge, CollisionMask* dest, const CBitmap32* frame, int32_t boxMode,
                        int32_t shape, int32_t tolerance);
    void SetBoundingBoxMode(int32_t mode);
    void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetPrecise(bool on);

    // ---- collision masks and tests (sprite_collision.cpp) ----------------------------------------
    void UnpackMasks(int32_t frame);
    void FreeMasks();
    void SetVectorMasks(const uint8_t* const* blocks, const uint32_t* lengths, int32_t count);
    bool PreciseCollision(int32_t frameA, const SpriteRect& boxA, int32_t xA, int32_t yA, float xscaleA,
                          float yscaleA, float angleA, CSprite* spriteB, int32_t frameB, const SpriteRect& boxB,
                          int32_t xB, int32_t yB, float xscaleB, float yscaleB, float angleB);
    bool CollideEllipse(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                        float angle, const SpriteRect& ellipse);
    bool CollideLine(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                     float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool CollidePoint(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                      float angle, int32_t px, int32_t py);
    bool CollideRectangle(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                          float angle, const SpriteRect& rect);

    // ---- images from files, pixels and texture pages (sprite_images.cpp) -------------------------
    bool LoadFromFile(const char* path, int32_t frames, bool precise, bool removeBackground, bool smooth,
                      bool preload, int32_t xOrigin, int32_t yOrigin, bool direct);
    bool LoadJPEGData(const uint8_t* data, uint32_t length, int32_t frames, bool precise, bool removeBackground,
                      bool smooth, int32_t xOrigin, int32_t yOrigin, bool direct);
    bool LoadGIFData(const uint8_t* data, uint32_t length, int32_t frames, bool precise, bool removeBackground,
                     bool smooth, int32_t xOrigin, int32_t yOrigin, bool direct);
    bool LoadPNGData(const uint8_t* data, uint32_t length, int32_t frames, bool precise, bool removeBackground,
                     bool smooth, int32_t xOrigin, int32_t yOrigin, bool direct);
    bool LoadFromPixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t frames, bool precise,
                        bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin, bool direct);
    void LoadStrip(BitmapLoader* loader, bool removeBackground, bool smooth, int32_t frames, bool direct);
    bool LoadVectorFile(const char* path, int32_t xOrigin, int32_t yOrigin);
    bool BitmapsFromPages();
    TBitmap* GetFrameBitmap(int32_t frame) const;
    void SetAlphaFromSprite(const CSprite* source);

    // ---- vector-shape data (vector_shape.cpp) -----------------------------------------------------
    // Parses vector-shape data of `length` bytes; false (the sprite keeps no vector data) when any count,
    // index or block size does not fit.
    bool LoadVectorData(const uint8_t* data, uint32_t length, int32_t xOrigin, int32_t yOrigin);
    void FreeVectorData();
    void LoadBitmapFill(BitmapItem* item, int32_t kind, int32_t width, int32_t height, uint32_t size1, uint32_t size2,
                        uint32_t size3, const uint8_t* block1, const uint8_t* block2, const uint8_t* block3,
                        const uint8_t* jpegTables, uint32_t tablesSize);
    void MakeGradientTexture(GradientFill* fill);
    VectorItem* FindVectorItem(int32_t id) const;
    // `collision_shape`: whether (px, py) lies in a filled triangle of the shape with that id placed at
    // (x, y) with the rotation (degrees) and scales; a point on a triangle's far edge is outside.
    bool VectorCollidePoint(int32_t shapeId, float x, float y, float angle, float xscale, float yscale, float px,
                            float py) const;

    // ---- vector drawing (draw/vector_draw.cpp) -----------------------------------------------------
    // A frame of the display list (the frame wraps; -1 is the last) with its masks in the stencil buffer.
    void SpriteDrawVector(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xscale, float yscale,
                          float angle, uint32_t colour, float alpha);
    // `draw_shape`: shape id -1 begins a masked sequence, -2 ends it; other ids draw that shape, as a mask
    // when clipDepth >= 1 (closed by the first later shape deeper than clipDepth).
    void DrawShape(int32_t shape, int32_t depth, int32_t clipDepth, float x, float y, float xscale, float yscale,
                   float angle, uint32_t colour, uint32_t addColour, float alpha);

    // ---- drawing (sprite_draw.cpp) ---------------------------------------------------------------
    void SpriteDraw(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                    float alpha);
    void SpriteDrawSimple(int32_t frame, float x, float y);
    void SpriteDrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                           float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                           float alpha);
    void SpriteDrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                        float yscale, uint32_t colour, float alpha);
    void SpriteDrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                       uint32_t colour, float alpha);
    void SpriteDrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha);
    void SpriteDrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htile, bool vtile,
                         float rx, float ry, float rw, float rh, uint32_t colour, float alpha);

private:
    void Reset();
};

// Frame n wrapped into 0..count-1 (a negative remainder has the count added); 0 for count <= 0.
inline int32_t Sprite_WrapFrame(int32_t frame, int32_t count) {
    if (count <= 0) return 0;
    int32_t f = frame % count;
    return f < 0 ? f + count : f;
}
