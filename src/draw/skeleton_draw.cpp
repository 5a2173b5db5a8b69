// Skeleton sprite drawing: posing for drawing (events 58 and 59), the draw_skeleton variants, and the slot
// triangles and bound lines.
#include "draw/skeleton_draw.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "assets/skeleton_sprite.h"
#include "assets/sprite.h"
#include "draw/draw_primitives.h"
#include "draw/draw_state.h"
#include "gfx/batcher.h"
#include "gfx/quads.h"
#include "gfx/texture_pages.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "runner/constants.h"
#include "world/commands.h"
#include "world/instance.h"

namespace {
// The map of the keyed event being performed, -1 outside one.
int32_t s_eventData = -1;

uint8_t Channel(float a, float b, float c) { return uint8_t(int32_t(a * b * c * 255.0f) & 0xFF); }

// Performs the keyed events a pose met as Other event 59 of the instance being drawn (none: dropped).
void DispatchEvents(CSkeletonAnimation& state) {
    // Taken before the instance is checked, so events met while no instance is being drawn do not
    // turn up at a later pose. The local list also keeps the loop steady if a handler poses this
    // state again.
    const std::vector<SkeletonKeyedEvent> events = state.TakeEvents();
    CInstance* inst = Draw_CurrentInstance();
    if (!inst) return;
    for (const SkeletonKeyedEvent& e : events) {
        const SkEvent& ev = *e.event;
        // The event's own string comes first, then the one in its data, else an empty text. In the
        // pairs below a null text pointer goes with a number.
        const char* text = ev.hasString ? ev.stringValue.c_str()
                                        : (ev.data && ev.data->hasString ? ev.data->stringValue.c_str() : "");
        const DsMapPair pairs[5] = {{"name", 0, ev.data ? ev.data->name.c_str() : ""},
                                    {"track", double(e.track), nullptr},
                                    {"integer", double(ev.intValue), nullptr},
                                    {"float", double(ev.floatValue), nullptr},
                                    {"string", 0, text}};
        const int32_t map = DsMap_CreateFromPairs(5, pairs);
        // A handler may draw another skeleton and come back through here, so the outer map's id is
        // kept and restored. Otherwise the outer handler would go on with the id of a map already
        // destroyed.
        const int32_t outer = s_eventData;
        s_eventData = map;
        Event_Perform(inst, inst, EVENT_OTHER, EVENT_OTHER_ANIMATION_EVENT);
        {
            // The lock spans both looking the map up and destroying it. The map lasts just for the
            // event, so a handler that needs its values later must copy them.
            DsMutexHold hold;
            DS_DestroyMapIfStill(map, DS_Map(map));
        }
        s_eventData = outer;
    }
}

void PoseAndDispatch(CSkeletonAnimation& state, const SkeletonPose& pose) {
    state.UpdatePose(pose, Skeleton_FramesPerSecond());
    DispatchEvents(state);
}

SkeletonPose MakePose(int32_t frame, float x, float y, float xscale, float yscale, float angle) {
    SkeletonPose p;
    p.frame = frame;
    p.x = x;
    p.y = y;
    p.xscale = xscale;
    p.yscale = yscale;
    p.angle = angle;
    return p;
}

// The animation by name (null: the first) on track 0 and the skin (null: the default) from its set-up pose.
void ChooseAnimationAndSkin(CSkeletonAnimation& state, const char* animation, const char* skin) {
    state.SetAnimation(animation);
    state.SetSkin(skin);
}

// Writes triangles (a multiple of 3 vertices) into the batch, in as many requests as the batch needs.
void Emit(CTexture* texture, const float* xy, const float* uv, const uint16_t* indices, size_t n, uint32_t colour) {
    const float z = GR_Quad_Depth();
    // Rounded down to whole triangles so that none is split between two requests: room for 100
    // vertices gives 99 per request.
    const size_t most = size_t(GR_Batch_MaxVerts() / 3 * 3);
    for (size_t done = 0; done < n;) {
        const size_t take = std::min(most, n - done);
        auto* v = static_cast<SVertexTCP*>(GR_Batch_Alloc(PRIM_TRIANGLELIST, texture, sizeof(SVertexTCP), int(take)));
        if (!v) return;
        for (size_t i = 0; i < take; ++i) {
            const size_t k = indices ? indices[done + i] : done + i;
            v[i] = SVertexTCP{uv[2 * k], uv[2 * k + 1], colour, xy[2 * k], xy[2 * k + 1], z};
        }
        done += take;
    }
}
// Four lanes of floats or of their bits (a vector extension gcc and clang share).
typedef float F4 __attribute__((vector_size(16)));
typedef float F2 __attribute__((vector_size(8)));

// A region slot's two triangles (corners 1 2 3, 3 0 1): the corners are placed on the bone four at a time,
// with the sums in the order SkRegion_WorldVertices makes them (so the positions are the same), and each
// vertex is written as its first 16 bytes (u, v, colour, x) and its last 8 (y, z).
inline void WriteRegionQuad(const SkAttachment& r, const SkBone& bone, uint32_t colour, float z, SVertexTCP* v) {
    F4 lo, hi, uv01, uv23;
    std::memcpy(&lo, r.offset, sizeof lo);
    std::memcpy(&hi, r.offset + 4, sizeof hi);
    std::memcpy(&uv01, r.uvs, sizeof uv01);
    std::memcpy(&uv23, r.uvs + 4, sizeof uv23);
    // The offsets lie as x0 y0 x1 y1 and so on. The even lanes gather the four x values and the
    // odd lanes the four y values, so one expression places all four corners.
    const F4 lx = __builtin_shufflevector(lo, hi, 0, 2, 4, 6), ly = __builtin_shufflevector(lo, hi, 1, 3, 5, 7);
    const F4 x = bone.a * lx + bone.b * ly + bone.worldX, y = bone.c * lx + bone.d * ly + bone.worldY;
    float cf;
    // The colour's bits travel through a float lane unchanged; converting the number to float
    // would alter them.
    std::memcpy(&cf, &colour, sizeof cf);
    const F4 cx01 = {cf, x[0], cf, x[1]}, cx23 = {cf, x[2], cf, x[3]};
    // Lane numbers 4 to 7 mean the second operand, so 0 1 4 5 of uv01 and cx01 gives u0, v0,
    // colour, x0: the first 16 bytes of corner 0.
    const F4 head[4] = {__builtin_shufflevector(uv01, cx01, 0, 1, 4, 5), __builtin_shufflevector(uv01, cx01, 2, 3, 6, 7),
                        __builtin_shufflevector(uv23, cx23, 0, 1, 4, 5), __builtin_shufflevector(uv23, cx23, 2, 3, 6, 7)};
    const F2 tail[4] = {F2{y[0], z}, F2{y[1], z}, F2{y[2], z}, F2{y[3], z}};
    static constexpr int kQuad[6] = {1, 2, 3, 3, 0, 1};
    // The two copies below have to cover a vertex exactly, 16 + 8 = 24 bytes; a field added to
    // SVertexTCP would otherwise stay unwritten.
    static_assert(sizeof(SVertexTCP) == sizeof(F4) + sizeof(F2));
    for (int q = 0; q < 6; ++q) {
        std::memcpy(&v[q], &head[kQuad[q]], sizeof(F4));
        std::memcpy(reinterpret_cast<uint8_t*>(&v[q]) + sizeof(F4), &tail[kQuad[q]], sizeof(F2));
    }
}
}  // namespace

int32_t SkeletonDraw_EventData() { return s_eventData; }

void SkeletonDraw_Pose(CSkeletonAnimation& state, const SkeletonPose& pose, CInstance* instance) {
    // When this returns true the pose is still open: the instance's update event runs between the
    // two halves, and FinishPose then completes the pose. Keyed events go out last, so their
    // handlers run after the pose is finished.
    if (state.StartPose(pose, Skeleton_FramesPerSecond(), instance != nullptr)) {
        if (instance) Event_Perform(instance, instance, EVENT_OTHER, EVENT_OTHER_ANIMATION_UPDATE);
        state.FinishPose();
    }
    DispatchEvents(state);
}

void SkeletonDraw_Slots(const SkSkeleton& sk, uint32_t colour, float alpha) {
    const float cr = float(colour & 0xFF) / 255.0f, cg = float((colour >> 8) & 0xFF) / 255.0f,
                cb = float((colour >> 16) & 0xFF) / 255.0f;
    std::vector<float> world;
    const std::vector<int32_t>& order = sk.DrawOrder();
    const std::vector<SkSlot>& slots = sk.Slots();
    const std::vector<SkBone>& bones = sk.Bones();
    // The colour of the last slot worked out: most slots have the same one. The four channels are
    // compared by their bits at once (equal bits give the same colour).
    static_assert(offsetof(SkSlot, a) == offsetof(SkSlot, r) + 3 * sizeof(float));
    float lastRGBA[4] = {};
    uint32_t lastColour = 0;
    bool haveColour = false;
    const auto slotColour = [&](const SkSlot& slot) {
        // The comparison reads 16 bytes from slot.r on, which is why r, g, b and a must follow one
        // another in SkSlot.
        if (!haveColour || std::memcmp(&slot.r, lastRGBA, sizeof lastRGBA) != 0) {
            haveColour = true;
            std::memcpy(lastRGBA, &slot.r, sizeof lastRGBA);
            lastColour = uint32_t(Channel(slot.r, sk.r, cr)) | uint32_t(Channel(slot.g, sk.g, cg)) << 8 |
                         uint32_t(Channel(slot.b, sk.b, cb)) << 16 | uint32_t(Channel(slot.a, sk.a, alpha)) << 24;
        }
        return lastColour;
    };
    // The texture of the last page met: slots mostly share a page.
    const SkAtlasPage* lastPage = nullptr;
    CTexture* lastTexture = nullptr;
    // Gives null for a slot with no attachment, a bounding box or no region. The loop below relies
    // on that null to skip such a slot or to end a run at it.
    const auto pageOf = [](const SkAttachment* a) -> const SkAtlasPage* {
        if (!a || a->type == SkAttachmentType::BoundingBox || !a->region) return nullptr;
        return a->region->page;
    };
    const size_t mostQuads = size_t(GR_Batch_MaxVerts() / 6);
    const float z = GR_Quad_Depth();
    // The loop header does not advance k, so each path through the body has to, or the loop would
    // not end. A run of regions moves it by several slots at once.
    for (size_t k = 0; k < order.size();) {
        const SkSlot& slot = slots[size_t(order[k])];
        const SkAttachment* a = slot.attachment;
        const SkAtlasPage* page = pageOf(a);
        if (!page) {
            ++k;
            continue;
        }
        if (page != lastPage) {
            lastPage = page;
            // A missing texture is remembered as null too, so further slots on the same page are
            // skipped without asking again.
            lastTexture = page->texture >= 0 ? GR_Texture_GetD3DTexture(page->texture) : nullptr;
        }
        CTexture* texture = lastTexture;
        if (!texture) {
            ++k;
            continue;
        }
        if (a->type == SkAttachmentType::Region) {
            // The run of region slots on this page from here goes into the batch in one request.
            size_t end = k + 1;
            // The run stops at a mesh, an empty slot or another page, since reaching past a
            // drawable slot would change the drawing order. Region, region, mesh, region on one
            // page becomes a request of 2 quads, the mesh, then 1 quad.
            while (end < order.size() && end - k < mostQuads) {
                const SkAttachment* b = slots[size_t(order[end])].attachment;
                // The page is compared first: page is not null here, so a match proves that b is
                // not null before its type is read.
                if (pageOf(b) != page || b->type != SkAttachmentType::Region) break;
                ++end;
            }
            auto* v = static_cast<SVertexTCP*>(
                GR_Batch_Alloc(PRIM_TRIANGLELIST, texture, sizeof(SVertexTCP), int((end - k) * 6)));
            if (!v) return;
            for (; k < end; ++k, v += 6) {
                const SkSlot& s = slots[size_t(order[k])];
                WriteRegionQuad(*s.attachment, bones[size_t(s.bone)], slotColour(s), z, v);
            }
            continue;
        }
        ++k;
        if (a->type == SkAttachmentType::Mesh) {
            world.resize(size_t(a->vertexCount) * 2);
            SkVertices_WorldVertices(*a, slot, sk, world.data());
            // Emit reads positions and texture coordinates with the same index, so a mesh with
            // fewer coordinates than positions is skipped.
            if (a->meshUVs.size() < world.size()) continue;
            // Indices past the vertices would read outside them: such a mesh is not drawn.
            bool ok = true;
            for (uint16_t i : a->triangles) ok = ok && i < a->vertexCount;
            if (!ok) continue;
            // One or two indices left over after the last whole triangle are dropped: 11 indices
            // draw 9.
            Emit(texture, world.data(), a->meshUVs.data(), a->triangles.data(), a->triangles.size() / 3 * 3,
                 slotColour(slot));
        }
    }
}

void SkeletonDraw_Bounds(const SkBounds& b) {
    GR_Draw_Line(b.minX, b.minY, b.minX, b.maxY);
    GR_Draw_Line(b.minX, b.maxY, b.maxX, b.maxY);
    GR_Draw_Line(b.maxX, b.maxY, b.maxX, b.minY);
    GR_Draw_Line(b.maxX, b.minY, b.minX, b.minY);
    for (int32_t i = 0; i < b.Count(); ++i) {
        const std::vector<float>& v = b.Polygon(i)->vertices;
        const size_t n = v.size() / 2;
        for (size_t k = 0; k < n; ++k) {
            // The remainder closes the polygon: with 4 corners, k = 3 gives j = 0.
            const size_t j = (k + 1) % n;
            GR_Draw_Line(v[2 * k], v[2 * k + 1], v[2 * j], v[2 * j + 1]);
        }
    }
}

void SkeletonDraw_Sprite(const CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha) {
    Skeleton_SetYDown(true);
    CInstance* inst = Draw_CurrentInstance();
    CSkeletonAnimation* state = inst ? inst->GetSkeletonAnimation() : nullptr;
    // An instance that has a skeleton draws its own state, and the sprite argument is then
    // ignored. Otherwise a null instance is passed on, so that SkeletonDraw_Skeleton builds a
    // temporary state from the sprite.
    if (state && state->HasSkeleton()) {
        SkeletonDraw_Pose(*state, MakePose(frame, x, y, xscale, yscale, angle), inst);
        SkeletonDraw_Slots(*state->Skeleton(), colour, alpha);
        if (state->drawCollision) SkeletonDraw_Bounds(state->Bounds());
        return;
    }
    SkeletonDraw_Skeleton(sprite, nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
}

void SkeletonDraw_Skeleton(const CSprite* sprite, const char* animation, const char* skin, int32_t frame, float x,
                           float y, float xscale, float yscale, float angle, uint32_t colour, float alpha,
                           CInstance* instance) {
    Skeleton_SetYDown(true);
    CSkeletonAnimation* own = instance ? instance->GetSkeletonAnimation() : nullptr;
    std::unique_ptr<CSkeletonAnimation> temporary;
    if (!own || !own->HasSkeleton()) {
        if (!sprite || !sprite->skeleton) return;
        temporary = std::make_unique<CSkeletonAnimation>(sprite->skeleton);
        own = temporary.get();
    }
    if (!own->HasSkeleton()) return;
    // A name that is already current is not set again, so repeated draws leave that animation in
    // place, while null is passed on at each call. On an instance's own state these choices
    // outlast the draw.
    if (!animation) own->SetAnimation(nullptr);
    else if (own->GetAnimationName(0) != animation) own->SetAnimation(animation);
    if (!skin) own->SetSkin(nullptr);
    else if (own->GetSkinName() != skin) own->SetSkin(skin);
    PoseAndDispatch(*own, MakePose(frame, x, y, xscale, yscale, angle));
    SkeletonDraw_Slots(*own->Skeleton(), colour, alpha);
}

void SkeletonDraw_Time(const CSprite* sprite, const char* animation, const char* skin, float time, float x, float y,
                       float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    Skeleton_SetYDown(true);
    if (!sprite || !sprite->skeleton) return;
    CSkeletonAnimation state(sprite->skeleton);
    if (!state.HasSkeleton()) return;
    ChooseAnimationAndSkin(state, animation, skin);
    const float fps = Skeleton_FramesPerSecond();
    // Without an animation the duration is 0 and so is the frame. Otherwise the time becomes a
    // share of the length, rounded to the nearest frame: time 0.5 of 2 with 60 frames gives 15 +
    // 0.5, cut to 15.
    const float duration = state.GetAnimationName(0).empty() ? 0.0f
                                                             : state.GetAnimationDuration(state.GetAnimationName(0).c_str());
    // An animation of no length shows its first frame.
    const int32_t frame = duration > 0 ? int32_t(time / duration * float(state.GetFrameCount(0, fps)) + 0.5f) : 0;
    PoseAndDispatch(state, MakePose(frame, x, y, xscale, yscale, angle));
    SkeletonDraw_Slots(*state.Skeleton(), colour, alpha);
}

void SkeletonDraw_Instance(CSkeletonAnimation& source, const char* animation, const char* skin, int32_t frame, float x,
                           float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    Skeleton_SetYDown(true);
    if (!source.HasSkeleton()) return;
    // Working on a clone leaves the animation and skin of source as they are.
    std::unique_ptr<CSkeletonAnimation> copy = CSkeletonAnimation::Clone(source, Skeleton_FramesPerSecond());
    if (!copy->HasSkeleton()) return;
    ChooseAnimationAndSkin(*copy, animation, skin);
    PoseAndDispatch(*copy, MakePose(frame, x, y, xscale, yscale, angle));
    const auto& from = source.Skeleton()->Slots();
    // Done after the skin is chosen and the pose is made, since both can change attachments and
    // would undo an earlier copy. A slot that is empty in source passes a null name.
    for (const SkSlot& s : from) {
        const char* name = s.attachment ? s.attachment->name.c_str() : nullptr;
        copy->SetAttachment(s.data->name.c_str(), name, true);
    }
    SkeletonDraw_Slots(*copy->Skeleton(), colour, alpha);
}

void SkeletonDraw_Collision(const CSprite* sprite, const char* animation, int32_t frame, float x, float y,
                            float xscale, float yscale, float angle) {
    Skeleton_SetYDown(true);
    if (!sprite || !sprite->skeleton) return;
    CSkeletonAnimation state(sprite->skeleton);
    if (!state.HasSkeleton()) return;
    state.SetAnimation(animation);
    // The pose is needed even though no slots are drawn, because the bounds are taken from the
    // posed state. Keyed events met on the way still go to the instance being drawn.
    PoseAndDispatch(state, MakePose(frame, x, y, xscale, yscale, angle));
    SkeletonDraw_Bounds(state.Bounds());
}
