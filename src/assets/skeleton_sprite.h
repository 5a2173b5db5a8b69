// Skeleton sprites: `CSkeletonSprite`, the read-only skeleton data and atlas a sprite of the skeleton kind
// shares with every instance that shows it, and `CSkeletonAnimation`, one instance's own posed skeleton with
// its animation tracks, mixes, skin, slot attachments (also made from ordinary sprite frames) and bounding
// polygons.
//
// Skeleton time runs at a number of frames per second that the caller gives (the world knows it: the game
// speed in new-version mode, else the room speed); an instance's frame n shows the track-0 animation at
// n / fps seconds. Posing is lazy: a pose for the same frame, position, scales and angle as the last is
// not worked out again unless the state was marked dirty.
//
// Keyed animation events are collected while posing and handed to whoever drains them (the drawing layer,
// which turns them into instance events): an event met by a collision test's pose reaches the instance at
// its next drawing. A state never drawn keeps only its latest 256.
//
// Page textures: an atlas page takes its image from the PNG embedded in the sprite's record, or for a
// skeleton read from files from the file the atlas names (save area first, then the program's bundle). Page
// textures are freed only while a CSkeletonSprite is being destroyed, so the single-page atlases made for
// sprite attachments never free the textures of the sprites they borrow.
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_atlas.h"
#include "skeleton/skeleton_bounds.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

class CSprite;
struct SpriteRect;

class CSkeletonSprite {
public:
    CSkeletonSprite() = default;
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;
    ~CSkeletonSprite();

    // From the skeleton part of a SPRT record: the scrambled description and atlas texts and the page PNG
    // (kept by pointer: it lies in the loaded file, which outlives the sprite). Invalid when either text
    // does not read; `error` then says why.
    static std::unique_ptr<CSkeletonSprite> FromRecord(const uint8_t* json, uint32_t jsonLength, const uint8_t* atlas,
                                                       uint32_t atlasLength, const uint8_t* page, uint32_t pageLength,
                                                       uint32_t pageWidth, uint32_t pageHeight, std::string* error);
    // From "<folder><name>.json" and "<folder><name>.atlas" (save area first, then the bundle), the page
    // images from files beside them. Prints what it read (or the error) on the debug console. Null when a
    // file is missing or does not read.
    static std::unique_ptr<CSkeletonSprite> LoadFromFile(const char* path);

    bool IsValid() const { return m_atlas && m_data; }
    const SkSkeletonData* Data() const { return m_data.get(); }
    const SkAtlas* Atlas() const { return m_atlas.get(); }

private:
    bool Read(const char* json, size_t jsonLength, const char* atlas, size_t atlasLength, const std::string& folder,
              std::string* error);
    static void CreatePageTexture(void* context, SkAtlasPage& page, const char* path);
    static void DisposePageTexture(void* context, SkAtlasPage& page);

    const uint8_t* m_page = nullptr;  // the embedded page PNG, null for files
    uint32_t m_pageLength = 0, m_pageWidth = 0, m_pageHeight = 0;
    std::unique_ptr<SkAtlas> m_atlas;
    std::unique_ptr<SkSkeletonData> m_data;
};

// The pose a skeleton is shown in: the instance frame, position, image scales and angle (degrees).
struct SkeletonPose {
    int32_t frame = 0;
    float x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
};

// A keyed event met while posing.
struct SkeletonKeyedEvent {
    int32_t track;
    const SkEvent* event;
};

class CSkeletonAnimation {
public:
    explicit CSkeletonAnimation(const CSkeletonSprite* sprite);
    // A copy of another state: its tracks, skin, sprite attachments, slot attachments, mixes and collision
    // flag, posed as the source was.
    static std::unique_ptr<CSkeletonAnimation> Clone(const CSkeletonAnimation& source, float fps);
    CSkeletonAnimation(const CSkeletonAnimation&) = delete;
    CSkeletonAnimation& operator=(const CSkeletonAnimation&) = delete;
    ~CSkeletonAnimation();

    bool HasSkeleton() const { return m_skeleton != nullptr; }
    SkSkeleton* Skeleton() { return m_skeleton.get(); }
    const SkSkeleton* Skeleton() const { return m_skeleton.get(); }
    const SkSkeletonData* Data() const { return m_data; }
    SkBounds& Bounds() { return m_bounds; }

    // Moves the animation to the pose's frame and places the skeleton. Gives true when the caller must
    // finish the pose with FinishPose (after the instance's pre-pose event, when there is an instance):
    // always with `forInstance`, else only when something changed.
    bool StartPose(const SkeletonPose& pose, float fps, bool forInstance);
    // World transforms and bounds (with their box).
    void FinishPose();
    // Both steps, for callers with no instance.
    void UpdatePose(const SkeletonPose& pose, float fps) {
        if (StartPose(pose, fps, false)) FinishPose();
    }
    // Keyed events met by poses since they were last taken.
    std::vector<SkeletonKeyedEvent> TakeEvents() { return std::move(m_events); }

    void SetAnimation(const char* name);
    void SetAnimationOnTrack(const char* name, int32_t track);
    std::string GetAnimationName(int32_t track);
    void ClearTrack(int32_t track);
    bool SetMix(const char* from, const char* to, float duration);
    int32_t GetFrameCount(int32_t track, float fps);
    int32_t GetTrackFrame(int32_t track, float fps);
    float GetTrackTime(int32_t track);  // seconds, 0 for an empty track
    void SetTrackFrame(int32_t track, float frame, float fps);
    // Unknown names print "WARNING: Could not find animation ..." and give 0.
    float GetAnimationDuration(const char* name);
    int32_t GetAnimationFrames(const char* name, float fps);
    void SetSkin(const char* name);
    std::string GetSkinName() const;
    void SetAttachment(const char* slot, const char* name, bool spriteOnly);
    // Whether an attachment of that name exists for the slot, in any skin or among the sprite attachments.
    bool FindAttachment(const char* slot, const char* name) const;
    std::string GetSlotAttachment(const char* slot) const;
    // A region attachment showing a frame of an ordinary sprite. False (after the console message) for a
    // sprite with no frame images.
    bool CreateAttachment(const char* name, const CSprite* sprite, int32_t frame, float xorigin, float yorigin,
                          float xscale, float yscale, float angle);
    void MarkDirty() { m_dirty = true; }

    // Bounds queries (after the last pose); false without bounding polygons.
    bool GetBoundingBox(const SkeletonPose& pose, float fps, int32_t box[4]);
    bool GetMinMax(float out[4]);
    int32_t GetNumBounds();
    bool GetBounds(int32_t index, std::string* name, std::vector<float>* points);

    // Collision tests against the bounding polygons; each poses first.
    bool CollidePoint(const SkeletonPose& pose, float fps, float px, float py);
    bool CollideLine(const SkeletonPose& pose, float fps, float x1, float y1, float x2, float y2);
    bool CollideRectangle(const SkeletonPose& pose, float fps, float x1, float y1, float x2, float y2);
    bool CollideEllipse(const SkeletonPose& pose, float fps, int32_t left, int32_t top, int32_t right, int32_t bottom);
    bool CollideSkeleton(const SkeletonPose& pose, float fps, CSkeletonAnimation& other, const SkeletonPose& otherPose);
    // The polygons against another instance's sprite frame mask (at its position, scales and angle), pixel
    // by pixel over `area` (the two instances' boxes' overlap, inclusive).
    bool CollideSprite(const SkeletonPose& pose, float fps, CSprite* sprite, int32_t frame, const SpriteRect& box,
                       int32_t x, int32_t y, float xscale, float yscale, float angle, const SpriteRect& area);

    bool drawCollision = false;

private:
    void SetUp(const SkSkeletonData* data);
    static void Listener(void* context, int32_t track, SkStateEventKind kind, const SkEvent* event, int32_t loops);
    float TrackDuration(int32_t track);

    int32_t m_frame = 0;
    bool m_dirty = false;
    float m_baseScaleX = 1, m_baseScaleY = 1;
    std::vector<std::unique_ptr<SkAttachment>> m_spriteAttachments;
    std::vector<std::unique_ptr<SkAtlas>> m_spriteAtlases;
    std::unique_ptr<SkSkeleton> m_skeleton;
    SkBounds m_bounds;
    const SkAnimation* m_current = nullptr;
    std::unique_ptr<SkAnimationStateData> m_stateData;
    std::unique_ptr<SkAnimationState> m_state;
    const SkSkeletonData* m_data = nullptr;
    std::vector<SkeletonKeyedEvent> m_events;
};
