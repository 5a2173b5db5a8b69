// CSkeletonSprite: reading a skeleton from a SPRT record or from files, and its page textures.
// CSkeletonAnimation: one instance's animation state, posing, skins and attachments, bounds and collisions.
#include "assets/skeleton_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/sprite.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "gfx/texture_pages.h"
#include "runner/asset_format.h"
#include "runner/save_area.h"

namespace {
// Raised only while a CSkeletonSprite is destroyed: its pages' textures are freed then and at no other time.
bool s_disposingPages = false;

// Owns a buffer read from a file and frees it at the end of the scope. Copying is deleted because
// two owners would free the same block.
struct FileBytes {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() { QD_FREE(data); }
};

// The file from the save area, else from the program's bundle.
bool ReadGameFile(const std::string& name, FileBytes* out) {
    // A file in the save area hides a bundled one of the same name. When the first read fails, the
    // second sets the size again.
    out->data = LoadSave_ReadSaveFile(name.c_str(), &out->size);
    if (!out->data) out->data = LoadSave_ReadBundleFile(name.c_str(), &out->size);
    return out->data != nullptr;
}

// A texture made from PNG bytes; -1 (nothing kept) when they do not decode.
int32_t TextureFromPng(const uint8_t* bytes, uint32_t size) {
    const int32_t t = GR_Texture_CreateFromBlob(bytes, size);
    // An index can be handed out although no texture came of the bytes, so the texture itself is
    // tested too and the index given back.
    if (t >= 0 && !GR_Texture_GetD3DTexture(t)) {
        GR_Texture_Free(t);
        return -1;
    }
    return t;
}

// Frees an attachment atlas's pages only under the sprite's dispose flag (never: they borrow textures).
void DisposeBorrowedPage(void*, SkAtlasPage& page) {
    if (s_disposingPages && page.texture >= 0) GR_Texture_Free(page.texture);
    page.texture = -1;
}

// The limit on events waiting in m_events; Listener drops the oldest beyond it.
constexpr size_t kMaxPendingEvents = 256;

// Unlike std::fmod, the result is not negative for a negative a: a = -5 and b = 30 give 25, where
// fmod gives -5. A b of zero or less, as from an animation without length, returns a unchanged
// instead of dividing by it.
float FlooredRemainder(float a, float b) { return b <= 0 ? a : a - std::floor(a / b) * b; }
}  // namespace

// ---- CSkeletonSprite -------------------------------------------------------------------------------

CSkeletonSprite::~CSkeletonSprite() {
    // The skeleton data were read against the atlas and refer to its regions, so they go first.
    // The flag is up just while the atlas is destroyed, because DisposePageTexture frees a texture
    // only then. It must come down again: DisposeBorrowedPage tests the same flag, and its
    // textures belong to sprites.
    m_data.reset();
    s_disposingPages = true;
    m_atlas.reset();
    s_disposingPages = false;
}

// Called back by SkAtlas_Read for a page of the atlas, with the sprite being read as context. A
// sprite from a record takes the PNG bytes stored with it and ignores the path; otherwise the path
// is read as a game file.
void CSkeletonSprite::CreatePageTexture(void* context, SkAtlasPage& page, const char* path) {
    auto* self = static_cast<CSkeletonSprite*>(context);
    if (self->m_page) {
        page.texture = TextureFromPng(self->m_page, self->m_pageLength);
        // An embedded page has the size given in the record, not the size of the decoded texture.
        page.width = int32_t(self->m_pageWidth);
        page.height = int32_t(self->m_pageHeight);
        return;
    }
    FileBytes file;
    // An unreadable file leaves the page as the atlas reader set it up, and nothing is reported
    // here.
    if (!ReadGameFile(path, &file)) return;
    page.texture = TextureFromPng(file.data, file.size);
    if (page.texture >= 0) {
        page.width = int32_t(GR_Texture_GetWidth(page.texture));
        page.height = int32_t(GR_Texture_GetHeight(page.texture));
    }
}

void CSkeletonSprite::DisposePageTexture(void*, SkAtlasPage& page) {
    if (s_disposingPages && page.texture >= 0) GR_Texture_Free(page.texture);
    // The index is cleared whether or not the texture was freed, so the page no longer refers to
    // it.
    page.texture = -1;
}

// The atlas must be read first, because the JSON reader looks up its attachments' regions there.
// If just the JSON fails, the atlas stays in place until the sprite is destroyed, which also frees
// its page textures.
bool CSkeletonSprite::Read(const char* json, size_t jsonLength, const char* atlas, size_t atlasLength,
                           const std::string& folder, std::string* error) {
    SkAtlasCallbacks callbacks;
    callbacks.createTexture = CreatePageTexture;
    callbacks.disposeTexture = DisposePageTexture;
    callbacks.context = this;
    m_atlas = SkAtlas_Read(atlas, atlasLength, folder, callbacks, error);
    if (!m_atlas) return false;
    m_data = SkSkeletonData_ReadJson(json, jsonLength, m_atlas.get(), error);
    return m_data != nullptr;
}

std::unique_ptr<CSkeletonSprite> CSkeletonSprite::FromRecord(const uint8_t* json, uint32_t jsonLength,
                                                             const uint8_t* atlas, uint32_t atlasLength,
                                                             const uint8_t* page, uint32_t pageLength,
                                                             uint32_t pageWidth, uint32_t pageHeight,
                                                             std::string* error) {
    // The record lies in the loaded file, which is not ours to change: the texts are unscrambled in copies.
    std::string jsonText(reinterpret_cast<const char*>(json), jsonLength);
    std::string atlasText(reinterpret_cast<const char*>(atlas), atlasLength);
    asset::sprt::SkeletonUnscramble(reinterpret_cast<uint8_t*>(jsonText.data()), jsonText.size());
    asset::sprt::SkeletonUnscramble(reinterpret_cast<uint8_t*>(atlasText.data()), atlasText.size());
    auto s = std::make_unique<CSkeletonSprite>();
    // The page bytes are borrowed from the record, not copied. These fields must be set before
    // Read, since CreatePageTexture uses them while the atlas is being parsed. A length of 0 gives
    // null, which sends the callback to files instead.
    s->m_page = pageLength > 0 ? page : nullptr;
    s->m_pageLength = pageLength;
    s->m_pageWidth = pageWidth;
    s->m_pageHeight = pageHeight;
    std::string ignored;
    // The result of Read is not passed on: an object comes back even when the texts do not parse,
    // then without skeleton data and with the reason in error. Users check IsValid, as the
    // CSkeletonAnimation constructor does.
    s->Read(jsonText.data(), jsonText.size(), atlasText.data(), atlasText.size(), "", error ? error : &ignored);
    return s;
}

// The path names a pair of files; its own extension does not matter. "chars/hero.json" and
// "chars/hero" both lead to "chars/hero.atlas" and "chars/hero.json". Null is returned when either
// cannot be read or parsed.
std::unique_ptr<CSkeletonSprite> CSkeletonSprite::LoadFromFile(const char* path) {
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of("\\/");
    // A path without a folder is a base name in no folder.
    const std::string folder = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    // The dot is searched for after the folder has been cut off, so "v1.2/hero" keeps its base
    // "hero". Only the last extension goes: "hero.v2.json" becomes "hero.v2".
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    FileBytes atlas, json;
    if (!ReadGameFile(folder + base + ".atlas", &atlas) || !ReadGameFile(folder + base + ".json", &json))
        return nullptr;
    auto s = std::make_unique<CSkeletonSprite>();
    std::string error;
    SkAtlasCallbacks callbacks;
    callbacks.createTexture = CreatePageTexture;
    callbacks.disposeTexture = DisposePageTexture;
    callbacks.context = s.get();
    s->m_atlas = SkAtlas_Read(reinterpret_cast<const char*>(atlas.data), atlas.size, folder, callbacks, &error);
    // Returning here, or after a JSON failure below, destroys the new sprite, and its destructor
    // frees page textures held by its atlas.
    if (!s->m_atlas) {
        DebugConsole()->Output("Error: %s\n", error.c_str());
        return nullptr;
    }
    const auto& regions = s->m_atlas->Regions();
    const auto& pages = s->m_atlas->Pages();
    if (!regions.empty())
        DebugConsole()->Output("First region name: %s, x: %d, y: %d\n", regions[0]->name.c_str(), regions[0]->x,
                               regions[0]->y);
    if (!pages.empty())
        DebugConsole()->Output("First page name: %s, size: %d, %d\n", pages[0]->name.c_str(), pages[0]->width,
                               pages[0]->height);
    s->m_data = SkSkeletonData_ReadJson(reinterpret_cast<const char*>(json.data), json.size, s->m_atlas.get(), &error);
    if (!s->m_data) {
        DebugConsole()->Output("Error: %s\n", error.c_str());
        return nullptr;
    }
    if (s->m_data->defaultSkin) DebugConsole()->Output("Default skin name: %s\n", s->m_data->defaultSkin->name.c_str());
    return s;
}

// ---- CSkeletonAnimation: life ------------------------------------------------------------------------

CSkeletonAnimation::CSkeletonAnimation(const CSkeletonSprite* sprite) {
    // Without a valid sprite no skeleton is made. The methods below therefore test m_skeleton,
    // m_state or m_data before use, and Clone starts from such an empty animation.
    if (sprite && sprite->IsValid()) SetUp(sprite->Data());
}

CSkeletonAnimation::~CSkeletonAnimation() {
    // Users go before what they use: the state was built on the state data, the skeleton's slots
    // may point at sprite attachments, and those point at regions in the sprite atlases.
    m_state.reset();
    m_stateData.reset();
    m_skeleton.reset();
    m_spriteAttachments.clear();
    m_spriteAtlases.clear();
}

void CSkeletonAnimation::SetUp(const SkSkeletonData* data) {
    // Only a pointer is kept, so the sprite that owns the data must outlive this animation.
    m_data = data;
    m_skeleton = std::make_unique<SkSkeleton>(data);
    if (const SkBone* root = m_skeleton->RootBone()) {
        // StartPose overwrites the root bone's scale, so the scale set in the data is remembered
        // here and multiplied in each time: a base of 2 and an instance scale of 1.5 give 3.
        m_baseScaleX = root->data->scaleX;
        m_baseScaleY = root->data->scaleY;
    }
    m_stateData = std::make_unique<SkAnimationStateData>(data);
    m_state = std::make_unique<SkAnimationState>(m_stateData.get());
    // The state keeps this as a raw pointer for its callbacks, so the animation must stay at one
    // address.
    m_state->SetListener(Listener, this);
    // The first animation of the data loops on track 0 until another is chosen. m_current follows
    // track 0 alone, and m_frame is the frame last posed.
    if (!data->animations.empty()) {
        m_current = data->animations[0].get();
        m_state->SetAnimation(0, m_current, true);
        m_frame = 0;
    }
    // The skin is set before the slots are reset, so that they take their attachments with it in
    // place.
    if (data->defaultSkin) m_skeleton->SetSkin(data->defaultSkin);
    m_skeleton->SetSlotsToSetupPose();
    // Never posed yet: the first pose is worked out whatever it asks for.
    m_dirty = true;
}

void CSkeletonAnimation::Listener(void* context, int32_t track, SkStateEventKind kind, const SkEvent* event, int32_t) {
    // Other kinds of state event are not queued.
    if (kind != SK_EVENT_KEYED || !event) return;
    auto& events = static_cast<CSkeletonAnimation*>(context)->m_events;
    // A state posed but never drawn keeps only its latest events.
    if (events.size() >= kMaxPendingEvents) events.erase(events.begin());
    events.push_back({track, event});
}

// Builds a new animation on the same data and replays the source's choices onto it. The order
// matters: setting the skin resets the slots, so attachments are restored after it, and the sprite
// attachments are copied before the slots because SetAttachment looks for them by name in the
// copy.
std::unique_ptr<CSkeletonAnimation> CSkeletonAnimation::Clone(const CSkeletonAnimation& src, float fps) {
    auto c = std::make_unique<CSkeletonAnimation>(nullptr);
    if (!src.m_skeleton) return c;
    c->SetUp(src.m_data);
    for (int32_t t = 0; t < src.m_state->TrackCount(); ++t) {
        SkTrackEntry* e = src.m_state->Current(t);
        if (!e || !e->animation) continue;
        // The animations start again from their beginning; the pose at the end moves the copy from
        // frame 0 to the source's frame.
        c->m_state->SetAnimation(t, e->animation, true);
        if (t == 0) {
            c->m_frame = 0;
            c->m_current = e->animation;
        }
    }
    if (const SkSkin* skin = src.m_skeleton->Skin()) {
        // A skin without a name is replaced by the data's default skin.
        c->m_skeleton->SetSkin(skin->name.empty() ? src.m_data->defaultSkin : skin);
        c->m_skeleton->SetSlotsToSetupPose();
    }
    for (const auto& a : src.m_spriteAttachments) {
        if (a->type != SkAttachmentType::Region || !a->region || !a->region->page) continue;
        const SkAtlasRegion& r = *a->region;
        SkAtlasCallbacks callbacks;
        callbacks.disposeTexture = DisposeBorrowedPage;
        // The copy gets its own atlas on the same texture, because a region pointer taken from the
        // source would dangle once the source is destroyed. The texture is still borrowed, hence
        // the callback that leaves it alone.
        auto atlas = SkAtlas_MakeSingle(r.page->name, r.page->width, r.page->height, r.page->texture, r.name, r.x, r.y,
                                        r.width, r.height, callbacks);
        auto copy = std::make_unique<SkAttachment>(*a);
        copy->region = atlas->Regions().empty() ? nullptr : atlas->Regions()[0].get();
        SkAttachment_UpdateRegion(*copy);
        c->m_spriteAttachments.push_back(std::move(copy));
        c->m_spriteAtlases.push_back(std::move(atlas));
    }
    const auto& slots = src.m_skeleton->Slots();
    for (const SkSlot& s : slots) {
        const char* name = s.attachment ? s.attachment->name.c_str() : nullptr;
        // Going through the name makes the slot point at the copy's own sprite attachment and not
        // at the source's.
        c->SetAttachment(s.data->name.c_str(), name, false);
        // A slot emptied in the source is empty in the copy too.
        if (!name) c->m_skeleton->Slots()[size_t(s.data->index)].attachment = nullptr;
    }
    for (const SkMix& m : src.m_stateData->Mixes()) c->m_stateData->SetMix(m.from, m.to, m.duration);
    c->drawCollision = src.drawCollision;
    // The copy is posed as the source was; marking it dirty makes that pose happen whatever its position
    // (storing the negated source x would leave a copy at x = 0 unposed).
    const SkBone* root = src.m_skeleton->Bones().empty() ? nullptr : &src.m_skeleton->Bones()[0];
    SkeletonPose pose;
    pose.frame = src.m_frame;
    pose.x = src.m_skeleton->x;
    pose.y = src.m_skeleton->y;
    // Undoes the multiplication in StartPose: a root scale of 3 over a base of 2 gives 1.5. A base
    // of 0 is divided by as 1.
    pose.xscale = root ? root->scaleX / (c->m_baseScaleX != 0 ? c->m_baseScaleX : 1) : 1;
    pose.yscale = root ? root->scaleY / (c->m_baseScaleY != 0 ? c->m_baseScaleY : 1) : 1;
    // The root holds absolute scales, with the sign in the flip flags. This also holds for a
    // negative base: base -2 and xscale 1 are stored as scale 2 with flipX set; 2 / -2 is -1, and
    // the negation returns 1.
    if (src.m_skeleton->flipX) pose.xscale = -pose.xscale;
    if (src.m_skeleton->flipY) pose.yscale = -pose.yscale;
    pose.angle = root ? root->rotation : 0;
    c->m_dirty = true;
    c->UpdatePose(pose, fps);
    c->m_dirty = false;
    // Events raised while catching up to the source's frame are dropped, so the copy starts with
    // none waiting.
    c->m_events.clear();
    return c;
}

// ---- posing --------------------------------------------------------------------------------------------

float CSkeletonAnimation::TrackDuration(int32_t track) {
    SkTrackEntry* e = m_state ? m_state->Current(track) : nullptr;
    return e && e->animation ? e->animation->duration : 0.0f;
}

// Moves the animation by the frames passed since the last pose and puts position, scale and angle
// on the skeleton. When nothing has changed it returns forInstance without touching anything.
// World transforms and bounds are not updated here; that is left to FinishPose.
bool CSkeletonAnimation::StartPose(const SkeletonPose& p, float fps, bool forInstance) {
    if (!m_skeleton) return false;
    SkBone* root = m_skeleton->RootBone();
    // Absolute values, because the root stores them so and the sign goes into flipX and flipY
    // below.
    const float sx = std::fabs(p.xscale * m_baseScaleX), sy = std::fabs(p.yscale * m_baseScaleY);
    if (!m_dirty && p.frame == m_frame && p.x == m_skeleton->x && p.y == m_skeleton->y &&
        (!root || (sx == root->scaleX && sy == root->scaleY && p.angle == root->rotation)))
        return forInstance;
    // The count is 0 when track 0 is empty or its animation rounds to no frames. The time step is
    // then skipped, which also avoids the modulo by zero, but position and scale are still set.
    const int32_t n = GetFrameCount(0, fps);
    if (n > 0) {
        const int32_t o = m_frame % n, m = p.frame % n;
        int32_t steps = m - o;
        // Going from the last frame to the first counts as one step forward: with n = 30, frame 29
        // to 30 gives o = 29, m = 0 and steps = -29 + 30 = 1. Smaller jumps back stay negative, so
        // 20 to 10 rewinds by 10. With n = 1 the test holds at every pose, and each one advances a
        // full duration.
        if (o - m >= n - 1) steps += n;
        const float duration = m_current ? m_current->duration : TrackDuration(0);
        // Frames become seconds through track 0's length: 3 steps of 30 in a 2 second animation
        // are 0.2 seconds.
        m_state->Update(float(steps) / float(n) * duration);
        m_state->Apply(*m_skeleton);
    }
    m_frame = p.frame;
    m_skeleton->x = p.x;
    m_skeleton->y = p.y;
    m_skeleton->flipX = p.xscale * m_baseScaleX < 0;
    m_skeleton->flipY = p.yscale * m_baseScaleY < 0;
    if (root) {
        root->scaleX = sx;
        root->scaleY = sy;
        root->rotation = p.angle;
    }
    m_dirty = false;
    return true;
}

void CSkeletonAnimation::FinishPose() {
    if (!m_skeleton) return;
    // The y direction is a setting outside this skeleton, so it is set again before each
    // transform.
    Skeleton_SetYDown(true);
    m_skeleton->UpdateWorldTransform();
    // The polygons follow the bones, so they are worked out after the world transform; before it
    // they would show the previous pose.
    m_bounds.Update(*m_skeleton, true);
}

// ---- tracks and animations ---------------------------------------------------------------------------

void CSkeletonAnimation::SetAnimation(const char* name) { SetAnimationOnTrack(name, 0); }

void CSkeletonAnimation::SetAnimationOnTrack(const char* name, int32_t track) {
    if (!m_data) return;
    // A null name means the first animation, but only on track 0. Null on another track, or an
    // unknown name, leaves the track as it was.
    const SkAnimation* a = nullptr;
    if (name) a = m_data->FindAnimation(name);
    else if (track == 0 && !m_data->animations.empty()) a = m_data->animations[0].get();
    if (!a) return;
    if (!m_state->SetAnimation(track, a, true)) return;
    if (track == 0) {
        // StartPose counts steps from m_frame. Without the reset, a new animation asked for frame
        // 0 after frame 12 of the old one would be moved back 12 frames.
        m_frame = 0;
        m_current = a;
    }
}

std::string CSkeletonAnimation::GetAnimationName(int32_t track) {
    SkTrackEntry* e = m_state ? m_state->Current(track) : nullptr;
    return e && e->animation ? e->animation->name : std::string();
}

void CSkeletonAnimation::ClearTrack(int32_t track) {
    // With track 0 cleared GetFrameCount returns 0, so StartPose no longer advances the state.
    if (m_state) m_state->ClearTrack(track);
}

bool CSkeletonAnimation::SetMix(const char* from, const char* to, float duration) {
    return m_stateData && from && to && m_stateData->SetMix(from, to, duration);
}

int32_t CSkeletonAnimation::GetFrameCount(int32_t track, float fps) {
    SkTrackEntry* e = m_state ? m_state->Current(track) : nullptr;
    if (!e || !e->animation) return 0;
    // Rounds to the nearest frame: 0.99 seconds at 30 fps is 29.7 and counts as 30, where plain
    // truncation would give 29.
    return int32_t(e->animation->duration * fps + 0.5f);
}

int32_t CSkeletonAnimation::GetTrackFrame(int32_t track, float fps) {
    SkTrackEntry* e = m_state ? m_state->Current(track) : nullptr;
    // Written as !(fps > 0) so that a NaN is refused as well.
    if (!e || !e->animation || !(fps > 0)) return 0;
    // A track's time may run past the length of its animation, so it is wrapped: 2.5 seconds of a
    // 1 second animation at 30 fps is 75, and gives frame 15.
    return int32_t(FlooredRemainder(e->time * fps, e->animation->duration * fps));
}

float CSkeletonAnimation::GetTrackTime(int32_t track) {
    SkTrackEntry* e = m_state ? m_state->Current(track) : nullptr;
    // The time in seconds as the track holds it, not wrapped to the animation's length.
    return e ? e->time : 0.0f;
}

void CSkeletonAnimation::SetTrackFrame(int32_t track, float frame, float fps) {
    SkTrackEntry* e = m_state ? m_state->Current(track) : nullptr;
    if (!e || !e->animation || !(fps > 0)) return;
    // Wraps the frame before turning it into seconds: frame 45 of a 1 second animation at 30 fps
    // becomes 15, so 0.5 seconds.
    e->time = FlooredRemainder(frame, e->animation->duration * fps) / fps;
    // lastTime moves along, so the stretch jumped over does not count as played. The dirty mark
    // makes the next StartPose apply the new time even if the pose asked for is unchanged.
    e->lastTime = e->time;
    m_dirty = true;
}

float CSkeletonAnimation::GetAnimationDuration(const char* name) {
    const SkAnimation* a = m_data && name ? m_data->FindAnimation(name) : nullptr;
    if (!a) {
        // A result of 0 can also come from an animation without length; the warning tells the two
        // apart.
        DebugConsole()->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return a->duration;
}

int32_t CSkeletonAnimation::GetAnimationFrames(const char* name, float fps) {
    const SkAnimation* a = m_data && name ? m_data->FindAnimation(name) : nullptr;
    if (!a) {
        DebugConsole()->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    // Rounded as in GetFrameCount, so both agree for the same animation and fps.
    return int32_t(a->duration * fps + 0.5f);
}

// ---- skins and attachments ---------------------------------------------------------------------------

void CSkeletonAnimation::SetSkin(const char* name) {
    if (!m_skeleton) return;
    if (name) m_skeleton->SetSkinByName(name);
    else if (m_data->defaultSkin) m_skeleton->SetSkin(m_data->defaultSkin);
    // Resetting the slots discards attachments chosen with SetAttachment, so those have to be set
    // after the skin.
    m_skeleton->SetSlotsToSetupPose();
}

std::string CSkeletonAnimation::GetSkinName() const {
    return m_skeleton && m_skeleton->Skin() ? m_skeleton->Skin()->name : std::string();
}

// A null name empties the slot, and an unknown slot or attachment changes nothing. Otherwise the
// skins are searched before the attachments made from sprites; spriteOnly leaves the skins out.
void CSkeletonAnimation::SetAttachment(const char* slotName, const char* name, bool spriteOnly) {
    if (!m_skeleton || !slotName) return;
    const int32_t slot = m_data->FindSlot(slotName);
    if (slot < 0) return;
    SkSlot& s = m_skeleton->Slots()[size_t(slot)];
    if (!name) {
        s.attachment = nullptr;
        return;
    }
    const SkAttachment* found = nullptr;
    if (!spriteOnly) {
        // The current skin first (with none, straight to the data's skins), then the data's other skins.
        const SkSkin* current = m_skeleton->Skin();
        if (current) found = current->Find(slot, name);
        for (size_t i = 0; !found && i < m_data->skins.size(); ++i)
            if (m_data->skins[i].get() != current) found = m_data->skins[i]->Find(slot, name);
    }
    // A sprite attachment is reached only if no skin has that name for the slot. Among sprite
    // attachments of equal name the one created first wins.
    for (size_t i = 0; !found && i < m_spriteAttachments.size(); ++i)
        if (m_spriteAttachments[i]->name == name) found = m_spriteAttachments[i].get();
    if (!found) return;
    s.attachment = found;
    // The deformation belonged to the vertices of the previous attachment.
    s.deform.clear();
}

// The slot matters for skins only: a sprite attachment is found by its name alone, even when no
// slot is called slotName.
bool CSkeletonAnimation::FindAttachment(const char* slotName, const char* name) const {
    if (!m_data || !slotName || !name) return false;
    const int32_t slot = m_data->FindSlot(slotName);
    if (slot >= 0)
        for (const auto& skin : m_data->skins)
            if (skin->Find(slot, name)) return true;
    for (const auto& a : m_spriteAttachments)
        if (a->name == name) return true;
    return false;
}

std::string CSkeletonAnimation::GetSlotAttachment(const char* slotName) const {
    if (!m_skeleton || !slotName) return {};
    const int32_t slot = m_data->FindSlot(slotName);
    // An unknown slot and an empty one both give an empty string.
    if (slot < 0) return {};
    const SkAttachment* a = m_skeleton->Slots()[size_t(slot)].attachment;
    return a ? a->name : std::string();
}

// Wraps one frame of a bitmap sprite as a region attachment and stores it under the name. No slot
// changes until SetAttachment is called with that name.
bool CSkeletonAnimation::CreateAttachment(const char* name, const CSprite* sprite, int32_t frame, float xorigin,
                                          float yorigin, float xscale, float yscale, float angle) {
    if (!m_skeleton || !sprite || !name) return false;
    // Other kinds of sprite, and those without frames, get an empty frame texture and are refused
    // by the size test below.
    const SpriteFrameTexture ft = sprite->kind == SPRITE_KIND_BITMAP && sprite->frameCount > 0
                                      ? sprite->GetFrameTexture(frame)
                                      : SpriteFrameTexture{nullptr, -1};
    int32_t texture = -1, x = 0, y = 0, w = 0, h = 0, cropX = 0, cropY = 0;
    // A page item gives a rectangle within a shared texture. A frame with a texture of its own
    // uses all of it, from 0, 0 and with no offset.
    if (ft.item) {
        texture = ft.item->page;
        x = ft.item->x;
        y = ft.item->y;
        w = ft.item->w;
        h = ft.item->h;
        cropX = ft.item->xoffset;
        cropY = ft.item->yoffset;
    } else if (ft.texture >= 0) {
        texture = ft.texture;
        w = int32_t(GR_Texture_GetWidth(texture));
        h = int32_t(GR_Texture_GetHeight(texture));
    }
    if (texture < 0 || w <= 0 || h <= 0) {
        DebugConsole()->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                               sprite->name ? sprite->name : "");
        return false;
    }
    // The page has the size of the whole texture, while the region covers just the frame's
    // rectangle in it.
    const int32_t pw = int32_t(GR_Texture_GetWidth(texture)), ph = int32_t(GR_Texture_GetHeight(texture));
    SkAtlasCallbacks callbacks;
    callbacks.disposeTexture = DisposeBorrowedPage;
    auto atlas = SkAtlas_MakeSingle(sprite->name ? sprite->name : "", pw, ph, texture,
                                    sprite->name ? sprite->name : "", x, y, w, h, callbacks);
    if (atlas->Regions().empty()) return false;
    auto a = SkAttachment_NewRegion(name, atlas->Regions()[0].get());
    a->width = float(w);
    a->height = float(h);
    // The item's offset is taken off the origin: an xorigin of 16 with an xoffset of 4 gives 12.
    a->x = xorigin - float(cropX);
    a->y = yorigin - float(cropY);
    a->scaleX = xscale;
    a->scaleY = yscale;
    a->rotation = angle;
    // Must follow the assignments above, because it works from the region, size, place, scale and
    // angle set there.
    SkAttachment_UpdateRegion(*a);
    m_spriteAttachments.push_back(std::move(a));
    // The attachment's region lies inside this atlas, so the atlas has to be kept as long as the
    // attachment.
    m_spriteAtlases.push_back(std::move(atlas));
    return true;
}

// ---- bounds --------------------------------------------------------------------------------------------

bool CSkeletonAnimation::GetBoundingBox(const SkeletonPose& pose, float fps, int32_t box[4]) {
    if (!m_skeleton) return false;
    UpdatePose(pose, fps);
    // Without polygons there is no extent, and box is left unwritten.
    if (m_bounds.Count() == 0) return false;
    // Adding 0.5 before the cast rounds to the nearest pixel: 10.6 becomes 11 and 10.4 becomes 10.
    box[0] = int32_t(m_bounds.minX + 0.5f);
    box[1] = int32_t(m_bounds.minY + 0.5f);
    box[2] = int32_t(m_bounds.maxX + 0.5f);
    box[3] = int32_t(m_bounds.maxY + 0.5f);
    return true;
}

bool CSkeletonAnimation::GetMinMax(float out[4]) {
    if (!m_skeleton) return false;
    // This takes no pose: it brings the world transform and bounds up to date for the one already
    // set, and returns the extent unrounded.
    FinishPose();
    if (m_bounds.Count() == 0) return false;
    out[0] = m_bounds.minX;
    out[1] = m_bounds.minY;
    out[2] = m_bounds.maxX;
    out[3] = m_bounds.maxY;
    return true;
}

int32_t CSkeletonAnimation::GetNumBounds() {
    if (!m_skeleton) return 0;
    // Collected again because an attachment may have changed since the last pose.
    m_bounds.Update(*m_skeleton, true);
    return m_bounds.Count();
}

bool CSkeletonAnimation::GetBounds(int32_t index, std::string* name, std::vector<float>* points) {
    if (!m_skeleton) return false;
    FinishPose();
    // A bad index gives null here, and the outputs are then left alone.
    const SkPolygon* p = m_bounds.Polygon(index);
    if (!p) return false;
    *name = p->attachment ? p->attachment->name : std::string();
    *points = p->vertices;
    return true;
}

// ---- collisions ----------------------------------------------------------------------------------------

bool CSkeletonAnimation::CollidePoint(const SkeletonPose& pose, float fps, float px, float py) {
    UpdatePose(pose, fps);
    return m_skeleton && m_bounds.ContainsPoint(px, py) != nullptr;
}

bool CSkeletonAnimation::CollideLine(const SkeletonPose& pose, float fps, float x1, float y1, float x2, float y2) {
    UpdatePose(pose, fps);
    return m_skeleton && m_bounds.IntersectsSegment(x1, y1, x2, y2) != nullptr;
}

bool CSkeletonAnimation::CollideRectangle(const SkeletonPose& pose, float fps, float x1, float y1, float x2, float y2) {
    UpdatePose(pose, fps);
    if (!m_skeleton) return false;
    // The diagonal, then the top, right, bottom and left sides. A narrow polygon lying across the
    // middle of the rectangle may cross only the diagonal.
    const float seg[5][4] = {{x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& s : seg)
        if (m_bounds.IntersectsSegment(s[0], s[1], s[2], s[3])) return true;
    return false;
}

// Tests whole pixels in the overlap of the ellipse's box and the polygons' extent. A pixel must
// lie in the ellipse and then inside a polygon; the first that does ends the search.
bool CSkeletonAnimation::CollideEllipse(const SkeletonPose& pose, float fps, int32_t left, int32_t top, int32_t right,
                                        int32_t bottom) {
    UpdatePose(pose, fps);
    if (!m_skeleton || m_bounds.Count() == 0) return false;
    // Integer halves: a box from 0 to 9 has its centre at 4 and a radius of 4.
    const int32_t cx = (left + right) / 2, cy = (top + bottom) / 2;
    const int32_t rx = (right - left) / 2, ry = (bottom - top) / 2;
    const float minX = m_bounds.minX, minY = m_bounds.minY, maxX = m_bounds.maxX, maxY = m_bounds.maxY;
    const float w = maxX - minX, h = maxY - minY;
    const bool plain = pose.xscale == 1 && pose.yscale == 1 && std::fabs(pose.angle) < 0.0001f;
    const double rad = -double(pose.angle) * M_PI / 180.0;
    const float c = float(std::cos(rad)), s = float(std::sin(rad));
    const int32_t x0 = int32_t(std::fmax(minX, float(left))), x1 = int32_t(std::fmin(maxX, float(right)));
    const int32_t y0 = int32_t(std::fmax(minY, float(top))), y1 = int32_t(std::fmin(maxY, float(bottom)));
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            // A zero radius is a line of the ellipse box: only its own column (or row) lies on it.
            const float ex = rx != 0 ? float(x - cx) / float(rx) : (x == cx ? 0.0f : 2.0f);
            const float ey = ry != 0 ? float(y - cy) / float(ry) : (y == cy ? 0.0f : 2.0f);
            // The edge belongs to the ellipse: with centre 10 and radius 10 on both axes, pixel
            // 16, 18 gives 0.36 + 0.64 = 1, up to float rounding.
            if (ex * ex + ey * ey > 1) continue;
            float bx, by;
            if (plain) {
                // The pixel's place within the extent. The pose's x equals the skeleton's, so this
                // comes to x - int(minX - 0.5): x = 25 and minX = 20 give 25 - 19 = 6.
                bx = float(x - int32_t(pose.x - (m_skeleton->x - minX) - 0.5f));
                by = float(y - int32_t(pose.y - (m_skeleton->y - minY) - 0.5f));
            } else {
                // A scale of 0 cannot be divided by, so no pixel counts as a hit.
                if (pose.xscale == 0 || pose.yscale == 0) continue;
                const float dx = float(x) - pose.x, dy = float(y) - pose.y;
                bx = std::floor((dx * c - dy * s) / pose.xscale) + (m_skeleton->x - minX);
                by = std::floor((dx * s + dy * c) / pose.yscale) + (m_skeleton->y - minY);
            }
            if (bx < 0 || bx >= w || by < 0 || by >= h) continue;
            if (m_bounds.ContainsPoint(float(x), float(y))) return true;
        }
    }
    return false;
}

bool CSkeletonAnimation::CollideSprite(const SkeletonPose& pose, float fps, CSprite* sprite, int32_t frame,
                                       const SpriteRect& box, int32_t x, int32_t y, float xscale, float yscale,
                                       float angle, const SpriteRect& area) {
    UpdatePose(pose, fps);
    if (!m_skeleton || !sprite || m_bounds.Count() == 0) return false;
    // Only pixels inside both the area and the polygons' extent can hold a hit.
    const int32_t left = std::max(area.left, int32_t(std::floor(m_bounds.minX)));
    // Rounding outwards keeps pixels that are partly covered: an extent from 10.3 to 12.2 is
    // scanned from 10 to 13. If the area and the extent do not meet, a loop's start lies beyond
    // its end and the result is false.
    const int32_t top = std::max(area.top, int32_t(std::floor(m_bounds.minY)));
    const int32_t right = std::min(area.right, int32_t(std::ceil(m_bounds.maxX)));
    const int32_t bottom = std::min(area.bottom, int32_t(std::ceil(m_bounds.maxY)));
    for (int32_t py = top; py <= bottom; ++py)
        for (int32_t px = left; px <= right; ++px)
            if (m_bounds.ContainsPoint(float(px) + 0.5f, float(py) + 0.5f) &&
                sprite->CollidePoint(frame, box, x, y, xscale, yscale, angle, px, py))
                return true;
    return false;
}

bool CSkeletonAnimation::CollideSkeleton(const SkeletonPose& pose, float fps, CSkeletonAnimation& other,
                                         const SkeletonPose& otherPose) {
    // Both are posed first, so that the two sets of polygons are in room coordinates for the same
    // moment. Then the edges of the other's polygons are tested against the polygons here.
    UpdatePose(pose, fps);
    other.UpdatePose(otherPose, fps);
    if (!m_skeleton || !other.m_skeleton) return false;
    for (int32_t i = 0; i < other.m_bounds.Count(); ++i) {
        const std::vector<float>& v = other.m_bounds.Polygon(i)->vertices;
        // The vertices are x, y pairs: 8 floats are 4 corners.
        const size_t n = v.size() / 2;
        for (size_t k = 0; k < n; ++k) {
            // The modulo closes the polygon: with 4 corners the last edge runs from corner 3 back
            // to corner 0.
            const size_t j = (k + 1) % n;
            if (m_bounds.IntersectsSegment(v[2 * k], v[2 * k + 1], v[2 * j], v[2 * j + 1])) return true;
        }
    }
    return false;
}
