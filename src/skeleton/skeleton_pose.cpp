#include "skeleton/skeleton_pose.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
    using PairBits = uint64_t __attribute__((vector_size(16)));
    using PairFloat = float __attribute__((vector_size(8)));
    const Pair deg = {degrees[0], degrees[1]};
    const Pair turns = deg * (1.0 / 90.0) + kPoseRound;
    const Pair q = turns - kPoseRound;
    const Pair r = (deg - q * 90.0) * kPoseDegRad;
    // PoseLibraryAngle for both lanes at once (a NaN fails the first test).
    const Pair magnitude = (Pair)((PairBits)deg & ~(uint64_t(1) << 63));
    const PairBits usual = (PairBits)(magnitude < 1e7) & ~(PairBits)((r == 0) & (q != 0));
    if (!(usual[0] & usual[1])) {
        PoseCosSin(degrees[0], &c[0], &s[0]);
        PoseCosSin(degrees[1], &c[1], &s[1]);
        return;
    }
    Pair cr, sr;
    PoseSeries(r, &cr, &sr);
    // PoseQuarterTurns in both lanes, by bits: the quarter turns k are the low bits of `turns` (a whole
    // number below 2^53 whose last bits count units). An odd k swaps the cosine and sine; the cosine is
    // negated for k = 1, 2 and the sine for k = 2, 3 (mod 4), as multiplying by -1 would.
    const PairBits k = (PairBits)turns;
    const PairBits swap = -(k & 1);
    const PairBits crBits = (PairBits)cr, srBits = (PairBits)sr;
    const PairBits cosBits = ((crBits & ~swap) | (srBits & swap)) ^ (((k ^ (k >> 1)) & 1) << 63);
    const PairBits sinBits = ((srBits & ~swap) | (crBits & swap)) ^ ((k & 2) << 62);
    const PairFloat cf = __builtin_convertvector((Pair)cosBits, PairFloat);
    const PairFloat sf = __builtin_convertvector((Pair)sinBits, PairFloat);
    c[0] = cf[0], c[1] = cf[1], s[0] = sf[0], s[1] = sf[1];
}

using PoseV4 = float __attribute__((vector_size(16)));

[[gnu::always_inline]] inline PoseV4 PoseLoad4(const float* from) {
    PoseV4 v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void PoseStore4(float* to, PoseV4 v) { std::memcpy(to, &v, sizeof v); }

// The world transform reads and writes these runs of fields as one.
static_assert(offsetof(SkBone, d) == offsetof(SkBone, a) + 3 * sizeof(float));
static_assert(offsetof(SkBone, worldX) == offsetof(SkBone, a) + 4 * sizeof(float));
static_assert(offsetof(SkBone, worldSignY) == offsetof(SkBone, worldX) + 3 * sizeof(float));
static_assert(offsetof(SkBone, shearY) == offsetof(SkBone, rotation) + 4 * sizeof(float));

[[gnu::always_inline]] inline bool PoseSameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// A bone's local matrix, signs and their key from its rotation, scales and shears, once its axes' cosines
// and sines are up to date.
[[gnu::always_inline]] inline void PoseLocal(SkBone& bone) {
    const float cx = bone.axisX.cos, sx = bone.axisX.sin;
    const float la = cx * bone.scaleX, lc = sx * bone.scaleX;
    float lb, ld;
    // An equal shear turns the y axis a quarter from the x axis: no second cosine and sine.
    if (bone.shearX == bone.shearY) lb = -sx * bone.scaleY, ld = cx * bone.scaleY;
    else lb = bone.axisY.cos * bone.scaleY, ld = bone.axisY.sin * bone.scaleY;
    bone.localAB[0] = la, bone.localAB[1] = lb, bone.localAB[2] = la, bone.localAB[3] = lb;
    bone.localCD[0] = lc, bone.localCD[1] = ld, bone.localCD[2] = lc, bone.localCD[3] = ld;
    bone.localSignX = bone.scaleX < 0 ? -1.0f : 1.0f;
    bone.localSignY = bone.scaleY < 0 ? -1.0f : 1.0f;
    std::memcpy(bone.localFrom, &bone.rotation, sizeof bone.localFrom);
}

[[gnu::always_inline]] inline bool PoseLocalIsCurrent(const SkBone& bone) {
    return std::memcmp(bone.localFrom, &bone.rotation, sizeof bone.localFrom) == 0;
}

// A bone's axes' cosines and sines, for the angles that changed.
[[gnu::always_inline]] inline void PoseAxes(SkBone& bone) {
    const float angleX = bone.rotation + bone.shearX;
    if (!PoseSameBits(angleX, bone.axisX.angle)) {
        bone.axisX.angle = angleX;
        PoseCosSin(angleX, &bone.axisX.cos, &bone.axisX.sin);
    }
    if (bone.shearX == bone.shearY) return;
    const float angleY = bone.rotation + 90.0f + bone.shearY;
    if (!PoseSameBits(angleY, bone.axisY.angle)) {
        bone.axisY.angle = angleY;
        PoseCosSin(angleY, &bone.axisY.cos, &bone.axisY.sin);
    }
}

// New local matrices for two bones whose values changed. When both x axes alone turned, the common case,
// their cosines and sines are worked out together.
[[gnu::always_inline]] inline void PoseLocalPair(SkBone& first, SkBone& second) {
    const float deg[2] = {first.rotation + first.shearX, second.rotation + second.shearX};
    if (first.shearX == first.shearY && second.shearX == second.shearY && !PoseSameBits(deg[0], first.axisX.angle) &&
        !PoseSameBits(deg[1], second.axisX.angle)) {
        float c[2], s[2];
        PoseCosSinPair(deg, c, s);
        first.axisX = {deg[0], c[0], s[0]};
        second.axisX = {deg[1], c[1], s[1]};
    } else {
        PoseAxes(first);
        PoseAxes(second);
    }
    PoseLocal(first);
    PoseLocal(second);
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
    const float fx = flipX ? -1.0f : 1.0f;
    const float fy = flipY != g_skeleton.yDown ? -1.0f : 1.0f;
    const float signX = flipX ? -1.0f : 1.0f, signY = flipY ? -1.0f : 1.0f;
    SkBone* bones = m_bones.data();
    const size_t n = m_bones.size();
    // Bones whose local values changed get new local matrices first, two at a time: they do not wait on
    // one another, as the world matrices down the hierarchy do.
    m_changed.resize(n);
    uint32_t* changed = m_changed.data();
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        changed[count] = uint32_t(i);
        count += !PoseLocalIsCurrent(bones[i]);
    }
    size_t k = 0;
    for (; k + 1 < count; k += 2) PoseLocalPair(bones[changed[k]], bones[changed[k + 1]]);
    if (k < count) {
        PoseAxes(bones[changed[k]]);
        PoseLocal(bones[changed[k]]);
    }
    for (size_t i = 0; i < n; ++i) {
        SkBone& bone = bones[i];
        bone.appliedRotation = bone.rotation;
        const PoseV4 ab = PoseLoad4(bone.localAB), cd = PoseLoad4(bone.localCD);
        const float lx = bone.x, ly = bone.y;
        if (bone.parent < 0) {
            bone.a = fx * ab[0], bone.b = fx * ab[1];
            bone.c = fy * cd[0], bone.d = fy * cd[1];
            bone.worldX = x + fx * lx;
            bone.worldY = y + fy * ly;
            bone.worldSignX = signX * bone.localSignX;
            bone.worldSignY = signY * bone.localSignY;
            continue;
        }
        // The parent's matrix (a, b, c, d) and its position and signs, each in one load; the products go
        // in the order of [a b; c d] [la lb; lc ld] written out by hand.
        const SkBone& p = bones[size_t(bone.parent)];
        const PoseV4 m = PoseLoad4(&p.a), q = PoseLoad4(&p.worldX);
        const PoseV4 mac = __builtin_shufflevector(m, m, 0, 0, 2, 2), mbd = __builtin_shufflevector(m, m, 1, 1, 3, 3);
        const PoseV4 w = mac * ab + mbd * cd;
        const PoseV4 at = mac * lx + mbd * ly + __builtin_shufflevector(q, q, 0, 0, 1, 1);
        const PoseV4 sign = q * PoseV4{0, 0, bone.localSignX, bone.localSignY};
        PoseStore4(&bone.a, w);
        PoseStore4(&bone.worldX, __builtin_shufflevector(at, sign, 0, 2, 6, 7));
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
