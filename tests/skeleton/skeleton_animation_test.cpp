// Animations and the animation state: curves, colour, attachment, drawing-order and deform keys; loops,
// backward steps, mixing, cleared tracks, events and the mixes a clone copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_bounds.h"
#include "skeleton_fixture.h"

namespace {

constexpr float kAnimTol = 1e-5f;

TEST(SkAnimationKeys, LinearSteppedAndBezierValues) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    const SkAnimation& curves = *chain.data->FindAnimation("curves");
    // Keys: 0 (0, 0) stepped, 1 (10, 20) linear, 2 (20, 20) Bezier (0, 1, 0, 1), 3 (28, 28).
    const struct {
        float time, x, y;
    } rows[] = {
        {0.0f, 0, 0},    {0.5f, 0, 0},  {0.999f, 0, 0}, {1.0f, 10, 20}, {1.5f, 15, 20},
        {1.75f, 17.5f, 20}, {2.0f, 20, 20},
        // x(s) = s^3 and y(s) = 1 - (1 - s)^3: a time fraction 0.125 is s = 0.5, a value fraction 0.875.
        {2.125f, 27, 27}, {3.0f, 28, 28}, {7.0f, 28, 28},
    };
    for (const auto& r : rows) {
        SkAnimation_Apply(curves, sk, r.time, false, 1);
        EXPECT_NEAR(sk.RootBone()->x, r.x, kAnimTol) << r.time;
        EXPECT_NEAR(sk.RootBone()->y, r.y, kAnimTol) << r.time;
    }
    // Scale keys factor the set-up scale; the newer curve form ("curve", "c2".."c4") reads the same
    // Bezier: at time 0.125 the value fraction is 0.875.
    SkAnimation_Apply(curves, sk, 0.125f, false, 1);
    EXPECT_NEAR(sk.RootBone()->scaleX, 1 + 2 * 0.875f, kAnimTol);
    EXPECT_NEAR(sk.RootBone()->scaleY, 1 + 0.875f, kAnimTol);

    SkCurve bezier{SkCurveKind::Bezier, 0.25f, 0.1f, 0.25f, 1.0f};
    EXPECT_FLOAT_EQ(SkCurve_Value(bezier, 0), 0);
    EXPECT_FLOAT_EQ(SkCurve_Value(bezier, 1), 1);
    EXPECT_FLOAT_EQ(SkCurve_Value(SkCurve{SkCurveKind::Stepped}, 0.9f), 0);
}

// A Bezier curve the reader made ready starts its solve from a table; prepared or not, its value is the
// curve's, found here by halving in long double.
TEST(SkAnimationKeys, BezierValuesWithAndWithoutTheStartingTable) {
    const SkCurve curves[] = {
        {SkCurveKind::Bezier, 0.25f, 0.1f, 0.25f, 1.0f}, {SkCurveKind::Bezier, 0.25f, 0, 0.75f, 1},
        {SkCurveKind::Bezier, 0, 1, 1, 0},               {SkCurveKind::Bezier, 0.5f, -1, 0.5f, 2},
        {SkCurveKind::Bezier, 0.1f, 3, 0.9f, -2},        {SkCurveKind::Bezier, 1, 0.2f, 1, 0.8f},
    };
    for (const SkCurve& raw : curves) {
        SkCurve ready = raw;
        SkCurve_Prepare(ready);
        ASSERT_TRUE(ready.prepared);
        for (int k = 1; k < 200; ++k) {
            const float t = float(k) / 200;
            long double lo = 0, hi = 1;
            const long double x1 = raw.cx1, x2 = raw.cx2, y1 = raw.cy1, y2 = raw.cy2;
            for (int i = 0; i < 80; ++i) {
                const long double m = (lo + hi) / 2, u = 1 - m;
                (3 * u * u * m * x1 + 3 * u * m * m * x2 + m * m * m < t ? lo : hi) = m;
            }
            const long double u = 1 - lo;
            const float want = float(3 * u * u * lo * y1 + 3 * u * lo * lo * y2 + lo * lo * lo);
            EXPECT_NEAR(SkCurve_Value(ready, t), want, 1e-5) << raw.cx1 << " " << raw.cx2 << " at " << t;
            EXPECT_NEAR(SkCurve_Value(raw, t), want, 1e-5) << raw.cx1 << " " << raw.cx2 << " at " << t;
        }
    }
    SkCurve linear;
    SkCurve_Prepare(linear);
    EXPECT_FALSE(linear.prepared) << "only Bezier curves have a table";
}

TEST(SkAnimationKeys, ColourAttachmentAndDrawOrder) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    const SkAnimation& slots = *chain.data->FindAnimation("slots");
    const SkSkin& def = *chain.data->defaultSkin;
    SkSlot& s1 = *sk.FindSlot("s1");

    SkAnimation_Apply(slots, sk, 0.25f, false, 1);
    EXPECT_EQ(sk.DrawOrder(), (std::vector<int32_t>{0, 1, 2, 3})) << "before the drawing-order key";
    EXPECT_EQ(s1.attachment, def.Find(1, "head2"));
    SkAnimation_Apply(slots, sk, 0.5f, false, 1);
    // From ff0000ff to 0000ff00, half way.
    EXPECT_NEAR(s1.r, 0.5f, kAnimTol);
    EXPECT_NEAR(s1.g, 0, kAnimTol);
    EXPECT_NEAR(s1.b, 0.5f, kAnimTol);
    EXPECT_NEAR(s1.a, 0.5f, kAnimTol);
    EXPECT_EQ(sk.DrawOrder(), (std::vector<int32_t>{3, 0, 1, 2})) << "s3 moved three places forward";
    SkAnimation_Apply(slots, sk, 1.0f, false, 1);
    EXPECT_EQ(s1.attachment, nullptr) << "a null name clears the slot";
    EXPECT_NEAR(s1.b, 1, kAnimTol);
    // Half a mix moves the colour half way; steps apply whatever the alpha.
    sk.SetSlotsToSetupPose();
    SkAnimation_Apply(slots, sk, 0.0f, false, 0.5f);
    EXPECT_NEAR(s1.r, 1, kAnimTol);
    EXPECT_NEAR(s1.g, 0.5f * 128.0f / 255, kAnimTol);
    EXPECT_EQ(s1.attachment, def.Find(1, "head2"));
}

TEST(SkAnimationKeys, DeformOfAWeightedMesh) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    sk.x = 100, sk.y = 50;
    const SkSlot& s2 = *sk.FindSlot("s2");
    const SkAttachment& mesh = *s2.attachment;
    const SkAnimation& bend = *chain.data->FindAnimation("bend");
    float v[6];
    // Vertex 0 is b1's origin, vertex 1 the mean of (2, 0) on b1 and b2's origin, vertex 2 (5, 5) on root.
    const struct {
        float time;
        float v[6];
    } rows[] = {
        {-1, {110, 50, 110, 56, 105, 55}},
        {0, {110, 50, 110, 56, 105, 55}},
        // Offsets (2, 0) on b1's influence and (0, 4) on b2's: (110, 54) and (106, 60).
        {1, {110, 50, 108, 57, 105, 55}},
        {0.5f, {110, 50, 109, 56.5f, 105, 55}},
    };
    for (const auto& r : rows) {
        if (r.time >= 0) SkAnimation_Apply(bend, sk, r.time, false, 1);
        sk.UpdateWorldTransform();
        SkVertices_WorldVertices(mesh, s2, sk, v);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[i], r.v[i], kAnimTol) << "time " << r.time << " float " << i;
    }
    EXPECT_EQ(s2.deform.size(), 8u);
    // Another attachment in the slot drops the deform.
    EXPECT_TRUE(sk.SetAttachment("s2", ""));
    EXPECT_TRUE(s2.deform.empty());
}

struct HeardEvent {
    int32_t track;
    SkStateEventKind kind;
    std::string name;
    int32_t intValue;
    float floatValue;
    std::string stringValue;
};

void HearEvent(void* ctx, int32_t track, SkStateEventKind kind, const SkEvent* e, int32_t) {
    auto* out = static_cast<std::vector<HeardEvent>*>(ctx);
    if (kind == SK_EVENT_KEYED)
        out->push_back({track, kind, e->data->name, e->intValue, e->floatValue, e->hasString ? e->stringValue : ""});
    else
        out->push_back({track, kind, "", 0, 0, ""});
}

// Two skeletons hold the same pose, bit for bit (NaN matching NaN).
void ExpectSamePose(const SkSkeleton& a, const SkSkeleton& b, const std::string& what) {
    auto same = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
    for (size_t i = 0; i < a.Bones().size(); ++i) {
        const SkBone &p = a.Bones()[i], &q = b.Bones()[i];
        const float pv[] = {p.x, p.y, p.rotation, p.scaleX, p.scaleY, p.shearX, p.shearY};
        const float qv[] = {q.x, q.y, q.rotation, q.scaleX, q.scaleY, q.shearX, q.shearY};
        for (size_t k = 0; k < std::size(pv); ++k) EXPECT_TRUE(same(pv[k], qv[k])) << what << " bone " << i << " value " << k;
    }
    for (size_t i = 0; i < a.Slots().size(); ++i) {
        const SkSlot &p = a.Slots()[i], &q = b.Slots()[i];
        EXPECT_TRUE(same(p.r, q.r) && same(p.g, q.g) && same(p.b, q.b) && same(p.a, q.a)) << what << " slot " << i;
        EXPECT_EQ(p.attachment, q.attachment) << what << " slot " << i;
        EXPECT_EQ(p.deform, q.deform) << what << " slot " << i;
    }
    EXPECT_EQ(a.DrawOrder(), b.DrawOrder()) << what;
}

// A track keeps the key each timeline found last and starts the next search there. Whatever way time moves
// (small steps, a jump back, a loop's wrap, below 0, past the end, exactly on keys, NaN), and whatever that
// key was, the values are a fresh search's.
TEST(SkAnimationKeys, KeptKeysGiveTheFreshSearchValues) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    const float nan = std::nanf("");
    const float times[] = {0,    0.01f, 0.5f, 0.999f, 1,    1,     1.001f, 2,  2.125f, 2.2f,    1.5f, 0.25f,
                           3,    2.999f, 7,   3.25f,  -0.5f, -0.25f, -3.9f, 0, 1e6f,   1.75f, nan,  1.25f};
    const int32_t staleKeys[] = {-7, -1, 0, 1, 2, 3, 50, INT32_MAX, INT32_MIN};
    for (const auto& anim : chain.data->animations) {
        for (const bool loop : {false, true}) {
            SkSkeleton kept(chain.data.get()), fresh(chain.data.get()), stale(chain.data.get());
            SkAnimationStateData sd(chain.data.get());
            SkAnimationState st(&sd);
            SkTrackEntry* e = st.SetAnimation(0, anim.get(), loop);
            ASSERT_TRUE(e);
            std::vector<int32_t> keys(anim->timelines.size());
            for (const float t : times) {
                const std::string what = anim->name + (loop ? " looping" : "") + " at " + std::to_string(t);
                e->time = t;
                st.Apply(kept);
                SkAnimation_Apply(*anim, fresh, t, loop, 1);
                ExpectSamePose(kept, fresh, what);
                for (const int32_t k : staleKeys) {
                    std::fill(keys.begin(), keys.end(), k);
                    SkAnimation_ApplyFrom(*anim, stale, t, loop, 1, keys.data());
                    ExpectSamePose(stale, fresh, what + " from key " + std::to_string(k));
                }
            }
        }
    }
}

// Skeleton JSON of the shapes editors export: `bones` bones in a tree, two animations keying rotations,
// moves, scales and shears. Some timelines share their key times and some do not; keys mix linear, stepped
// and Bezier curves, one key's curve differing between bones; rotations cross 180 degrees both ways.
std::string SkGroupingJson(int bones) {
    std::string j = "{\"bones\": [{\"name\": \"b0\"}";
    for (int i = 1; i < bones; ++i)
        j += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string((i - 1) / 2) +
             "\", \"x\": 10, \"rotation\": " + std::to_string(i * 37 % 360 - 180) + ", \"scaleX\": 1.5, \"shearY\": 3}";
    j += "], \"animations\": {";
    for (int a = 0; a < 2; ++a) {
        j += std::string(a ? ", " : "") + "\"a" + std::to_string(a) + "\": {\"bones\": {";
        for (int i = 0; i < bones; ++i) {
            // Every fourth bone keys at its own times; bone 3's middle key runs on another curve.
            const std::string late = i % 4 == 3 ? std::to_string(0.1 * (i % 5 + 1)) : "0";
            const std::string mid = i == 3 ? "[0.1, 0.9, 0.3, 1]" : "[0.25, 0, 0.75, 1]";
            j += std::string(i ? ", " : "") + "\"b" + std::to_string(i) + "\": {\"rotate\": [" +
                 "{\"time\": " + late + ", \"angle\": 170, \"curve\": " + mid + "}, " +
                 "{\"time\": 0.5, \"angle\": -170}, {\"time\": 1, \"angle\": " + std::to_string(i * 11 % 400 - 200) +
                 ", \"curve\": \"stepped\"}, {\"time\": 1.5, \"angle\": 20}], " +
                 "\"translate\": [{\"time\": 0, \"x\": 1, \"y\": 2, \"curve\": " + mid + "}, " +
                 "{\"time\": 0.5, \"x\": -4, \"y\": 3}, {\"time\": 1.5, \"x\": 5, \"y\": -3}]";
            if (i % 2 == a) j += ", \"scale\": [{\"time\": 0, \"x\": 1, \"y\": 0.5}, {\"time\": 1.5, \"x\": -2, \"y\": 3}]";
            if (i % 3 == a) j += ", \"shear\": [{\"time\": 0.25, \"x\": 10, \"y\": -5, \"curve\": [0.5, 2, 0.5, -1]}, {\"time\": 1, \"x\": 0, \"y\": 0}]";
            j += "}";
        }
        j += "}}";
    }
    return j + "}}";
}

// Bone timelines keyed at the same times are applied as a group: every value must be the one each timeline
// gives alone, bit for bit, whatever the time, loop, mix alpha and earlier pose.
TEST(SkAnimationKeys, GroupedTimelinesGiveEachTimelinesOwnValues) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    const std::string json = SkGroupingJson(24);
    std::string error;
    const auto grouping = SkSkeletonData_ReadJson(json.data(), json.size(), nullptr, &error);
    ASSERT_TRUE(grouping) << error;
    const float nan = std::nanf("");
    const float times[] = {-1, 0, 0.05f, 0.2f, 0.25f, 0.3f, 0.5f, 0.75f, 1, 1.2f, 1.5f, 2, 3.1f, 7.9f, 1e6f, nan};
    for (const SkSkeletonData* data : {chain.data.get(), grouping.get()}) {
        for (const auto& anim : data->animations) {
            ASSERT_TRUE(anim->prepared) << anim->name;
            SkAnimation alone = *anim;
            alone.prepared = false;
            for (const bool loop : {false, true}) {
                for (const float alpha : {1.0f, 0.3f}) {
                    SkSkeleton grouped(data), single(data);
                    std::vector<int32_t> keys(anim->timelines.size(), -1);
                    for (const float t : times) {
                        const std::string what = anim->name + (loop ? " looping" : "") + " alpha " +
                                                 std::to_string(alpha) + " at " + std::to_string(t);
                        // Twice, so that a mix starts from the pose of the time before.
                        SkAnimation_ApplyFrom(*anim, grouped, t, loop, alpha, keys.data());
                        SkAnimation_Apply(*anim, grouped, t, loop, alpha);
                        SkAnimation_Apply(alone, single, t, loop, alpha);
                        SkAnimation_Apply(alone, single, t, loop, alpha);
                        ExpectSamePose(grouped, single, what);
                    }
                }
            }
        }
    }
    // 68 bone timelines in 9 groups: 6 of rotations (5 bones key late), one each of the others.
    EXPECT_EQ(grouping->animations[0]->timelines.size(), 24u * 2 + 12 + 8);
    EXPECT_EQ(grouping->animations[0]->groups.size(), 9u);
}

// Animations are applied, and world transforms worked out, by a baseline build and an AVX2 build of their
// loops. Through frames of two tracks with mixes between animations, Bezier, stepped and linear keys,
// scales changing sign, shears that part and flips, both builds give every local and world value bit for
// bit.
TEST(SkAnimationStateTest, BaselineAndAvx2BuildsGiveTheSameBits) {
    if (!Skeleton_UseAvx2(true)) GTEST_SKIP() << "this processor has no AVX2";
    const std::string json = SkGroupingJson(24);
    std::string error;
    const auto data = SkSkeletonData_ReadJson(json.data(), json.size(), nullptr, &error);
    ASSERT_TRUE(data) << error;
    const SkAnimation* anims[2] = {data->animations[0].get(), data->animations[1].get()};
    struct Side {
        SkSkeleton sk;
        SkAnimationStateData sd;
        SkAnimationState st;
        explicit Side(const SkSkeletonData* d) : sk(d), sd(d), st(&sd) {}
    };
    Side baseline(data.get()), avx2(data.get());
    auto same = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
    for (int frame = 0; frame < 240; ++frame) {
        for (Side* side : {&baseline, &avx2}) {
            Skeleton_UseAvx2(side == &avx2);
            if (frame == 0) {
                side->sd.SetMix(anims[0], anims[1], 0.3f);
                side->sd.SetMix(anims[1], anims[0], 0.3f);
                side->st.SetAnimation(1, anims[1], true);
            }
            if (frame % 45 == 0) side->st.SetAnimation(0, anims[frame / 45 % 2], true);
            side->sk.flipX = frame >= 120, side->sk.flipY = frame >= 180;
            side->st.Update(frame % 7 == 3 ? 0.05f : 1.0f / 60);
            side->st.Apply(side->sk);
            side->sk.UpdateWorldTransform();
        }
        const std::string what = "frame " + std::to_string(frame);
        ExpectSamePose(baseline.sk, avx2.sk, what);
        for (size_t i = 0; i < baseline.sk.Bones().size(); ++i) {
            const SkBone &p = baseline.sk.Bones()[i], &q = avx2.sk.Bones()[i];
            const float pv[] = {p.a, p.b, p.c, p.d, p.worldX, p.worldY, p.worldSignX, p.worldSignY, p.appliedRotation};
            const float qv[] = {q.a, q.b, q.c, q.d, q.worldX, q.worldY, q.worldSignX, q.worldSignY, q.appliedRotation};
            for (size_t k = 0; k < std::size(pv); ++k)
                EXPECT_TRUE(same(pv[k], qv[k])) << what << " bone " << i << " world value " << k;
        }
        if (HasFailure()) break;
    }
    Skeleton_UseAvx2(true);
}

// A group of every kind at once: 7 bones each keying rotation, move, scale and shear at the same times, so
// that one group holds 7 members of each kind, an odd number, with rotations cut short of a four and the
// other kinds of a pair. Fully applied (the values go in fours), mixed, on the last key and between keys,
// every value must be the one each timeline gives alone, bit for bit.
TEST(SkAnimationKeys, OneGroupOfEveryKindGivesEachTimelinesOwnValues) {
    std::string j = "{\"bones\": [{\"name\": \"b0\", \"rotation\": 5, \"scaleY\": 2}";
    for (int i = 1; i < 7; ++i)
        j += ", {\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b0\", \"x\": " + std::to_string(i) +
             ", \"y\": -2, \"rotation\": " + std::to_string(i * 50 - 170) + ", \"scaleX\": 0.5, \"shearX\": " +
             std::to_string(i) + ", \"shearY\": -1}";
    j += "], \"animations\": {\"a\": {\"bones\": {";
    for (int i = 0; i < 7; ++i) {
        const std::string v = std::to_string(i + 1);
        auto keys = [&](const std::string& first, const std::string& second) {
            return "[{\"time\": 0, " + first + ", \"curve\": [0.3, 0.1, 0.6, 1.2]}, {\"time\": 0.5, " + second +
                   "}, {\"time\": 1, " + first + "}]";
        };
        j += std::string(i ? ", " : "") + "\"b" + std::to_string(i) + "\": {\"rotate\": " +
             keys("\"angle\": " + v, "\"angle\": -17" + v) + ", \"translate\": " +
             keys("\"x\": " + v + ", \"y\": 3", "\"x\": -4, \"y\": " + v) + ", \"scale\": " +
             keys("\"x\": 1." + v + ", \"y\": -0.5", "\"x\": 2, \"y\": 0." + v) + ", \"shear\": " +
             keys("\"x\": " + v + ", \"y\": 0", "\"x\": 0, \"y\": -" + v) + "}";
    }
    j += "}}}}";
    std::string error;
    const auto data = SkSkeletonData_ReadJson(j.data(), j.size(), nullptr, &error);
    ASSERT_TRUE(data) << error;
    const SkAnimation& anim = *data->animations[0];
    ASSERT_TRUE(anim.prepared);
    ASSERT_EQ(anim.groups.size(), 1u);
    EXPECT_EQ(anim.groups[0].timelines.size(), 28u);
    SkAnimation alone = anim;
    alone.prepared = false;
    const float times[] = {0, 0.1f, 0.25f, 0.5f, 0.8f, 1, 1.5f};
    for (const bool loop : {false, true})
        for (const float alpha : {1.0f, 0.6f}) {
            SkSkeleton grouped(data.get()), single(data.get());
            for (const float t : times) {
                const std::string what = std::string(loop ? "looping" : "once") + " alpha " + std::to_string(alpha) +
                                         " at " + std::to_string(t);
                SkAnimation_Apply(anim, grouped, t, loop, alpha);
                SkAnimation_Apply(alone, single, t, loop, alpha);
                ExpectSamePose(grouped, single, what);
            }
        }
}

// Groups hold copies of the set-up values of the data they were read with. Applied to a skeleton of other
// data, here the same file with every bone's set-up values changed, the values come from that skeleton's
// own set-up values, as each timeline alone gives them.
TEST(SkAnimationKeys, GroupsOnASkeletonOfOtherDataUseItsSetupValues) {
    const std::string json = SkGroupingJson(12);
    std::string error;
    const auto read = SkSkeletonData_ReadJson(json.data(), json.size(), nullptr, &error);
    auto other = SkSkeletonData_ReadJson(json.data(), json.size(), nullptr, &error);
    ASSERT_TRUE(read && other) << error;
    for (SkBoneData& b : other->bones) {
        b.x += 3, b.y -= 2, b.rotation += 33, b.scaleX *= 1.5f, b.scaleY *= -0.5f, b.shearX += 4, b.shearY -= 6;
    }
    for (const auto& anim : read->animations) {
        ASSERT_EQ(anim->setupFor, read.get());
        SkAnimation alone = *anim;
        alone.prepared = false;
        for (const float alpha : {1.0f, 0.4f}) {
            SkSkeleton grouped(other.get()), single(other.get()), own(read.get());
            for (const float t : {0.0f, 0.3f, 0.7f, 1.2f, 2.0f}) {
                SkAnimation_Apply(*anim, grouped, t, false, alpha);
                SkAnimation_Apply(alone, single, t, false, alpha);
                SkAnimation_Apply(*anim, own, t, false, alpha);
                ExpectSamePose(grouped, single, anim->name + " at " + std::to_string(t));
            }
            // The data's own skeleton differs: the changed set-up values were used.
            EXPECT_NE(own.Bones()[1].rotation, grouped.Bones()[1].rotation);
        }
    }
}

// An animation built in code with two rotations for one bone keeps them in their order: it is not grouped.
TEST(SkAnimationKeys, TwoTimelinesForOneValueStayInOrder) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkAnimation anim;
    for (const float angle : {30.0f, 50.0f}) {
        SkTimeline tl;
        tl.type = SkTimelineType::Rotate;
        tl.target = 1;
        tl.stride = 1;
        tl.times = {0};
        tl.values = {angle};
        tl.curves.resize(1);
        anim.timelines.push_back(tl);
    }
    SkAnimation_Prepare(anim);
    EXPECT_FALSE(anim.prepared);
    SkSkeleton sk(chain.data.get());
    SkAnimation_Apply(anim, sk, 0, false, 1);
    EXPECT_FLOAT_EQ(sk.Bones()[1].rotation, sk.Bones()[1].data->rotation + 50);
    anim.timelines[1].target = 2;
    SkAnimation_Prepare(anim);
    EXPECT_TRUE(anim.prepared);
    EXPECT_EQ(anim.groups.size(), 1u);
}

// A looping animation's local time is the floored remainder of the track time, worked out without the
// library's remainder for forward times: bit for bit the library's, over durations and times of every
// size, exact multiples, the ends of the forward range, and times where the quotient rounds up.
TEST(SkAnimationStateTest, LoopTimeIsTheLibrarysRemainder) {
    auto plain = [](float time, float d) {
        float t = std::fmod(time, d);
        if (t < 0) t += d;
        return t;
    };
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    SkAnimation anim;
    const float durations[] = {2, 1.0f / 3, 0.7f, 1e-7f, 3.5e-38f, 1e-45f, 12345.679f, 1e30f};
    SkMutator random{99};
    int checked = 0;
    for (const float d : durations) {
        anim.duration = d;
        std::vector<float> times = {0.0f, -0.0f, d, 2 * d, 3 * d, std::nextafter(d, 0.0f), std::nextafter(2 * d, 0.0f),
                                    std::nextafter(d, INFINITY), 7 * d, 1e6f * d, 536870912.0f * d,
                                    std::nextafter(536870912.0f * d, 0.0f), 1e38f, INFINITY, -INFINITY,
                                    std::nanf(""), -d, -0.5f * d, 1e-45f};
        for (int i = 0; i < 20000; ++i) {
            const float whole = float(random.Below(1u << 20));
            const float near = std::nextafter(whole * d, random.Below(2) ? INFINITY : 0.0f);
            times.push_back(near);
            times.push_back(float(random.Next()) * 1e-4f * d);
        }
        for (const float t : times) {
            const float got = SkAnimation_LocalTime(anim, t, true), want = plain(t, d);
            if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << t << " in " << d;
            else EXPECT_EQ(bits(got), bits(want)) << t << " in " << d << ": " << got << " want " << want;
            ++checked;
        }
    }
    EXPECT_GT(checked, 300000);
}

TEST(SkAnimationStateTest, LoopWrapsAndBackwardStepsWrapBack) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    SkAnimationStateData sd(chain.data.get());
    SkAnimationState st(&sd);
    SkTrackEntry* e = st.SetAnimationByName(0, "loop", true);
    ASSERT_TRUE(e);
    const struct {
        float delta, x;
    } steps[] = {{0.25f, 2.5f}, {1.0f, 2.5f}, {0.5f, 7.5f}, {-1.0f, 7.5f}, {-1.0f, 7.5f}, {-0.5f, 2.5f}, {-0.5f, 7.5f}};
    float time = 0;
    for (const auto& s : steps) {
        st.Update(s.delta);
        time += s.delta;
        st.Apply(sk);
        EXPECT_FLOAT_EQ(e->time, time);
        EXPECT_NEAR(sk.RootBone()->x, s.x, kAnimTol) << "track time " << time;
    }
    EXPECT_LT(e->time, 0) << "gone back past 0";
    // The entry's time can be written directly.
    e->time = 0.1f;
    st.Apply(sk);
    EXPECT_NEAR(sk.RootBone()->x, 1, kAnimTol);
    // Without looping the ends hold.
    st.SetAnimationByName(0, "loop", false)->time = 5;
    st.Apply(sk);
    EXPECT_NEAR(sk.RootBone()->x, 10, kAnimTol);
    st.Current(0)->time = -5;
    st.Apply(sk);
    EXPECT_NEAR(sk.RootBone()->x, 0, kAnimTol);
}

TEST(SkAnimationStateTest, MixAtItsMidpointThenDone) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    SkAnimationStateData sd(chain.data.get());
    EXPECT_TRUE(sd.SetMix("pose0", "pose90", 0.2f));
    EXPECT_FALSE(sd.SetMix("pose0", "nope", 0.2f));
    SkAnimationState st(&sd);
    st.SetAnimationByName(0, "pose0", true);
    st.Apply(sk);
    EXPECT_FLOAT_EQ(sk.FindBone("b1")->rotation, 90);
    SkTrackEntry* e = st.SetAnimationByName(0, "pose90", true);
    ASSERT_TRUE(e->previous);
    EXPECT_FLOAT_EQ(e->mixDuration, 0.2f);
    st.Update(0.1f);
    st.Apply(sk);
    // The old pose (set-up 90 + 0) fully, the new one (90 + 90) at alpha 0.5.
    EXPECT_NEAR(sk.FindBone("b1")->rotation, 135, 1e-4);
    st.Update(0.1f);
    EXPECT_FALSE(e->previous) << "the mix is over";
    st.Apply(sk);
    EXPECT_NEAR(sk.FindBone("b1")->rotation, 180, 1e-4);
    // No mix for the pair back: it switches at once.
    EXPECT_FALSE(st.SetAnimationByName(0, "pose0", true)->previous);
}

TEST(SkAnimationStateTest, ClearedTracksAndBadTracks) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    SkAnimationStateData sd(chain.data.get());
    SkAnimationState st(&sd);
    st.SetAnimationByName(0, "loop", true);
    ASSERT_TRUE(st.SetAnimationByName(2, "turn", true));
    EXPECT_EQ(st.TrackCount(), 3);
    EXPECT_EQ(st.Current(1), nullptr);
    st.ClearTrack(2);
    EXPECT_EQ(st.Current(2), nullptr);
    st.Update(0.5f);
    st.Apply(sk);
    EXPECT_FLOAT_EQ(sk.FindBone("b1")->rotation, 90) << "the cleared track no longer turns b1";
    EXPECT_NEAR(sk.RootBone()->x, 5, kAnimTol);
    EXPECT_EQ(st.SetAnimation(-1, chain.data->FindAnimation("loop"), true), nullptr);
    EXPECT_EQ(st.SetAnimation(kSkMaxTracks, chain.data->FindAnimation("loop"), true), nullptr);
    EXPECT_EQ(st.SetAnimationByName(0, "nope", true), nullptr);
    EXPECT_EQ(st.Current(-3), nullptr);
    st.ClearTrack(99);
    st.ClearTracks();
    EXPECT_EQ(st.TrackCount(), 0);
}

TEST(SkAnimationStateTest, EventsFireOncePerPassWithTheirValues) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    SkAnimationStateData sd(chain.data.get());
    SkAnimationState st(&sd);
    std::vector<HeardEvent> heard;
    st.SetListener(HearEvent, &heard);
    st.SetAnimationByName(1, "events", true);
    for (int i = 0; i < 8; ++i) {
        st.Update(0.25f);
        st.Apply(sk);
        st.Apply(sk);  // a second apply at the same time fires nothing more
    }
    std::vector<std::string> keyed;
    int completes = 0;
    for (const HeardEvent& h : heard) {
        EXPECT_EQ(h.track, 1);
        if (h.kind == SK_EVENT_KEYED) keyed.push_back(h.name);
        else ++completes;
        if (h.name == "hit") {
            EXPECT_EQ(h.intValue, 9);
            EXPECT_FLOAT_EQ(h.floatValue, 0.5f);
            EXPECT_EQ(h.stringValue, "pow");
        }
        if (h.name == "step") {
            EXPECT_EQ(h.intValue, 0);
        }
    }
    EXPECT_EQ(keyed, (std::vector<std::string>{"hit", "step", "hit", "step"}));
    EXPECT_EQ(completes, 2);

    // One long step over three passes fires each event three times; going back fires nothing.
    heard.clear();
    st.Update(3.0f);
    st.Apply(sk);
    int hits = 0;
    for (const HeardEvent& h : heard) hits += h.name == "hit";
    EXPECT_EQ(hits, 3);
    heard.clear();
    st.Update(-0.75f);
    st.Apply(sk);
    EXPECT_TRUE(heard.empty());
}

// A listener may change the state it hears from: the events come after the tracks are applied.
TEST(SkAnimationStateTest, ListenerMayClearItsTrack) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    SkAnimationStateData sd(chain.data.get());
    SkAnimationState st(&sd);
    st.SetListener([](void* ctx, int32_t track, SkStateEventKind, const SkEvent*, int32_t) {
        static_cast<SkAnimationState*>(ctx)->ClearTracks();
        (void)track;
    }, &st);
    st.SetAnimationByName(0, "events", true);
    st.SetAnimationByName(1, "events", true);
    st.Update(0.6f);
    st.Apply(sk);
    EXPECT_EQ(st.TrackCount(), 0);
}

TEST(SkAnimationStateTest, MixesListedForAClone) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkAnimationStateData sd(chain.data.get());
    sd.SetMix("pose0", "pose90", 0.2f);
    sd.SetMix("loop", "turn", 0.5f);
    sd.SetMix("pose0", "pose90", 0.3f);  // set again: changed in place
    ASSERT_EQ(sd.Mixes().size(), 2u);
    SkAnimationStateData copy(chain.data.get());
    for (const SkMix& m : sd.Mixes()) copy.SetMix(m.from->name, m.to->name, m.duration);
    const SkSkeletonData& d = *chain.data;
    EXPECT_FLOAT_EQ(copy.GetMix(d.FindAnimation("pose0"), d.FindAnimation("pose90")), 0.3f);
    EXPECT_FLOAT_EQ(copy.GetMix(d.FindAnimation("loop"), d.FindAnimation("turn")), 0.5f);
    EXPECT_FLOAT_EQ(copy.GetMix(d.FindAnimation("turn"), d.FindAnimation("loop")), 0);
    EXPECT_EQ(copy.Mixes()[0].from, d.FindAnimation("pose0"));
}

}  // namespace
