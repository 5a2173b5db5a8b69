#include "skeleton/skeleton_pose.h"

#include <cmath>

#include "skeleton/skeleton_state.h"

namespace {

struct SkeletonGlobals {
    bool yDown = false;
};
SkeletonGlobals g_skeleton;

constexpr double kPoseDegRad = M_PI / 180.0;
constexpr double kPoseRadDeg = 180.0 / M_PI;

}  // namespace

void Skeleton_ResetState() { g_skeleton = SkeletonGlobals{}; }
void Skeleton_SetYDown(bool yDown) { g_skeleton.yDown = yDown; }
bool Skeleton_YDown() { return g_skeleton.yDown; }

float SkBone::WorldAngleX() const { return float(std::atan2(double(c), double(a)) * kPoseRadDeg); }
float SkBone::WorldAngleY() const { return float(std::atan2(double(d), double(b)) * kPoseRadDeg); }
float SkBone::WorldScaleX() const { return float(std::sqrt(double(a) * a + double(c) * c)); }
float SkBone::WorldScaleY() const { return float(std::sqrt(double(b) * b + double(d) * d)); }

SkSkeleton::SkSkeleton(const SkSkeletonData* data) : m_data(data) {
    m_bones.resize(data->bones.size());
    for (size_t i = 0; i < m_bones.size(); ++i) {
        m_bones[i].data = &data->bones[i];
        m_bones[i].parent = data->bones[i].parent;
    }
    m_slots.resize(data->slots.size());
    for (size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i].data = &data->slots[i];
        m_slots[i].bone = data->slots[i].bone;
    }
    m_skin = data->defaultSkin;
    SetToSetupPose();
    UpdateWorldTransform();
}

SkBone* SkSkeleton::FindBone(const std::string& name) {
    const int32_t i = m_data->FindBone(name);
    return i < 0 ? nullptr : &m_bones[size_t(i)];
}

SkSlot* SkSkeleton::FindSlot(const std::string& name) {
    const int32_t i = m_data->FindSlot(name);
    return i < 0 ? nullptr : &m_slots[size_t(i)];
}

void SkSkeleton::UpdateWorldTransform() {
    const float fx = flipX ? -1.0f : 1.0f;
    const float fy = flipY != g_skeleton.yDown ? -1.0f : 1.0f;
    const float signX = flipX ? -1.0f : 1.0f, signY = flipY ? -1.0f : 1.0f;
    for (SkBone& bone : m_bones) {
        bone.appliedRotation = bone.rotation;
        const float angleX = bone.rotation + bone.shearX;
        if (!(angleX == bone.trigAngleX)) {
            const double rx = double(angleX) * kPoseDegRad;
            bone.cosX = std::cos(rx), bone.sinX = std::sin(rx);
            bone.trigAngleX = angleX;
        }
        const double cx = bone.cosX, sx = bone.sinX;
        float la = float(cx) * bone.scaleX, lc = float(sx) * bone.scaleX, lb, ld;
        if (bone.shearX == bone.shearY) {
            // The y axis is the x axis turned a quarter: no second sine and cosine.
            lb = float(-sx) * bone.scaleY, ld = float(cx) * bone.scaleY;
        } else {
            const float angleY = bone.rotation + 90.0f + bone.shearY;
            if (!(angleY == bone.trigAngleY)) {
                const double ry = double(angleY) * kPoseDegRad;
                bone.cosY = std::cos(ry), bone.sinY = std::sin(ry);
                bone.trigAngleY = angleY;
            }
            lb = float(bone.cosY) * bone.scaleY, ld = float(bone.sinY) * bone.scaleY;
        }
        const float sgnX = bone.scaleX < 0 ? -1.0f : 1.0f, sgnY = bone.scaleY < 0 ? -1.0f : 1.0f;
        if (bone.parent < 0) {
            bone.a = fx * la, bone.b = fx * lb;
            bone.c = fy * lc, bone.d = fy * ld;
            bone.worldX = x + fx * bone.x;
            bone.worldY = y + fy * bone.y;
            bone.worldSignX = signX * sgnX;
            bone.worldSignY = signY * sgnY;
        } else {
            const SkBone& p = m_bones[size_t(bone.parent)];
            bone.a = p.a * la + p.b * lc, bone.b = p.a * lb + p.b * ld;
            bone.c = p.c * la + p.d * lc, bone.d = p.c * lb + p.d * ld;
            bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
            bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
            bone.worldSignX = p.worldSignX * sgnX;
            bone.worldSignY = p.worldSignY * sgnY;
        }
    }
}

void SkSkeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void SkSkeleton::SetBonesToSetupPose() {
    for (SkBone& bone : m_bones) {
        const SkBoneData& d = *bone.data;
        bone.x = d.x, bone.y = d.y, bone.rotation = d.rotation;
        bone.scaleX = d.scaleX, bone.scaleY = d.scaleY, bone.shearX = d.shearX, bone.shearY = d.shearY;
    }
}

void SkSkeleton::SetSlotsToSetupPose() {
    m_drawOrder.resize(m_slots.size());
    for (size_t i = 0; i < m_slots.size(); ++i) {
        SkSlot& slot = m_slots[i];
        const SkSlotData& d = *slot.data;
        m_drawOrder[i] = int32_t(i);
        slot.r = d.r, slot.g = d.g, slot.b = d.b, slot.a = d.a;
        slot.attachment = d.hasAttachment ? GetAttachment(int32_t(i), d.attachmentName) : nullptr;
        slot.deform.clear();
    }
}

bool SkSkeleton::SetSkinByName(const std::string& name) {
    const SkSkin* skin = m_data->FindSkin(name);
    if (!skin) return false;
    m_skin = skin;
    return true;
}

const SkAttachment* SkSkeleton::GetAttachment(int32_t slot, const std::string& name) const {
    if (m_skin)
        if (const SkAttachment* a = m_skin->Find(slot, name)) return a;
    if (m_data->defaultSkin && m_data->defaultSkin != m_skin) return m_data->defaultSkin->Find(slot, name);
    return nullptr;
}

bool SkSkeleton::SetAttachment(const std::string& slotName, const std::string& attachment) {
    SkSlot* slot = FindSlot(slotName);
    if (!slot) return false;
    if (attachment.empty()) {
        slot->attachment = nullptr;
        slot->deform.clear();
        return true;
    }
    const SkAttachment* a = GetAttachment(slot->data->index, attachment);
    if (!a) return false;
    if (a != slot->attachment) slot->deform.clear();
    slot->attachment = a;
    return true;
}
