// The JSON reader's refusals, and mutated skeleton and atlas texts: whatever the bytes, a text is read or
// refused with an error, and what is read poses, animates and bounds without a fault (sanitizers on).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_bounds.h"
#include "skeleton_fixture.h"
#include "support/skeleton_exercise.h"

namespace {

// The table covers refusals, where the null result and the message must both come back; the calls
// after it read without an atlas, where only texts that look up a region may fail.
TEST(SkJsonRead, FaultsAreRefusedWithAnError) {
    SkChain chain;
    // Only the atlas matters here, so the chain's own skeleton data goes unchecked. The mesh rows
    // name its "arm" region to get past the region lookup and reach the vertex and triangle
    // checks.
    ASSERT_TRUE(chain.atlas) << chain.error;
    // Each row breaks one rule. Two uv pairs make two vertices, so triangle index 2 is one too
    // far. Ten vertex numbers for two vertices mean weights: bone count 1, bone 3, x, y, weight,
    // with only bone 0 present. Of two slots, "t" stands at 1, so an offset of 1 would put it at
    // 2, past the end.
    const struct {
        const char* json;
        // Searched for as a part of the error, so a row pins down only the words that matter and
        // the text around them may change.
        const char* message;
    } cases[] = {
        {"", "empty text"},
        {"[1, 2]", "not a JSON object"},
        {"{\"bones\": [", "Skeleton JSON: "},
        {"{}", "no bones"},
        {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "parent bone not found: b"},
        {R"({"bones": [{"name": "a", "x": "1"}]})", "not a number: x"},
        {R"({"bones": [{"name": "a", "x": 1e300}]})", "number out of range: x"},
        {R"({"bones": [{"name": "a", "rotation": NaN}]})", "number out of range: rotation"},
        {R"({"bones": [{"x": 1}]})", "missing name"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "z"}]})", "slot bone not found: z"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "fffg0000"}]})", "colour"},
        {R"({"bones": [{"name": "a"}], "skins": {"default": {"nope": {}}}})", "skin slot not found: nope"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"r": {}}}}})", "region not found in atlas: r"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"r": {"type": "cloud"}}}}})", "unknown attachment type: cloud"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"m": {"type": "mesh", "path": "arm", "uvs": [0, 0, 1, 1],
            "vertices": [0, 0, 1, 1], "triangles": [0, 1, 2]}}}}})", "bad mesh triangle index"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"m": {"type": "mesh", "path": "arm", "uvs": [0, 0, 1, 1],
            "vertices": [1, 3, 0, 0, 1, 1, 0, 0, 0, 1], "triangles": []}}}}})", "bad vertex bone"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 2,
            "vertices": [1, 0, 0, 0, 1]}}}}})", "too few vertices"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 1,
            "vertices": [-1, 0, 0, 0, 1]}}}}})", "bad weighted vertices"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate":
            [{"time": 1}, {"time": 0.5}]}}}}})", "animation x: keys out of order: rotate"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate":
            [{"time": -1}]}}}}})", "key time out of range"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate":
            [{"curve": [0, 1]}]}}}}})", "a curve needs four numbers"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"z": {}}}}})", "bone not found: z"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"name": "boom"}]}}})", "event not found: boom"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}, {"name": "t", "bone": "a"}],
            "animations": {"x": {"drawOrder": [{"offsets": [{"slot": "t", "offset": 1}]}]}}})", "bad draw-order offset"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}, {"name": "t", "bone": "a"}],
            "animations": {"x": {"drawOrder": [{"offsets": [{"slot": "t", "offset": -1},
            {"slot": "s", "offset": 1}]}]}}})", "draw-order offsets out of slot order"},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so that a message left by an earlier row can't satisfy the search.
        std::string error;
        auto data = SkSkeletonData_ReadJson(c.json, std::strlen(c.json), chain.atlas.get(), &error);
        EXPECT_FALSE(data) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << "\ngave: " << error;
    }
    // Without an atlas, regions and meshes are refused; bounding boxes need none.
    const char boxOnly[] = R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "attachment": "b"}],
        "skins": [{"name": "default", "attachments": {"s": {"b": {"type": "boundingbox",
        "vertices": [0, 0, 1, 0, 0, 1]}}}}], "transform": [{"name": "t"}]})";
    std::string error;
    auto data = SkSkeletonData_ReadJson(boxOnly, std::strlen(boxOnly), nullptr, &error);
    // Stops the test on failure, since the next check dereferences the data.
    ASSERT_TRUE(data) << error;
    // The text gives no vertexCount: its six numbers are three x, y pairs.
    EXPECT_EQ(data->defaultSkin->Find(0, "b")->vertexCount, 3);
    const std::string j = SkFixtureText("chain.json");
    // The same text loads in the fixture with its atlas, so the missing atlas alone causes this
    // refusal.
    EXPECT_FALSE(SkSkeletonData_ReadJson(j.data(), j.size(), nullptr, &error));
    EXPECT_NE(error.find("region not found in atlas"), std::string::npos) << error;
}

// 30,000 mutated texts in every test run: 24,000 atlases in the atlas test, 6,000 JSON texts here, mostly of
// the compact fixture (the whole one, with three times its objects, one time in sixteen: the sanitizers
// make each JSON object dear). The fuzz harnesses skeleton_json and skeleton_atlas go on from there.
TEST(SkJsonRead, MutatedTextsNeverFault) {
    const std::string compact = SkFixtureText("compact.json"), full = SkFixtureText("chain.json");
    SkChain chain;
    ASSERT_TRUE(chain.data) << chain.error;
    std::string error;
    // The unmutated text must load first; otherwise nearly every mutation would be refused and the
    // loop would test little beyond the parser.
    auto seed = SkSkeletonData_ReadJson(compact.data(), compact.size(), chain.atlas.get(), &error);
    ASSERT_TRUE(seed) << error;
    EXPECT_GT(Skeleton_Exercise(*seed), 0) << "the compact fixture's events fire";
    // The state carries over from one text to the next, so a given text can be reproduced only by
    // repeating all the draws before it. An extra draw changes every later text.
    SkMutator m{2101988};
    int read = 0, refused = 0;
    for (int i = 0; i < 6000; ++i) {
        // 375 of the 6,000 texts come from the full fixture. Mutate edits a copy, so both sources
        // stay whole.
        const std::string t = m.Mutate(i % 16 == 0 ? full : compact);
        // The size is passed because a mutated text may hold zero bytes or be empty.
        auto data = SkSkeletonData_ReadJson(t.data(), t.size(), chain.atlas.get(), &error);
        if (data) {
            ++read;
            // Every multiple of 16 is also a multiple of 4, so each full text that still reads is
            // exercised.
            if (i % 4 == 0) Skeleton_Exercise(*data);
        } else {
            ++refused;
            EXPECT_FALSE(error.empty());
        }
    }
    // These floors guard the test itself: the loop must reach both outcomes often enough to mean
    // something. The fixed seed keeps the counts steady until the reader, the mutator or a fixture
    // changes.
    EXPECT_GT(read, 20) << "mutations that keep the text readable are posed";
    EXPECT_GT(refused, 500);
}

}  // namespace
