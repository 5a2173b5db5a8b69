// Sprites and backgrounds named by an "http://" or "https://" URL: the slot is made empty at once and its
// image arrives later through the HTTP workers. The reply is decoded on the main thread in the
// asynchronous phase, which then performs the Image Loaded event (Other 60) with a map of "filename",
// "id", "http_status" and "status" (-1 when the reply carried no data).
#pragma once
#include <cstdint>

// True for a name that starts a fetch (the prefixes are case-sensitive).
bool ImageFetch_IsUrl(const char* name);
void ImageFetch_Sprite(const char* url, int32_t index, int32_t frames, bool precise, bool removeBackground, bool smooth,
                       bool preload, int32_t xOrigin, int32_t yOrigin);
void ImageFetch_Background(const char* url, int32_t index, bool removeBackground, bool smooth, bool preload);
