#include "skeleton/skeleton_pose.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "skeleton/skeleton_state.h"

namespace {

struct SkeletonGlobals {
    bool yDown = false;
    bool baseline = false;  // world transforms keep to the baseline build (Skeleton_UseAvx2)
};
SkeletonGlobals g_skeleton;

constexpr double kPoseRadDeg = 180.0 / M_PI;

}  // namespace

namespace {

// Adding and taking away 1.5 * 2^23 rounds a float below 2^22 in size to the nearest whole number.
constexpr float kPoseRound = 12582912.0f;
// Angles at least this large (and infinities and NaN) are first brought below 360 degrees by the exact
// remainder; below it, taking whole quarter turns off in floats is exact.
constexpr float kPoseReduceFrom = 4194304.0f;

using PoseV4f = float __attribute__((vector_size(16)));
using PoseV4i = uint32_t __attribute__((vector_size(16)));
using PoseV4s = int32_t __attribute__((vector_size(16)));

// The lanes' top bits, lane 0 lowest: the lanes of a compare that are true.
[[gnu::always_inline]] inline int PoseMask(PoseV4i v) {
#if defined(__SSE__)
    return _mm_movemask_ps((__m128)v);
#else
    return int((v[0] >> 31) | (v[1] >> 31) << 1 | (v[2] >> 31) << 2 | (v[3] >> 31) << 3);
#endif
}

// Whether every lane of a compare is true.
[[gnu::always_inline]] inline bool PoseAll(PoseV4i mask) { return PoseMask(mask) == 15; }

// The vector constants of the steps below. GCC spreads a constant vector out of one lane wherever it is
// used (two steps, and a register held or its copy kept on the stack); read through a pointer it cannot
// see through, each is one operand read from memory.
struct PoseConstants {
    PoseV4f radian, round, turn, ninety, one, s1, s2, s3, c1, c2, c3, c4, magnitude, reduceFrom;
    PoseV4i intOne, intTwo;
};
constexpr PoseV4f PoseSpread(float v) { return PoseV4f{v, v, v, v}; }
constexpr PoseConstants kPoseConstants = {
    PoseSpread(float(M_PI / 180)),
    PoseSpread(kPoseRound),
    PoseSpread(1.0f / 90),
    PoseSpread(90),
    PoseSpread(1),
    PoseSpread(-8.8609551295434377136e-7f),
    PoseSpread(1.3494113839932996466e-11f),
    PoseSpread(-9.6274215899996405784e-17f),
    PoseSpread(-1.5230870895927477047e-4f),
    PoseSpread(3.866319542712330963e-9f),
    PoseSpread(-3.9252069597625871812e-14f),
    PoseSpread(2.0994691295197015707e-19f),
    (PoseV4f)PoseV4i{0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu},
    PoseSpread(kPoseReduceFrom),
    PoseV4i{1, 1, 1, 1},
    PoseV4i{2, 2, 2, 2},
};
[[gnu::always_inline]] inline const PoseConstants& PoseConsts() {
    const PoseConstants* p = &kPoseConstants;
    asm("" : "+r"(p));
    return *p;
}

// The angle the cosine and sine are worked out from: the angle itself, or its exact remainder by a whole
// turn (a float: a float of 2^22 or more is a multiple of a half, and so is its remainder below 360).
[[gnu::always_inline]] inline float PoseAngleArg(float degrees) {
    return std::fabs(degrees) < kPoseReduceFrom ? degrees : float(std::fmod(double(degrees), 360.0));
}

// PoseAngleArg of each of four angles, out of the way of the usual case: inlined, its lanes were taken
// apart before the test that skips it.
[[gnu::noinline, gnu::cold]] PoseV4f PoseAngleArgsOfLarge(PoseV4f degrees) {
    for (int j = 0; j < 4; ++j) degrees[j] = PoseAngleArg(degrees[j]);
    return degrees;
}

// The angles the cosines and sines are worked out from, for four angles (PoseAngleArg of each).
[[gnu::always_inline]] inline PoseV4f PoseAngleArgs(PoseV4f degrees) {
    const PoseConstants& k = PoseConsts();
    if (PoseAll((PoseV4i)(((PoseV4f)((PoseV4i)degrees & (PoseV4i)k.magnitude)) < k.reduceFrom))) [[likely]]
        return degrees;  // false for NaN
    return PoseAngleArgsOfLarge(degrees);
}

// Four cosines and sines of angles in degrees (below kPoseReduceFrom in size, or NaN), rounded to float.
// The whole quarter turns q nearest to the angle's float quotient by 90 come off exactly in floats (q * 90
// is exact, and the difference is a multiple of the smaller last place of the two, below 2^24 of them),
// leaving r within 45.5 degrees. On it, in floats and degrees: sin r = r (k + r^2 P(r^2)) and cos r = 1 +
// r^2 Q(r^2), k being pi / 180 rounded to float and P and Q the polynomials of degree 2 and 3 with the
// least greatest relative error over [-45.02, 45.02] (2^-27.9 and 2^-33.8). Each result is within two
// units in the last place of the true value (the cosines of r within one; the sines within two, mostly
// from k rounded), checked against long double for every float r in [-45.5, 45.5]. A quarter turn more
// swaps the cosine and sine and negates the new cosine; an exact quarter turn has r = 0 and gives exact 0
// and +-1. A zero result takes the angle's sign (sin -0 = -0, sin -180 = -0), as the library's
// nearly-zero values of the rounded radians do at odd half turns; the sine of a tiny angle that comes
// out zero has the angle's sign already.
//
// N fours at once, step by step: their chains of dependent steps are independent, and run side by side.
template <int kN>
[[gnu::always_inline]] inline void PoseCosSin(const PoseV4f* deg, PoseV4f* c, PoseV4f* s) {
    const PoseConstants& k = PoseConsts();
    PoseV4f t[kN], r[kN], z[kN], cr[kN], sr[kN];
#pragma GCC unroll 4
    for (int j = 0; j < kN; ++j) t[j] = deg[j] * k.turn + k.round;  // the quarter turns in the low bits
#pragma GCC unroll 4
    for (int j = 0; j < kN; ++j) r[j] = deg[j] - (t[j] - k.round) * k.ninety;
#pragma GCC unroll 4
    for (int j = 0; j < kN; ++j) z[j] = r[j] * r[j];
#pragma GCC unroll 4
    for (int j = 0; j < kN; ++j) {
        const PoseV4f z2 = z[j] * z[j];
        const PoseV4f p = k.s1 + z[j] * (k.s2 + z[j] * k.s3);
        const PoseV4f q = (k.c1 + z[j] * k.c2) + z2 * (k.c3 + z[j] * k.c4);
        sr[j] = r[j] * (k.radian + z[j] * p);
        cr[j] = k.one + z[j] * q;
    }
    PoseV4i zero = {0, 0, 0, 0};
#pragma GCC unroll 4
    for (int j = 0; j < kN; ++j) {
        // An odd quarter turn swaps the cosine and sine; the cosine is negated for 1, 2 and the sine for 2,
        // 3 (mod 4), in two's complement for negative ones too.
        const PoseV4i turns = (PoseV4i)t[j];
        const PoseV4i swap = (PoseV4i)((PoseV4s)(turns << 31) >> 31);
        const PoseV4i x = ((PoseV4i)cr[j] ^ (PoseV4i)sr[j]) & swap;
        c[j] = (PoseV4f)(((PoseV4i)cr[j] ^ x) ^ (((turns + k.intOne) & k.intTwo) << 30));
        s[j] = (PoseV4f)(((PoseV4i)sr[j] ^ x) ^ ((turns & k.intTwo) << 30));
        zero |= (PoseV4i)(r[j] == 0);
    }
    if (PoseMask(zero) == 0) [[likely]]
        return;
    for (int j = 0; j < kN; ++j) {
        const PoseV4i sign = (PoseV4i)deg[j] & 0x80000000u;
        const PoseV4i cf = (PoseV4i)c[j], sf = (PoseV4i)s[j];
        const PoseV4i cosZero = (PoseV4i)((cf << 1) == 0), sinZero = (PoseV4i)((sf << 1) == 0);
        c[j] = (PoseV4f)((cf & ~cosZero) | (sign & cosZero));
        s[j] = (PoseV4f)((sf & ~sinZero) | (sign & sinZero));
    }
}

[[gnu::always_inline]] inline void PoseCosSin4(PoseV4f deg, PoseV4f* c, PoseV4f* s) { PoseCosSin<1>(&deg, c, s); }

[[gnu::always_inline]] inline void PoseCosSin(float degrees, float* c, float* s) {
    PoseV4f cv, sv;
    PoseCosSin4(PoseV4f{PoseAngleArg(degrees), 0, 0, 0}, &cv, &sv);
    *c = cv[0], *s = sv[0];
}

using PoseV4 = float __attribute__((vector_size(16)));

[[gnu::always_inline]] inline PoseV4 PoseLoad4(const float* from) {
    PoseV4 v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// Two floats into the low half, zeros above.
[[gnu::always_inline]] inline PoseV4 PoseLoad2(const float* from) {
    using Bits = uint64_t __attribute__((vector_size(16)));
    uint64_t low;
    std::memcpy(&low, from, sizeof low);
    return (PoseV4)(Bits){low, 0};
}

// Two floats into both halves; one float into every lane.
[[gnu::always_inline]] inline PoseV4 PoseLoadTwice(const float* from) {
    const PoseV4 v = PoseLoad2(from);
    return __builtin_shufflevector(v, v, 0, 1, 0, 1);
}
[[gnu::always_inline]] inline PoseV4 PoseLoadSpread(const float* from) {
    const PoseV4 v = {*from, 0, 0, 0};
    return __builtin_shufflevector(v, v, 0, 0, 0, 0);
}

[[gnu::always_inline]] inline void PoseStore4(float* to, PoseV4 v) { std::memcpy(to, &v, sizeof v); }

// The world transform reads and writes these runs of fields as one.
static_assert(offsetof(SkBone, c) == offsetof(SkBone, a) + sizeof(float));
static_assert(offsetof(SkBone, b) == offsetof(SkBone, a) + 2 * sizeof(float));
static_assert(offsetof(SkBone, d) == offsetof(SkBone, a) + 3 * sizeof(float));
static_assert(offsetof(SkBone, worldX) == offsetof(SkBone, a) + 4 * sizeof(float));
static_assert(offsetof(SkBone, worldSignY) == offsetof(SkBone, worldX) + 3 * sizeof(float));
static_assert(offsetof(SkBone, shearY) == offsetof(SkBone, rotation) + 4 * sizeof(float));
static_assert(offsetof(SkBone, y) == offsetof(SkBone, x) + sizeof(float));
static_assert(offsetof(SkBone, scaleY) == offsetof(SkBone, scaleX) + sizeof(float));
static_assert(offsetof(SkBone, shearY) == offsetof(SkBone, scaleX) + 3 * sizeof(float));
static_assert(sizeof(void*) != 8 || sizeof(SkBone) == 128, "a bone's place is its index shifted");

// New local matrices for 4N bones whose values changed, their axes' cosines and sines worked out together:
// the y axes' only when one of them has shears that differ. Each four's scales and shears are read a bone
// at a time and turned into one vector of each value over the four; the matrices go back the same way.
// Gives whether a scale among them became negative or stopped being so (their world signs change).
template <int kN>
[[gnu::always_inline]] inline bool PoseLocals(SkBone* const* from) {
    SkBone* b[4 * kN];  // in registers: the stores below cannot change them
#pragma GCC unroll 8
    for (int j = 0; j < 4 * kN; ++j) b[j] = from[j];
    PoseV4f degX[kN], cx[kN], sx[kN], cy[kN], sy[kN];
    PoseV4i same[kN];
    bool allSame = true;
    PoseV4i signChange = {0, 0, 0, 0};
#pragma GCC unroll 4
    for (int j = 0; j < kN; ++j) {
        SkBone* const* q = b + 4 * j;
        // Each bone's rotation and (scaleX, scaleY, shearX, shearY), what the new matrix comes from, and the
        // scales the last one came from. The rotation is read alone, as animations write it: a load over
        // part of a pending store waits until the store is done.
        const PoseV4 rotation = {q[0]->rotation, q[1]->rotation, q[2]->rotation, q[3]->rotation};
        const PoseV4 v0 = PoseLoad4(&q[0]->scaleX), v1 = PoseLoad4(&q[1]->scaleX);
        const PoseV4 v2 = PoseLoad4(&q[2]->scaleX), v3 = PoseLoad4(&q[3]->scaleX);
        const PoseV4 old01 = __builtin_shufflevector(PoseLoad2(&q[0]->localFrom[1]), PoseLoad2(&q[1]->localFrom[1]),
                                                     0, 1, 4, 5);
        const PoseV4 old23 = __builtin_shufflevector(PoseLoad2(&q[2]->localFrom[1]), PoseLoad2(&q[3]->localFrom[1]),
                                                     0, 1, 4, 5);
        signChange |= ((PoseV4i)(__builtin_shufflevector(v0, v1, 0, 1, 4, 5) < 0) ^ (PoseV4i)(old01 < 0)) |
                      ((PoseV4i)(__builtin_shufflevector(v2, v3, 0, 1, 4, 5) < 0) ^ (PoseV4i)(old23 < 0));
        // What the new matrices come from, and the rotation they apply.
        q[0]->localFrom[0] = q[0]->appliedRotation = rotation[0], PoseStore4(&q[0]->localFrom[1], v0);
        q[1]->localFrom[0] = q[1]->appliedRotation = rotation[1], PoseStore4(&q[1]->localFrom[1], v1);
        q[2]->localFrom[0] = q[2]->appliedRotation = rotation[2], PoseStore4(&q[2]->localFrom[1], v2);
        q[3]->localFrom[0] = q[3]->appliedRotation = rotation[3], PoseStore4(&q[3]->localFrom[1], v3);
        const PoseV4 high01 = __builtin_shufflevector(v0, v1, 2, 6, 3, 7);
        const PoseV4 high23 = __builtin_shufflevector(v2, v3, 2, 6, 3, 7);
        const PoseV4f shearX = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
        const PoseV4f shearY = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
        degX[j] = PoseAngleArgs(rotation + shearX);
        // An equal shear turns the y axis a quarter from the x axis: (cos y, sin y) = (-sin x, cos x).
        same[j] = (PoseV4i)(shearX == shearY);
        allSame = allSame && PoseAll(same[j]);
    }
    PoseCosSin<kN>(degX, cx, sx);
#pragma GCC unroll 4
    for (int j = 0; j < kN; ++j) cy[j] = -sx[j], sy[j] = cx[j];
    if (!allSame) {
        for (int j = 0; j < kN; ++j) {
            const SkBone &b0 = *b[4 * j], &b1 = *b[4 * j + 1], &b2 = *b[4 * j + 2], &b3 = *b[4 * j + 3];
            const PoseV4f degY = {b0.rotation + 90.0f + b0.shearY, b1.rotation + 90.0f + b1.shearY,
                                  b2.rotation + 90.0f + b2.shearY, b3.rotation + 90.0f + b3.shearY};
            PoseV4f ownCos, ownSin;
            PoseCosSin4(PoseAngleArgs(degY), &ownCos, &ownSin);
            cy[j] = (PoseV4f)(((PoseV4i)cy[j] & same[j]) | ((PoseV4i)ownCos & ~same[j]));
            sy[j] = (PoseV4f)(((PoseV4i)sy[j] & same[j]) | ((PoseV4i)ownSin & ~same[j]));
        }
    }
#pragma GCC unroll 4
    for (int j = 0; j < kN; ++j) {
        // la = cos x scaleX, lb = cos y scaleY, lc = sin x scaleX, ld = sin y scaleY, over the four; each
        // bone keeps (la, la, lb, lb) and (lc, lc, ld, ld). The scales are read again here: kept in
        // registers through the steps above, they were put on the stack and back.
        SkBone* const* q = b + 4 * j;
        const PoseV4 s01 = __builtin_shufflevector(PoseLoad2(&q[0]->scaleX), PoseLoad2(&q[1]->scaleX), 0, 1, 4, 5);
        const PoseV4 s23 = __builtin_shufflevector(PoseLoad2(&q[2]->scaleX), PoseLoad2(&q[3]->scaleX), 0, 1, 4, 5);
        const PoseV4 scaleX = __builtin_shufflevector(s01, s23, 0, 2, 4, 6);
        const PoseV4 scaleY = __builtin_shufflevector(s01, s23, 1, 3, 5, 7);
        const PoseV4 la = cx[j] * scaleX, lb = cy[j] * scaleY, lc = sx[j] * scaleX, ld = sy[j] * scaleY;
        PoseStore4(q[0]->localAB, __builtin_shufflevector(la, lb, 0, 0, 4, 4));
        PoseStore4(q[0]->localCD, __builtin_shufflevector(lc, ld, 0, 0, 4, 4));
        PoseStore4(q[1]->localAB, __builtin_shufflevector(la, lb, 1, 1, 5, 5));
        PoseStore4(q[1]->localCD, __builtin_shufflevector(lc, ld, 1, 1, 5, 5));
        PoseStore4(q[2]->localAB, __builtin_shufflevector(la, lb, 2, 2, 6, 6));
        PoseStore4(q[2]->localCD, __builtin_shufflevector(lc, ld, 2, 2, 6, 6));
        PoseStore4(q[3]->localAB, __builtin_shufflevector(la, lb, 3, 3, 7, 7));
        PoseStore4(q[3]->localCD, __builtin_shufflevector(lc, ld, 3, 3, 7, 7));
    }
    return !PoseAll((PoseV4i)(signChange == 0));
}

// The sign bits of the scales the local matrix came from, in the two low lanes: set for the negative ones
// (not for -0 or NaN), whose world signs flip.
[[gnu::always_inline]] inline PoseV4 PoseScaleSignBits(const SkBone& bone) {
    return (PoseV4)((PoseV4i)(PoseLoad2(&bone.localFrom[1]) < 0) & PoseV4i{0x80000000u, 0x80000000u, 0, 0});
}

// Whether the rotation, scales and shears are those the local matrix came from, bit for bit: the rotation
// alone, as animations write it (a load over part of a pending store waits until the store is done), the
// scales and shears as one vector.
[[gnu::always_inline]] inline bool PoseLocalIsCurrent(const SkBone& bone) {
    uint32_t rotation, fromRotation;
    std::memcpy(&rotation, &bone.rotation, sizeof rotation);
    std::memcpy(&fromRotation, &bone.localFrom[0], sizeof fromRotation);
    const PoseV4i same = (PoseV4i)PoseLoad4(&bone.scaleX) == (PoseV4i)PoseLoad4(&bone.localFrom[1]);
    return ((rotation ^ fromRotation) | unsigned(PoseMask(same) ^ 15)) == 0;
}

// A root's world transform: placed at (x, y) through the reflection diag(fx, fy), its signs those of the
// skeleton's flips times its own scales'. Written as the children read it, a run at a time: a load that
// finds part of a pending store in its way waits until the store is done.
template <bool kSigns>
[[gnu::always_inline]] inline void PoseRoot(SkBone& bone, float x, float y, float fx, float fy, float signX,
                                            float signY) {
    const PoseV4 ab = PoseLoad4(bone.localAB), cd = PoseLoad4(bone.localCD);
    PoseStore4(&bone.a, PoseV4{fx, fy, fx, fy} * __builtin_shufflevector(ab, cd, 0, 4, 2, 6));
    const PoseV4 w = PoseV4{x, y, 0, 0} + PoseV4{fx, fy, 0, 0} * PoseLoad2(&bone.x);
    if constexpr (kSigns) {
        const float sx = signX * (bone.localFrom[1] < 0 ? -1.0f : 1.0f);
        const float sy = signY * (bone.localFrom[2] < 0 ? -1.0f : 1.0f);
        PoseStore4(&bone.worldX, PoseV4{w[0], w[1], sx, sy});
    } else {
        std::memcpy(&bone.worldX, &w, 2 * sizeof(float));
    }
}

// A bone's world transform from its parent's. The parent's columns (a, c) and (b, d) and the bone's x and
// y are each read spread over a vector (such loads need no shuffle); the products go in the order of [a b;
// c d] [la lb; lc ld] and [a b; c d] (x, y) + (worldX, worldY) written out by hand, and the signs are the
// parent's, flipped for the bone's negative scales.
template <bool kSigns>
[[gnu::always_inline]] inline void PoseChild(SkBone& bone, const SkBone& p) {
    const PoseV4 l1 = PoseLoad4(bone.localAB), l2 = PoseLoad4(bone.localCD);
    const PoseV4 ac = PoseLoadTwice(&p.a), bd = PoseLoadTwice(&p.b);
    PoseStore4(&bone.a, ac * l1 + bd * l2);
    const PoseV4 sum = ac * PoseLoadSpread(&bone.x) + bd * PoseLoadSpread(&bone.y);  // a x + b y, c x + d y
    if constexpr (kSigns) {
        const PoseV4 q = PoseLoad4(&p.worldX), flips = PoseScaleSignBits(bone);
        const PoseV4 u = __builtin_shufflevector(sum, flips, 0, 1, 4, 5);
        const PoseV4 flipped = (PoseV4)((PoseV4i)q ^ (PoseV4i)u);
        PoseStore4(&bone.worldX, __builtin_shufflevector(u + q, flipped, 0, 1, 6, 7));
    } else {
        const PoseV4 w = sum + PoseLoad2(&p.worldX);
        std::memcpy(&bone.worldX, &w, 2 * sizeof(float));
    }
}

// The world transforms of n bones, parents first, with or without their world signs. The roots are
// listed (in order); every other bone finds its parent `parentAt` bytes from itself, with no test on the
// way.
template <bool kSigns>
[[gnu::always_inline]] inline void PoseWorld(SkBone* bones, size_t n, const ptrdiff_t* parentAt,
                                             const int32_t* roots, size_t rootCount, float x, float y, float fx,
                                             float fy, float signX, float signY) {
    size_t i = 0;
    auto children = [&](size_t end) {
#pragma GCC unroll 4
        for (; i < end; ++i) {
            const char* parent = reinterpret_cast<const char*>(bones) + parentAt[i];
            PoseChild<kSigns>(bones[i], *reinterpret_cast<const SkBone*>(parent));
        }
    };
    for (size_t r = 0; r < rootCount; ++r) {
        children(size_t(roots[r]));
        PoseRoot<kSigns>(bones[i++], x, y, fx, fy, signX, signY);
    }
    children(n);
}

// One world transform's work: the skeleton's bones, a list with room for every bone and three more, the
// data's hierarchy as PoseWorld walks it, the root's placement, and whether the world signs must be worked
// out again.
struct PoseFrame {
    SkBone* bones;
    size_t n;
    SkBone** changed;
    const ptrdiff_t* parentAt;
    const int32_t* roots;
    size_t rootCount;
    float x, y, fx, fy, signX, signY;
    bool signs;
};

// Bones whose local values changed get new local matrices first, four at a time (they do not wait on one
// another, as the world matrices down the hierarchy do), then the world transforms. Gives whether the
// world signs were worked out.
[[gnu::always_inline]] inline bool PoseUpdate(const PoseFrame& f) {
    SkBone* bones = f.bones;
    SkBone** changed = f.changed;
    const size_t n = f.n;
    bool signs = f.signs;
    // The check runs four bones a turn, and each four changed are worked on as soon as they are found: the
    // check goes on while their long chains of steps run. (Eight at a time, two fours side by side, ran no
    // faster: it needs more vector registers than there are.)
    size_t count = 0, k = 0, i = 0;
    for (; i + 4 <= n; i += 4) {
#pragma GCC unroll 4
        for (size_t j = i; j < i + 4; ++j)
            if (!PoseLocalIsCurrent(bones[j])) changed[count++] = &bones[j];
        if (count - k >= 4) signs |= PoseLocals<1>(changed + k), k += 4;
    }
    for (; i < n; ++i)
        if (!PoseLocalIsCurrent(bones[i])) changed[count++] = &bones[i];
    for (; k + 4 <= count; k += 4) signs |= PoseLocals<1>(changed + k);
    if (k < count) {
        // The last one to three, filled up with a spare bone.
        SkBone spare;
        for (size_t j = count; j < k + 4; ++j) changed[j] = &spare;
        signs |= PoseLocals<1>(changed + k);
    }
    if (signs) PoseWorld<true>(bones, n, f.parentAt, f.roots, f.rootCount, f.x, f.y, f.fx, f.fy, f.signX, f.signY);
    else PoseWorld<false>(bones, n, f.parentAt, f.roots, f.rootCount, f.x, f.y, f.fx, f.fy, f.signX, f.signY);
    return signs;
}

#if defined(__x86_64__)
// The same steps built for AVX2, taken where the processor has it: its three-operand forms of the same
// vector instructions need none of the copies between them. Nothing is fused (AVX2 brings no multiply-add,
// and the build never contracts), so every value is the baseline build's bit for bit.
[[gnu::target("avx2"), gnu::noinline]] bool PoseUpdateAvx2(const PoseFrame& f) { return PoseUpdate(f); }

bool PoseCpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#else
bool PoseUpdateAvx2(const PoseFrame& f) { return PoseUpdate(f); }
bool PoseCpuHasAvx2() { return false; }
#endif

}  // namespace

void Skeleton_CosSinDegrees(float degrees, float* c, float* s) { PoseCosSin(degrees, c, s); }
void Skeleton_CosSinDegrees4(const float degrees[4], float c[4], float s[4]) {
    PoseV4f cv, sv;
    PoseCosSin4(PoseAngleArgs(PoseLoad4(degrees)), &cv, &sv);
    std::memcpy(c, &cv, sizeof cv);
    std::memcpy(s, &sv, sizeof sv);
}

bool Skeleton_UseAvx2(bool allowed) {
    g_skeleton.baseline = !allowed;
    return Skeleton_Avx2InUse();
}

bool Skeleton_Avx2InUse() { return !g_skeleton.baseline && PoseCpuHasAvx2(); }

void Skeleton_ResetState() { g_skeleton = SkeletonGlobals{}; }
void Skeleton_SetYDown(bool yDown) { g_skeleton.yDown = yDown; }
bool Skeleton_YDown() { return g_skeleton.yDown; }

float SkBone::WorldAngleX() const { return float(std::atan2(double(c), double(a)) * kPoseRadDeg); }
float SkBone::WorldAngleY() const { return float(std::atan2(double(d), double(b)) * kPoseRadDeg); }
float SkBone::WorldScaleX() const { return float(std::sqrt(double(a) * a + double(c) * c)); }
float SkBone::WorldScaleY() const { return float(std::sqrt(double(b) * b + double(d) * d)); }

SkSkeleton::SkSkeleton(const SkSkeletonData* data) : m_data(data) {
    m_bones.resize(data->bones.size());
    m_parentAt.assign(m_bones.size(), 0);
    for (size_t i = 0; i < m_bones.size(); ++i) {
        const int32_t parent = data->bones[i].parent;
        m_bones[i].data = &data->bones[i];
        m_bones[i].parent = parent;
        if (parent < 0) m_roots.push_back(int32_t(i));
        else m_parentAt[i] = ptrdiff_t(parent) * ptrdiff_t(sizeof(SkBone));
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
    const size_t n = m_bones.size();
    m_changed.resize(n + 3);
    // World signs change only with a scale's sign or a flip: until then the pass leaves them as they are.
    const PoseFrame f = {m_bones.data(), n, m_changed.data(), m_parentAt.data(), m_roots.data(), m_roots.size(),
                         x, y, fx, fy, signX, signY, !m_signsKnown || m_signsFlipX != flipX || m_signsFlipY != flipY};
    const bool signs = Skeleton_Avx2InUse() ? PoseUpdateAvx2(f) : PoseUpdate(f);
    if (signs) m_signsKnown = true, m_signsFlipX = flipX, m_signsFlipY = flipY;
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
