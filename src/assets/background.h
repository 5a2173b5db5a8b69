// Backgrounds: single images that rooms draw behind or in front of instances, that the draw built-ins
// draw, and that tilemaps use as tile sets. A background from the game file draws through its page item
// (inside the loaded file, not owned) and keeps its tile table there too; one made at run time owns a
// bitmap, the texture made from it and a page item describing that texture.
//
// The background table has no name map: a lookup by name scans from index 0 and the first match wins.
#pragma once
#include <cstdint>

class CBitmap32;
class TBitmap;
struct STexturePageItem;

// Where a BGND record lies (see SpriteRecordSource).
struct BackgroundRecordSource {
    const uint8_t* file;
    uint32_t fileSize;
    uint32_t offset;
    uint32_t chunkEnd;
    bool newVersionMode;
};

// What a background draws from: its page item, or else its texture index (-1 none).
struct BackgroundTexture {
    STexturePageItem* item;
    int32_t texture;
};

class CBackground {
public:
    CBackground();
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // ---- fields, in this order -------------------------------------------------------------------
    int32_t width, height;
    uint8_t transparent, smooth, preload;
    int32_t texture;                 // made by the background itself, -1 none
    CBitmap32* bitmap;               // owned; run-time backgrounds only
    STexturePageItem* pageItem;      // the file's (not owned) or its own
    int32_t ownsPageItem;
    // Tile-set data (BGND records of version 2 or more in new-version mode).
    int32_t tileWidth, tileHeight;
    int32_t tileBorderX, tileBorderY;
    int32_t tileColumns;
    int32_t framesPerTile;
    int32_t tileCount;
    int64_t frameLength;             // microseconds
    const uint32_t* tiles;           // tileCount x framesPerTile entries in the loaded file

    void Clear();
    // False when the record, its page item or its tile table lie outside the file or chunk.
    bool LoadFromChunk(const BackgroundRecordSource& record);
    void MakeTexture();
    void MakePageItem();
    void FreeTexture();
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool GetTransparent() const { return transparent != 0; }
    bool GetSmooth() const { return smooth != 0; }
    bool GetPreload() const { return preload != 0; }
    BackgroundTexture GetTexture() const;

    void CreateColour(int32_t w, int32_t h, uint32_t colour, bool preload);
    void CreateGradient(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind, bool preload);
    void CreateFromBitmap(TBitmap* bitmap, bool removeBackground, bool smooth, bool preload, bool direct);
    bool BitmapFromPage();
    void SetAlphaFromBackground(const CBackground* other);
    void Assign(const CBackground* other);

    // Loading from files and image data (background_images.cpp).
    bool LoadFromFile(const char* path, bool removeBackground, bool smooth, bool preload, bool direct);
    bool LoadImageData(const char* path, const uint8_t* data, uint32_t length, bool removeBackground, bool smooth,
                       bool preload, bool direct);
    bool LoadJPEGData(const uint8_t* data, uint32_t length, bool removeBackground, bool smooth, bool preload,
                      bool direct);
    bool LoadGIFData(const uint8_t* data, uint32_t length, bool removeBackground, bool smooth, bool preload,
                     bool direct);
    bool LoadPNGData(const uint8_t* data, uint32_t length, bool removeBackground, bool smooth, bool preload,
                     bool direct);

    // Drawing; angles in degrees.
    void DrawSimple(float x, float y);
    void Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    void DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha);
    void DrawTiled(float x, float y, float xscale, float yscale, bool htile, bool vtile, float rx, float ry, float rw,
                   float rh, uint32_t colour, float alpha);

private:
    void Finish();  // texture and own page item of a run-time background
};
