#include "skeleton/skeleton_pose.h"

#include <cmath>
#include <cstdint>

#include "skeleton/skeleton_state.h"

namespace {

struct SkeletonGlobals {
    bool yDown = false;
};
SkeletonGlobals g_skeleton;

constexpr double kPoseDegRad = M_PI / 180.0;
constexpr double kPoseRadDeg = 180.0 / M_PI;

}  // namespace

namespace {

// Adding and taking away 1.5 * 2^52 rounds a double to the nearest whole number without a call.
constexpr double kPoseRound = 6755399441055744.0;

// The Taylor series of the cosine and sine of r (|r| at most 45 degrees and a hair) to r^16 and r^15, which
// reach double precision there, summed in pairs so the multiplications overlap. For doubles and for vectors
// of them alike: each lane's operations are a double's.
template <typename T>
[[gnu::always_inline]] inline void PoseSeries(T r, T* cr, T* sr) {
    const T z = r * r, z2 = z * z, z4 = z2 * z2;
    const T sp = (-1.0 / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040 + z * (1.0 / 362880)) +
                 z4 * ((-1.0 / 39916800 + z * (1.0 / 6227020800)) + z2 * (-1.0 / 1307674368000));
    const T cp = (-0.5 + z * (1.0 / 24)) + z2 * (-1.0 / 720 + z * (1.0 / 40320)) +
                 z4 * ((-1.0 / 3628800 + z * (1.0 / 479001600)) +
                       z2 * (-1.0 / 87178291200 + z * (1.0 / 20922789888000)));
    *cr = 1 + z * cp;
    *sr = r + r * z * sp;
}

// Huge, infinite or NaN angles, and whole quarter turns, where the library's rounded radians give a tiny
// value instead of 0, take the library's own answer.
[[gnu::always_inline]] inline bool PoseLibraryAngle(double deg, double q, double r) {
    return !(std::fabs(deg) < 1e7) || (r == 0 && q != 0);
}

void PoseLibraryCosSin(double deg, float* c, float* s) {
    const double rad = deg * kPoseDegRad;
    *c = float(std::cos(rad)), *s = float(std::sin(rad));
}

// The cosine and sine of the angle from those of its remainder r after q quarter turns: a quarter turn more
// swaps them and negates the new cosine; signs by table, not by branch.
[[gnu::always_inline]] inline void PoseQuarterTurns(double q, double cr, double sr, float* c, float* s) {
    static constexpr double kCosSign[4] = {1, -1, -1, 1}, kSinSign[4] = {1, 1, -1, -1};
    const double v[2] = {cr, sr};
    const int64_t k = int64_t(q);
    *c = float(v[k & 1] * kCosSign[k & 3]);
    *s = float(v[(k + 1) & 1] * kSinSign[k & 3]);
}

[[gnu::always_inline]] inline void PoseCosSin(float degrees, float* c, float* s) {
    const double deg = degrees;
    // The nearest quarter turn comes off exactly (a float below 1e7 minus a multiple of 90 fits a double).
    const double q = (deg * (1.0 / 90.0) + kPoseRound) - kPoseRound;
    const double r = (deg - q * 90.0) * kPoseDegRad;
    if (PoseLibraryAngle(deg, q, r)) return PoseLibraryCosSin(deg, c, s);
    double cr, sr;
    PoseSeries(r, &cr, &sr);
    PoseQuarterTurns(q, cr, sr, c, s);
}

[[gnu::always_inline]] inline void PoseCosSinPair(const float degrees[2], float c[2], float s[2]) {
    using Pair = double __attribute__((vector_size(16)));
    const Pair deg = {degrees[0], degrees[1]};
    const Pair q = (deg * (1.0 / 90.0) + kPoseRound) - kPoseRound;
    const Pair r = (deg - q * 90.0) * kPoseDegRad;
    if (PoseLibraryAngle(deg[0], q[0], r[0]) || PoseLibraryAngle(deg[1], q[1], r[1])) {
        PoseCosSin(degrees[0], &c[0], &s[0]);
        PoseCosSin(degrees[1], &c[1], &s[1]);
        return;
    }
    Pair cr, sr;
    PoseSeries(r, &cr, &sr);
    PoseQuarterTurns(q[0], cr[0], sr[0], &c[0], &s[0]);
    PoseQuarterTurns(q[1], cr[1], sr[1], &c[1], &s[1]);
}

}  // namespace

void Skeleton_CosSinDegrees(float degrees, float* c, float* s) { PoseCosSin(degrees, c, s); }
void Skeleton_CosSinDegreesPair(const float degrees[2], float c[2], float s[2]) { PoseCosSinPair(degrees, c, s); }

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
    // Axis angles whose cosines and sines are out of date (bone index * 2, + 1 for the y axis), worked out
    // two at a time before the matrices.
    m_staleAngles.resize(m_bones.size() * 2);
    size_t* list = m_staleAngles.data();
    size_t stale = 0;
    for (size_t i = 0; i < m_bones.size(); ++i) {
        const SkBone& bone = m_bones[i];
        list[stale] = i * 2;
        stale += !(bone.rotation + bone.shearX == bone.trigAngleX);
        // An equal shear turns the y axis a quarter from the x axis: no second sine and cosine.
        list[stale] = i * 2 + 1;
        stale += bone.shearX != bone.shearY && !(bone.rotation + 90.0f + bone.shearY == bone.trigAngleY);
    }
    auto angle = [&](size_t code) {
        const SkBone& bone = m_bones[code >> 1];
        return code & 1 ? bone.rotation + 90.0f + bone.shearY : bone.rotation + bone.shearX;
    };
    auto store = [&](size_t code, float deg, float c, float s) {
        SkBone& bone = m_bones[code >> 1];
        if (code & 1) bone.trigAngleY = deg, bone.cosY = c, bone.sinY = s;
        else bone.trigAngleX = deg, bone.cosX = c, bone.sinX = s;
    };
    size_t k = 0;
    for (; k + 1 < stale; k += 2) {
        const size_t a = list[k], b = list[k + 1];
        const float deg[2] = {angle(a), angle(b)};
        float c[2], s[2];
        PoseCosSinPair(deg, c, s);
        store(a, deg[0], c[0], s[0]);
        store(b, deg[1], c[1], s[1]);
    }
    if (k < stale) {
        const float deg = angle(list[k]);
        float c, s;
        PoseCosSin(deg, &c, &s);
        store(list[k], deg, c, s);
    }

    const float fx = flipX ? -1.0f : 1.0f;
    const float fy = flipY != g_skeleton.yDown ? -1.0f : 1.0f;
    const float signX = flipX ? -1.0f : 1.0f, signY = flipY ? -1.0f : 1.0f;
    for (SkBone& bone : m_bones) {
        bone.appliedRotation = bone.rotation;
        const float cx = bone.cosX, sx = bone.sinX;
        float la = cx * bone.scaleX, lc = sx * bone.scaleX, lb, ld;
        if (bone.shearX == bone.shearY) lb = -sx * bone.scaleY, ld = cx * bone.scaleY;
        else lb = bone.cosY * bone.scaleY, ld = bone.sinY * bone.scaleY;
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
