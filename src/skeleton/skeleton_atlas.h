// Texture atlases of skeletons: the atlas text a skeleton editor exports beside its JSON, read into pages
// (one image each) and named regions of those pages.
//
// The text is a list of pages separated by blank lines. A page starts with its image's file name, then
// "key: value" lines (size, format, filter, repeat, pma); every later line without a ':' names a region of
// that page, followed by its own "key: value" lines: rotate (false, true or 90, also 0), xy, size, orig,
// offset, index, or the newer bounds (x, y, width, height) and offsets (x, y, original width, original
// height). Other keys are skipped. Leading blanks are not significant, so a name may not hold ':'.
//
// A region's size is its image's size; a rotated region lies on the page turned 90 degrees clockwise and
// takes height x width pixels there. Its texture coordinates run from (u, v), the page pixel of its
// corner nearest the page origin, to (u2, v2), over the area it takes on the page.
//
// Textures are made and freed by the caller through two callbacks: create once per page, as soon as the
// page's header has been read and before its regions' texture coordinates are worked out (so it may set
// the page's size), and dispose once per page when the atlas is freed. Pure CPU code, no global state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SkAtlasPage {
    std::string name;
    int32_t width = 0, height = 0;
    std::string format, minFilter, magFilter, wrap;
    bool premultipliedAlpha = false;
    int32_t texture = -1;           // the caller's texture handle (set by the create callback), -1 none
    void* rendererObject = nullptr;  // anything else the caller hangs on the page
};

struct SkAtlasRegion {
    std::string name;
    SkAtlasPage* page = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;  // page pixel of the corner, image size
    float u = 0, v = 0, u2 = 0, v2 = 0;
    int32_t offsetX = 0, offsetY = 0;  // where the trimmed image sits in its original, from bottom left
    int32_t originalWidth = 0, originalHeight = 0;
    bool rotate = false;  // turned 90 degrees clockwise on the page
    int32_t degrees = 0;
    int32_t index = -1;
};

struct SkAtlasCallbacks {
    // Makes the page's texture from the file at `path` (the atlas's folder joined to the page name).
    void (*createTexture)(void* context, SkAtlasPage& page, const char* path) = nullptr;
    void (*disposeTexture)(void* context, SkAtlasPage& page) = nullptr;
    void* context = nullptr;
};

class SkAtlas {
public:
    SkAtlas() = default;
    SkAtlas(const SkAtlas&) = delete;
    SkAtlas& operator=(const SkAtlas&) = delete;
    ~SkAtlas();  // disposes every page's texture through the callback

    const SkAtlasRegion* FindRegion(const std::string& name) const;
    const std::vector<std::unique_ptr<SkAtlasPage>>& Pages() const { return m_pages; }
    const std::vector<std::unique_ptr<SkAtlasRegion>>& Regions() const { return m_regions; }

    SkAtlasPage* AddPage(std::unique_ptr<SkAtlasPage> page);
    void RemoveLastPage();  // only a page no region refers to
    SkAtlasRegion* AddRegion(std::unique_ptr<SkAtlasRegion> region);
    void SetCallbacks(const SkAtlasCallbacks& callbacks) { m_callbacks = callbacks; }
    const SkAtlasCallbacks& Callbacks() const { return m_callbacks; }

private:
    std::vector<std::unique_ptr<SkAtlasPage>> m_pages;
    std::vector<std::unique_ptr<SkAtlasRegion>> m_regions;
    SkAtlasCallbacks m_callbacks;
};

// Reads an atlas text of `length` bytes (it need not end with a NUL). `folder` is put before each page's
// name for the create callback ("" for none; a separator is added when it lacks one). On a fault gives
// nothing and sets `error` to a text naming the line.
std::unique_ptr<SkAtlas> SkAtlas_Read(const char* text, size_t length, const std::string& folder,
                                      const SkAtlasCallbacks& callbacks, std::string* error);

// An atlas of one page and one region made in code: the page is `pageWidth` x `pageHeight` with the given
// texture handle (the create callback is not called; dispose is, when the atlas is freed) and the region
// covers (x, y, width, height) of it, unrotated and untrimmed.
std::unique_ptr<SkAtlas> SkAtlas_MakeSingle(const std::string& pageName, int32_t pageWidth, int32_t pageHeight,
                                            int32_t texture, const std::string& regionName, int32_t x, int32_t y,
                                            int32_t width, int32_t height, const SkAtlasCallbacks& callbacks);

// Works out a region's texture coordinates from its page's size (0 when the page has no size).
void SkAtlasRegion_UpdateUVs(SkAtlasRegion& region);
