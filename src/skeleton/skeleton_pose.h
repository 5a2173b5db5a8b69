// A posed skeleton: one copy of a skeleton data's bones and slots with their own current values, the
// world transforms worked out from them, the drawing order and the current skin.
//
// World transforms. A bone's local transform is its rotation r, scales sx, sy and shears hx, hy (degrees):
// the 2x2 matrix [cos(r+hx) sx, cos(r+90+hy) sy; sin(r+hx) sx, sin(r+90+hy) sy] with its position (x, y).
// A child's world matrix is its parent's times its own and its world position its parent's matrix applied
// to (x, y) plus the parent's position. A root is placed at the skeleton's position through the reflection
// diag(fx, fy): fx = -1 for the x flip, fy = -1 for the y flip or for the y-down switch (both: +1), so that
// with y pointing down a bone with a positive rotation turns clockwise on the screen.
//
// Derived values, as the bone-state maps expose them: worldAngleX = atan2(c, a) and worldAngleY =
// atan2(d, b) in degrees (the directions of the bone's x and y axes), worldScaleX = |(a, c)|, worldScaleY =
// |(b, d)|, appliedAngle = the rotation used for the last world transform, worldSignX / worldSignY = the
// product of the signs of the scales from the root down, times -1 for the skeleton's x / y flip (the y-down
// switch is a change of axes, not a mirror, and leaves them alone).
//
// The y-down switch is the runtime's one global: it is read whenever world transforms are worked out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "skeleton/skeleton_data.h"

void Skeleton_SetYDown(bool yDown);
bool Skeleton_YDown();

// The cosine and sine of an angle in degrees, rounded to float: the true values of the angle taken exactly
// (huge ones by their exact remainder of a turn) rounded to the nearest float, or at worst a float one or
// two away from it (within two units in the last place). Whole quarter turns give exact 0 and +-1; a zero
// takes the angle's sign. Infinite and NaN angles give NaN.
void Skeleton_CosSinDegrees(float degrees, float* c, float* s);
// The same for four angles at once, the same floats.
void Skeleton_CosSinDegrees4(const float degrees[4], float c[4], float s[4]);

// World transforms and the applying of animations run an AVX2 build of their loops where the processor has
// it and the baseline x86-64 build elsewhere, the processor asked once; every value is the same bit for
// bit. False keeps them to the baseline build (tests compare the two); gives whether the AVX2 build is in
// use. The runtime's reset allows it again.
bool Skeleton_UseAvx2(bool allowed);
bool Skeleton_Avx2InUse();

struct SkBone {
    const SkBoneData* data = nullptr;
    int32_t parent = -1;  // the data's, for readers: the world transforms follow the data's hierarchy
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    float appliedRotation = 0;
    // The world matrix [a b; c d], kept by columns as the world transform reads it.
    float a = 1, c = 0, b = 0, d = 1, worldX = 0, worldY = 0;
    float worldSignX = 1, worldSignY = 1;
    // The local matrix [la lb; lc ld] the world transform worked out last, as it multiplies it, (la, la, lb,
    // lb) and (lc, lc, ld, ld), and the rotation, scales and shears it came from: while those five are the
    // same bit for bit it is used again. The first values are those of a bone with no rotation, shear or
    // scale. (128 bytes in all: bones are found by a shift.)
    float localFrom[5] = {0, 1, 1, 0, 0};
    float localAB[4] = {1, 1, -0.0f, -0.0f}, localCD[4] = {0, 0, 1, 1};

    float WorldAngleX() const;
    float WorldAngleY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
    // A point of the bone's own space in world space.
    void LocalToWorld(float lx, float ly, float* wx, float* wy) const {
        *wx = a * lx + b * ly + worldX;
        *wy = c * lx + d * ly + worldY;
    }
};

struct SkSlot {
    const SkSlotData* data = nullptr;
    int32_t bone = 0;
    float r = 1, g = 1, b = 1, a = 1;
    const SkAttachment* attachment = nullptr;
    std::vector<float> deform;  // offsets for the attachment's vertices (empty: none)
};

class SkSkeleton {
public:
    explicit SkSkeleton(const SkSkeletonData* data);

    const SkSkeletonData* Data() const { return m_data; }
    std::vector<SkBone>& Bones() { return m_bones; }
    const std::vector<SkBone>& Bones() const { return m_bones; }
    std::vector<SkSlot>& Slots() { return m_slots; }
    const std::vector<SkSlot>& Slots() const { return m_slots; }
    // Slot indices, first drawn first.
    std::vector<int32_t>& DrawOrder() { return m_drawOrder; }
    const std::vector<int32_t>& DrawOrder() const { return m_drawOrder; }
    SkBone* RootBone() { return m_bones.empty() ? nullptr : &m_bones[0]; }
    SkBone* FindBone(const std::string& name);
    SkSlot* FindSlot(const std::string& name);

    void UpdateWorldTransform();
    void SetToSetupPose();
    void SetBonesToSetupPose();
    // Colours, deforms and set-up attachments of every slot (looked up as GetAttachment does) and the
    // set-up drawing order.
    void SetSlotsToSetupPose();

    const SkSkin* Skin() const { return m_skin; }
    // Only changes the skin; callers put the slots to their set-up pose when they want its attachments.
    void SetSkin(const SkSkin* skin) { m_skin = skin; }
    bool SetSkinByName(const std::string& name);  // false (skin unchanged) when there is none of that name
    // The attachment of that name for the slot: in the current skin, else in the default skin.
    const SkAttachment* GetAttachment(int32_t slot, const std::string& name) const;
    // Sets a slot's attachment by names; an empty attachment name clears it. False when the slot or the
    // attachment is not found (nothing changes then).
    bool SetAttachment(const std::string& slot, const std::string& attachment);

    float x = 0, y = 0;
    bool flipX = false, flipY = false;
    float r = 1, g = 1, b = 1, a = 1;

private:
    const SkSkeletonData* m_data;
    std::vector<SkBone> m_bones;
    std::vector<SkSlot> m_slots;
    std::vector<int32_t> m_drawOrder;
    const SkSkin* m_skin = nullptr;
    std::vector<SkBone*> m_changed;  // the world transform's list of bones to work on, kept for its memory
    // The data's bone hierarchy as the world transform walks it: the roots in order, and for every other
    // bone its parent's place less its own, in bytes.
    std::vector<int32_t> m_roots;
    std::vector<ptrdiff_t> m_parentAt;
    // The flips the bones' world signs were last worked out for (none yet: not known).
    bool m_signsKnown = false, m_signsFlipX = false, m_signsFlipY = false;
};
