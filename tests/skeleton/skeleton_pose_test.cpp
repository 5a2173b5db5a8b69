// Posing: the chain's world transforms at set-up, flipped and with y down, slots and skins, and the
// skeleton data the reader made of the fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_pose.h"
#include "skeleton_fixture.h"

namespace {

constexpr float kPoseTol = 1e-5f;

struct PoseExpect {
    const char* bone;
    float worldX, worldY, a, b, c, d;
};

void ExpectPose(SkSkeleton& sk, const PoseExpect* rows, size_t n, const char* what) {
    for (size_t i = 0; i < n; ++i) {
        const PoseExpect& e = rows[i];
        const SkBone* bone = sk.FindBone(e.bone);
        ASSERT_TRUE(bone) << e.bone;
        EXPECT_NEAR(bone->worldX, e.worldX, kPoseTol) << what << " " << e.bone;
        EXPECT_NEAR(bone->worldY, e.worldY, kPoseTol) << what << " " << e.bone;
        EXPECT_NEAR(bone->a, e.a, kPoseTol) << what << " " << e.bone;
        EXPECT_NEAR(bone->b, e.b, kPoseTol) << what << " " << e.bone;
        EXPECT_NEAR(bone->c, e.c, kPoseTol) << what << " " << e.bone;
        EXPECT_NEAR(bone->d, e.d, kPoseTol) << what << " " << e.bone;
    }
}

TEST(SkPose, ChainAtSetupAndAfterARotateKey) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    sk.x = 100, sk.y = 50;
    sk.UpdateWorldTransform();
    // b1 turned 90: its x axis is world up; b2 doubles its length along it.
    const PoseExpect setup[] = {
        {"root", 100, 50, 1, 0, 0, 1},
        {"b1", 110, 50, 0, -1, 1, 0},
        {"b2", 110, 60, 0, -1, 2, 0},
    };
    ExpectPose(sk, setup, 3, "set-up");
    const SkBone& b2 = *sk.FindBone("b2");
    EXPECT_NEAR(b2.WorldAngleX(), 90, kPoseTol);
    EXPECT_NEAR(b2.WorldAngleY(), 180, kPoseTol);
    EXPECT_NEAR(b2.WorldScaleX(), 2, kPoseTol);
    EXPECT_NEAR(b2.WorldScaleY(), 1, kPoseTol);
    EXPECT_EQ(b2.worldSignX, 1);
    EXPECT_FLOAT_EQ(b2.appliedRotation, 0);

    // "turn" keys b1 from +0 to +90 over one second.
    const SkAnimation* turn = chain.data->FindAnimation("turn");
    ASSERT_TRUE(turn);
    EXPECT_FLOAT_EQ(turn->duration, 1);
    SkAnimation_Apply(*turn, sk, 1, false, 1);
    sk.UpdateWorldTransform();
    const PoseExpect turned[] = {
        {"b1", 110, 50, -1, 0, 0, -1},
        {"b2", 100, 50, -2, 0, 0, -1},
    };
    ExpectPose(sk, turned, 2, "turned");
    EXPECT_FLOAT_EQ(sk.FindBone("b1")->appliedRotation, 180);
    SkAnimation_Apply(*turn, sk, 0.5f, false, 1);
    sk.UpdateWorldTransform();
    const float h = 10 * std::sqrt(0.5f);
    EXPECT_NEAR(sk.FindBone("b2")->worldX, 110 - h, kPoseTol);
    EXPECT_NEAR(sk.FindBone("b2")->worldY, 50 + h, kPoseTol);
}

// Bones work out their axes' cosine and sine in degrees without the library's calls. Against the true
// values (long double, the angle reduced exactly by whole turns), each float is within two units in the
// last place, on whole and half quarter turns, near them, for tiny, large, negative, huge and non-finite
// angles, and over a sweep of everyday ones.
std::vector<float> PoseTestAngles() {
    std::vector<float> angles = {0.0f,  -0.0f, 30,     45,     90,   180,   270,   360,   -90,  -180, 720,
                                 -630,  44.999f, 45.001f, 89.99f, 135, 1e-30f, -1e-5f, 123456.79f, -987654.3f,
                                 9999999, 1e7f, -1e7f, 3e9f, 1e38f, INFINITY, -INFINITY, std::nanf(""),
                                 4194303.5f, 4194304, -4194305, 1e-45f, -3e-39f, 359.99997f, -45, 225, 315.5f};
    for (int i = -40000; i <= 40000; ++i) angles.push_back(float(i) * 0.0377f);
    // Every float just around each quarter turn of the first few turns.
    for (int q = -8; q <= 8; ++q) {
        float a = float(q * 90);
        for (int k = 0; k < 8; ++k) a = std::nextafter(a, -INFINITY);
        for (int k = 0; k < 17; ++k, a = std::nextafter(a, INFINITY)) angles.push_back(a);
    }
    return angles;
}

// How many floats lie between got and want (0: the same float; signed zeros count as one).
int64_t PoseUlps(float got, float want) {
    auto ordered = [](float v) {
        const int32_t i = std::bit_cast<int32_t>(v);
        return i < 0 ? -int64_t(i & 0x7fffffff) : int64_t(i);
    };
    return std::llabs(ordered(got) - ordered(want));
}

// The true cosine and sine of an angle in degrees, rounded to float: whole turns and quarter turns come
// off exactly, and long double works out the rest.
void PoseTrueCosSin(float degrees, float* c, float* s) {
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double turn = std::fmod((long double)degrees, 360.0L);
    const long double q = std::nearbyint(turn / 90);
    const long double r = (turn - q * 90) * (pi / 180);
    const long double cr = std::cos(r), sr = std::sin(r);
    const long double cq[4] = {cr, -sr, -cr, sr}, sq[4] = {sr, cr, -sr, -cr};
    const int k = int(((long long)q % 4 + 4) % 4);
    *c = float(cq[k]), *s = float(sq[k]);
}

TEST(SkPose, CosSinDegreesAreWithinTwoUnitsOfTheTrueValues) {
    std::vector<float> angles = PoseTestAngles();
    // Every 2053rd float from 0 to 45.5 degrees, what is left once whole quarter turns are off, and the
    // same a quarter and a half turn on, back and forth.
    for (uint32_t b = 0; b <= std::bit_cast<uint32_t>(45.5f); b += 2053) {
        const float r = std::bit_cast<float>(b);
        angles.insert(angles.end(), {r, -r, r + 90, r - 180});
    }
    int64_t worst = 0;
    for (const float a : angles) {
        float c = 0, s = 0;
        Skeleton_CosSinDegrees(a, &c, &s);
        if (!std::isfinite(a)) {
            EXPECT_TRUE(std::isnan(c) && std::isnan(s)) << a;
            continue;
        }
        float wc, ws;
        PoseTrueCosSin(a, &wc, &ws);
        worst = std::max({worst, PoseUlps(c, wc), PoseUlps(s, ws)});
        EXPECT_LE(PoseUlps(c, wc), 2) << "cos " << a << ": " << c << " want " << wc;
        EXPECT_LE(PoseUlps(s, ws), 2) << "sin " << a << ": " << s << " want " << ws;
    }
    EXPECT_LE(worst, 2);
}

// Games rely on right angles being exact: whole quarter turns, however many, give exact 0 and +-1, a zero
// taking the angle's sign (so that a half turn back reads as -180 degrees, as with the library's values).
TEST(SkPose, CosSinDegreesOfQuarterTurnsAreExact) {
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const struct {
        float angle, cos, sin;
    } rows[] = {
        {0, 1, 0},        {-0.0f, 1, -0.0f}, {90, 0, 1},          {-90, -0.0f, -1},     {180, -1, 0},
        {-180, -1, -0.0f}, {270, 0, -1},      {-270, -0.0f, 1},   {360, 1, 0},          {-360, 1, -0.0f},
        {450, 0, 1},      {-540, -1, -0.0f},  {3600090, 0, 1},    {-3600180, -1, -0.0f}, {1509949440, 1, 0},
        {-1509949440, 1, -0.0f}, {4194270, 0, -1}, {16777170, 0, 1}, {std::ldexp(45.0f, 103), 1, 0},
        {std::ldexp(-45.0f, 103), 1, -0.0f},
    };
    for (const auto& row : rows) {
        float c = 2, s = 2;
        Skeleton_CosSinDegrees(row.angle, &c, &s);
        EXPECT_EQ(bits(c), bits(row.cos)) << "cos " << row.angle << " gave " << c;
        EXPECT_EQ(bits(s), bits(row.sin)) << "sin " << row.angle << " gave " << s;
    }
    // The same bones turned 180 and -180 degrees point the same way, told apart by their world angle.
    float c = 0, s = 0;
    Skeleton_CosSinDegrees(-180, &c, &s);
    EXPECT_EQ(std::atan2(s, c) * 180 / float(M_PI), -180.0f);
    Skeleton_CosSinDegrees(180, &c, &s);
    EXPECT_EQ(std::atan2(s, c) * 180 / float(M_PI), 180.0f);
}

// World transforms work out angles four at a time: each four, ordinary angles beside special ones
// included, give the floats of one at a time, bit for bit.
TEST(SkPose, CosSinDegreesInFoursAreTheSame) {
    const std::vector<float> angles = PoseTestAngles();
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    for (size_t i = 0; i + 3 < angles.size(); ++i) {
        const float four[4] = {angles[i], angles[i + 1], angles[i + 2], angles[i + 3]};
        float c[4], s[4];
        Skeleton_CosSinDegrees4(four, c, s);
        for (int k = 0; k < 4; ++k) {
            float wc, ws;
            Skeleton_CosSinDegrees(four[k], &wc, &ws);
            if (std::isnan(wc)) {
                EXPECT_TRUE(std::isnan(c[k]) && std::isnan(s[k])) << four[k];
                continue;
            }
            EXPECT_EQ(bits(c[k]), bits(wc)) << "cos " << four[k] << " at " << i + size_t(k);
            EXPECT_EQ(bits(s[k]), bits(ws)) << "sin " << four[k] << " at " << i + size_t(k);
        }
    }
}

// World transforms written out plainly from the model in the header, every cosine and sine fresh.
struct PoseWorld {
    float a, b, c, d, worldX, worldY, signX, signY;
};

std::vector<PoseWorld> PosePlainWorld(const SkSkeleton& sk) {
    const float fx = sk.flipX ? -1.0f : 1.0f, fy = sk.flipY != Skeleton_YDown() ? -1.0f : 1.0f;
    std::vector<PoseWorld> out;
    for (const SkBone& bone : sk.Bones()) {
        float cx, sx, cy, sy;
        Skeleton_CosSinDegrees(bone.rotation + bone.shearX, &cx, &sx);
        Skeleton_CosSinDegrees(bone.rotation + 90.0f + bone.shearY, &cy, &sy);
        const float la = cx * bone.scaleX, lc = sx * bone.scaleX;
        const bool sameShear = bone.shearX == bone.shearY;
        const float lb = sameShear ? -sx * bone.scaleY : cy * bone.scaleY;
        const float ld = sameShear ? cx * bone.scaleY : sy * bone.scaleY;
        const float sgnX = bone.scaleX < 0 ? -1.0f : 1.0f, sgnY = bone.scaleY < 0 ? -1.0f : 1.0f;
        PoseWorld w;
        if (bone.parent < 0) {
            w = {fx * la, fx * lb, fy * lc, fy * ld, sk.x + fx * bone.x, sk.y + fy * bone.y,
                 (sk.flipX ? -1.0f : 1.0f) * sgnX, (sk.flipY ? -1.0f : 1.0f) * sgnY};
        } else {
            const PoseWorld& p = out[size_t(bone.parent)];
            w = {p.a * la + p.b * lc, p.a * lb + p.b * ld, p.c * la + p.d * lc, p.c * lb + p.d * ld,
                 p.a * bone.x + p.b * bone.y + p.worldX, p.c * bone.x + p.d * bone.y + p.worldY,
                 p.signX * sgnX, p.signY * sgnY};
        }
        out.push_back(w);
    }
    return out;
}

// Every bone's world values and applied rotation against the plain computation, bit for bit (NaN where it
// is NaN); `what` names the state in a failure.
void ExpectPlainWorld(const SkSkeleton& sk, const std::string& what) {
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    auto same = [&](float a, float b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); };
    const std::vector<PoseWorld> want = PosePlainWorld(sk);
    for (size_t i = 0; i < want.size(); ++i) {
        const SkBone& got = sk.Bones()[i];
        const PoseWorld& w = want[i];
        const float pairs[][2] = {{got.a, w.a},           {got.b, w.b},           {got.c, w.c},
                                  {got.d, w.d},           {got.worldX, w.worldX}, {got.worldY, w.worldY},
                                  {got.worldSignX, w.signX}, {got.worldSignY, w.signY}};
        for (size_t k = 0; k < std::size(pairs); ++k)
            EXPECT_TRUE(same(pairs[k][0], pairs[k][1]))
                << what << ": bone " << i << " value " << k << ": " << pairs[k][0] << " want " << pairs[k][1];
        EXPECT_TRUE(same(got.appliedRotation, got.rotation)) << what << ": bone " << i;
    }
}

// Bones keep their local matrices and axis cosines while their values stay the same bit for bit. Through
// a run of changes, each to one value of one bone, some back to an earlier value, with signed zeros,
// shears that part and meet, negative, zero, infinite and NaN values, flips and y down, every world value
// must be the plain computation's, bit for bit (NaN where it is NaN). The root starts with no rotation,
// shear or scale: the values a bone starts with stand for that.
//
// Both builds of the world transform's loops (baseline and AVX2) must give those bits.
void PoseKeptLocalMatrices() {
    SkYUpGuard guard;
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    sk.x = 3.5f, sk.y = -7.25f;
    int step = 0;
    auto check = [&](const char* what) {
        sk.UpdateWorldTransform();
        ExpectPlainWorld(sk, "step " + std::to_string(step) + " (" + what + ")");
        ++step;
    };
    check("set-up");
    check("again, nothing changed");
    SkBone& root = sk.Bones()[0];
    SkBone& b1 = sk.Bones()[1];
    SkBone& b2 = sk.Bones()[2];
    struct Change {
        float* value;
        float to;
        const char* what;
    };
    const float inf = INFINITY, nan = std::nanf("");
    const Change changes[] = {
        {&b1.rotation, 30, "b1 turns"},
        {&b1.rotation, 90, "b1 back to its set-up angle"},
        {&b2.scaleY, -1, "b2 mirrored in y"},
        {&b2.scaleX, 0, "b2 flattened"},
        {&b2.scaleX, -0.0f, "b2 with a negative zero scale"},
        {&b2.scaleX, 2, "b2 back"},
        {&root.rotation, -0.0f, "root turned by negative zero"},
        {&root.rotation, 0, "root turned by zero again"},
        {&b1.shearX, 20, "b1's shears part"},
        {&b1.shearY, 20, "b1's shears meet"},
        {&b1.shearY, -35, "b1's y axis sheared"},
        {&b1.rotation, 45, "b1 turns with a shear"},
        {&b1.shearX, -35, "b1's shears meet again"},
        {&b1.shearX, 0, "b1's x shear gone"},
        {&b1.shearY, 0, "b1's y shear gone"},
        {&root.scaleY, 1e-30f, "root nearly flat"},
        {&root.scaleY, 1, "root back"},
        {&b2.rotation, 1e9f, "b2 turned a huge angle"},
        {&b2.rotation, inf, "b2 turned an infinite angle"},
        {&b2.rotation, nan, "b2 turned by NaN"},
        {&b2.rotation, 0, "b2 straight"},
        {&root.x, 12.5f, "root moved"},
        {&b2.y, -3, "b2 moved"},
        {&b1.scaleX, nan, "b1 scaled by NaN"},
        {&b1.scaleX, 1, "b1 back"},
    };
    for (const Change& c : changes) {
        *c.value = c.to;
        check(c.what);
        check(c.what);  // the same values again: every matrix kept
    }
    // Several bones at once: their axes are worked out two at a time, with and without a shear among them.
    b1.rotation = 12, b2.rotation = -33;
    check("two bones turn");
    b1.shearY = 5, b2.rotation = 7;
    check("two bones, one sheared");
    root.rotation = 1, b1.rotation = 2, b2.rotation = 3;
    check("three bones turn");
    root.rotation = 1e8f, b1.rotation = 4;
    check("two bones, one turned too far for the series");
    sk.flipX = true;
    check("x flip");
    Skeleton_SetYDown(true);
    check("y down");
    sk.flipY = true;
    check("y flip with y down");
    sk.SetToSetupPose();
    check("set-up again");
}

TEST(SkPose, KeptLocalMatricesGiveThePlainWorldTransforms) { SkForEachBuild(PoseKeptLocalMatrices); }

// Changed bones get their local matrices four at a time, the last ones filled up with spare bones. In a
// 13-bone tree, turning every bone, then 12, 9, 8, 5, 4 and 1 of them (a few with shears that differ, one
// with a y scale changing sign), every world value must be the plain computation's, bit for bit, on both
// builds.
void PoseManyChangedBones() {
    // Bones 5 and 11 are roots too, one with a child after it: the walk meets roots among the others.
    std::string j = "{\"bones\": [{\"name\": \"b0\"}";
    for (int i = 1; i < 13; ++i)
        j += ", {\"name\": \"b" + std::to_string(i) + "\"" +
             (i == 5 || i == 11 ? std::string() : ", \"parent\": \"b" + std::to_string((i - 1) / 2) + "\"") +
             ", \"x\": 3, \"y\": " + std::to_string(i % 3) + ", \"scaleX\": " + (i % 4 ? "1.25" : "-1") + "}";
    j += "]}";
    std::string error;
    const auto data = SkSkeletonData_ReadJson(j.data(), j.size(), nullptr, &error);
    ASSERT_TRUE(data) << error;
    SkSkeleton sk(data.get());
    const size_t counts[] = {13, 12, 9, 8, 5, 4, 1};
    for (size_t round = 0; round < std::size(counts); ++round) {
        // Bones from the last down, every other one first, so that those turned are not all neighbours.
        for (size_t k = 0; k < counts[round]; ++k) {
            SkBone& bone = sk.Bones()[(38 - 2 * k) % 13];
            bone.rotation = float(round * 31 + k * 7) - 100.0f;
            if (k % 5 == 2) bone.shearY = float(round + 1);
            // One bone's y scale changes sign, in another place among those turned each round: its world
            // signs and its children's change with it.
            if (k == (round * 3 + 1) % counts[round]) bone.scaleY = -bone.scaleY;
        }
        sk.UpdateWorldTransform();
        ExpectPlainWorld(sk, std::to_string(counts[round]) + " bones turned");
    }
}

TEST(SkPose, ManyChangedBonesGiveThePlainWorldTransforms) { SkForEachBuild(PoseManyChangedBones); }

TEST(SkPose, FlipsAndYDown) {
    SkYUpGuard guard;
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    sk.x = 100, sk.y = 50;

    sk.flipX = true;
    sk.UpdateWorldTransform();
    const PoseExpect flippedX[] = {
        {"root", 100, 50, -1, 0, 0, 1},
        {"b1", 90, 50, 0, 1, 1, 0},
        {"b2", 90, 60, 0, 1, 2, 0},
    };
    ExpectPose(sk, flippedX, 3, "x flip");
    EXPECT_EQ(sk.FindBone("b2")->worldSignX, -1);
    EXPECT_EQ(sk.FindBone("b2")->worldSignY, 1);

    // y down: the chain that rose now rises up the screen, towards smaller y.
    sk.flipX = false;
    Skeleton_SetYDown(true);
    EXPECT_TRUE(Skeleton_YDown());
    sk.UpdateWorldTransform();
    const PoseExpect yDown[] = {
        {"root", 100, 50, 1, 0, 0, -1},
        {"b1", 110, 50, 0, -1, -1, 0},
        {"b2", 110, 40, 0, -1, -2, 0},
    };
    ExpectPose(sk, yDown, 3, "y down");
    EXPECT_EQ(sk.FindBone("b2")->worldSignY, 1);

    // y flip with y down cancel out; the sign still tells the mirror.
    sk.flipY = true;
    sk.UpdateWorldTransform();
    EXPECT_NEAR(sk.FindBone("b2")->worldY, 60, kPoseTol);
    EXPECT_EQ(sk.FindBone("b2")->worldSignY, -1);

    // A negative scale mirrors its bone's subtree.
    sk.flipY = false;
    Skeleton_SetYDown(false);
    sk.FindBone("b1")->scaleY = -1;
    sk.UpdateWorldTransform();
    EXPECT_EQ(sk.FindBone("b1")->worldSignY, -1);
    EXPECT_EQ(sk.FindBone("b2")->worldSignY, -1);
    EXPECT_EQ(sk.FindBone("root")->worldSignY, 1);
}

TEST(SkPose, DataReadFromTheFixture) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    const SkSkeletonData& d = *chain.data;
    EXPECT_EQ(d.version, "3.8.99");
    EXPECT_FLOAT_EQ(d.width, 40);
    ASSERT_EQ(d.bones.size(), 3u);
    EXPECT_EQ(d.bones[0].parent, -1);
    EXPECT_EQ(d.bones[2].parent, 1);
    EXPECT_FLOAT_EQ(d.bones[1].length, 10);
    EXPECT_FLOAT_EQ(d.bones[2].scaleX, 2);
    EXPECT_FLOAT_EQ(d.bones[2].scaleY, 1);
    ASSERT_EQ(d.slots.size(), 4u);
    EXPECT_NEAR(d.slots[1].g, 128.0f / 255, 1e-6);
    EXPECT_NEAR(d.slots[1].a, 128.0f / 255, 1e-6);
    EXPECT_EQ(d.slots[1].attachmentName, "head");
    ASSERT_EQ(d.skins.size(), 2u);
    EXPECT_EQ(d.defaultSkin, d.skins[0].get());
    ASSERT_EQ(d.events.size(), 2u);
    const SkEventData* hit = d.FindEvent("hit");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->intValue, 7);
    EXPECT_FLOAT_EQ(hit->floatValue, 0.5f);
    EXPECT_EQ(hit->stringValue, "pow");
    EXPECT_FALSE(d.FindEvent("step")->hasString);
    EXPECT_EQ(d.animations.size(), 8u);
    EXPECT_EQ(d.FindAnimation("nope"), nullptr);
    EXPECT_FLOAT_EQ(d.FindAnimation("curves")->duration, 3);
    const SkAttachment* mesh = d.defaultSkin->Find(2, "skin-mesh");
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->Weighted());
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(mesh->deformLength, 8);
    EXPECT_EQ(mesh->hullLength, 3);
    EXPECT_EQ(mesh->region, chain.atlas->FindRegion("arm"));
    const SkAttachment* head2 = d.defaultSkin->Find(1, "head2");
    ASSERT_TRUE(head2);
    EXPECT_EQ(head2->path, "head");
}

TEST(SkPose, SlotsSkinsAndAttachments) {
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    SkSkeleton sk(chain.data.get());
    const SkSkin* def = chain.data->defaultSkin;
    EXPECT_EQ(sk.Skin(), def);
    EXPECT_EQ(sk.DrawOrder(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(sk.FindSlot("s1")->attachment, def->Find(1, "head"));
    EXPECT_NEAR(sk.FindSlot("s1")->r, 1, 1e-6);

    // Another skin: its attachments win, the default skin fills the rest.
    ASSERT_TRUE(sk.SetSkinByName("red"));
    sk.SetSlotsToSetupPose();
    const SkAttachment* redHead = chain.data->FindSkin("red")->Find(1, "head");
    EXPECT_EQ(sk.FindSlot("s1")->attachment, redHead);
    EXPECT_FLOAT_EQ(redHead->x, 5);
    EXPECT_EQ(sk.FindSlot("s0")->attachment, def->Find(0, "box"));
    EXPECT_FALSE(sk.SetSkinByName("blue"));
    EXPECT_EQ(sk.Skin(), chain.data->FindSkin("red"));

    EXPECT_TRUE(sk.SetAttachment("s1", "head2"));
    EXPECT_EQ(sk.FindSlot("s1")->attachment, def->Find(1, "head2"));
    EXPECT_FALSE(sk.SetAttachment("s1", "box"));  // the box belongs to another slot
    EXPECT_EQ(sk.FindSlot("s1")->attachment, def->Find(1, "head2"));
    EXPECT_FALSE(sk.SetAttachment("nope", "head"));
    EXPECT_TRUE(sk.SetAttachment("s1", ""));
    EXPECT_EQ(sk.FindSlot("s1")->attachment, nullptr);

    // The set-up pose undoes animated bones, slots and drawing order.
    sk.FindBone("b1")->rotation = 10;
    sk.DrawOrder() = {3, 2, 1, 0};
    sk.SetToSetupPose();
    EXPECT_FLOAT_EQ(sk.FindBone("b1")->rotation, 90);
    EXPECT_EQ(sk.DrawOrder(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(sk.FindSlot("s1")->attachment, redHead);
}

}  // namespace
