/*
 * Starts HTTP requests for sprite and background images and passes the replies on to the asset
 * slots. Each public function copies its arguments into a heap record that travels with the
 * request as its payload. When the reply arrives, a loaded callback builds the event's map, hands
 * a good body to the asset table and returns the event number; a cleanup callback deletes the
 * record. The slot is kept as an index, so no pointer to an asset is held while the request runs.
 */
#include "draw/image_fetch.h"

#include <cstring>

#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "io/http_requests.h"
#include "lib/ds_map.h"
#include "runner/async_queue.h"
#include "world/room.h"

namespace {
constexpr int32_t kImageLoadedEvent = 60;

// What a sprite fetch keeps until its reply: the arguments of the call that started it.
struct SpriteHttpRequest {
    int32_t index;
    int32_t frames;
    int32_t xOrigin;
    int32_t yOrigin;
    bool precise, removeBackground, smooth, preload;
};
struct BackgroundHttpRequest {
    int32_t index;
    bool removeBackground, smooth, preload;
};

// The event's map; true when the reply is an image to decode (status 200 with data).
bool ResultMap(HTTP_REQ_CONTEXT* r, int32_t index, int32_t* outMap) {
    const int32_t length = r->length;
    const int32_t status = r->httpStatus;
    const DsMapPair pairs[] = {
        {"filename", 0, r->url ? r->url : ""},
        {"id", double(index), nullptr},
        {"http_status", double(status), nullptr},
        {"status", length <= 0 ? -1.0 : 0.0, nullptr},
    };
    *outMap = DsMap_CreateFromPairs(4, pairs);
    // A 404 reply with a body gives the map status 0 and http_status 404, and its body is not
    // decoded.
    return status == 200 && length > 0;
}

int32_t Sprite_HttpLoaded(HTTP_REQ_CONTEXT* r, void* payload, int32_t* outMap) {
    // The map is made and the event number returned whether or not the image loads. Instance boxes
    // are marked only after a successful load, because the new image can change their size.
    const auto* p = static_cast<const SpriteHttpRequest*>(payload);
    if (ResultMap(r, p->index, outMap) &&
        Sprite_LoadFetched(p->index, r->url, r->data, uint32_t(int32_t(r->length)), p->frames, p->precise,
                           p->removeBackground, p->smooth, p->xOrigin, p->yOrigin))
        Room_MarkSpriteBoxesDirty(p->index);
    return kImageLoadedEvent;
}
void Sprite_HttpCleanup(HTTP_REQ_CONTEXT* r) {
    // The payload is an untyped pointer, so it must be cast back to the type it was created with.
    // Clearing it makes a repeated call harmless.
    delete static_cast<SpriteHttpRequest*>(r->payload);
    r->payload = nullptr;
}

int32_t Background_HttpLoaded(HTTP_REQ_CONTEXT* r, void* payload, int32_t* outMap) {
    const auto* p = static_cast<const BackgroundHttpRequest*>(payload);
    if (ResultMap(r, p->index, outMap))
        Background_LoadFetched(p->index, r->url, r->data, uint32_t(int32_t(r->length)), p->removeBackground, p->smooth,
                               p->preload);
    return kImageLoadedEvent;
}
void Background_HttpCleanup(HTTP_REQ_CONTEXT* r) {
    delete static_cast<BackgroundHttpRequest*>(r->payload);
    r->payload = nullptr;
}
}  // namespace

bool ImageFetch_IsUrl(const char* name) {
    return name && (!std::strncmp(name, "http://", 7) || !std::strncmp(name, "https://", 8));
}

void ImageFetch_Sprite(const char* url, int32_t index, int32_t frames, bool precise, bool removeBackground, bool smooth,
                       bool preload, int32_t xOrigin, int32_t yOrigin) {
    if (index < 0 || !ImageFetch_IsUrl(url)) return;
    auto* p = new SpriteHttpRequest{index, frames, xOrigin, yOrigin, precise, removeBackground, smooth, preload};
    // A negative result means the request was not taken and the record is deleted here; otherwise
    // Sprite_HttpCleanup deletes it.
    if (Http_Fetch(url, Sprite_HttpLoaded, Sprite_HttpCleanup, p) < 0) delete p;
}

void ImageFetch_Background(const char* url, int32_t index, bool removeBackground, bool smooth, bool preload) {
    if (index < 0 || !ImageFetch_IsUrl(url)) return;
    auto* p = new BackgroundHttpRequest{index, removeBackground, smooth, preload};
    // Ownership passes as in ImageFetch_Sprite, with Background_HttpCleanup as the one that
    // deletes.
    if (Http_Fetch(url, Background_HttpLoaded, Background_HttpCleanup, p) < 0) delete p;
}
