// The skeleton part of a SPRT record (six words, then the scrambled description and atlas texts and the
// page image), read as the sprite loader reads it; a skeleton that reads is given to an instance state that
// is posed, animated, bounded and collided as a game would. The page image is not decoded here (the image
// harness covers PNG): its bytes are checked for room and passed as none.
#include <cstdint>
#include <cstring>
#include <string>

#include "assets/skeleton_sprite.h"
#include "fuzz/fuzz_support.h"
#include "runner/asset_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < asset::sprt::kSkeletonHeader) return 0;
    uint32_t w[6];
    for (int i = 0; i < 6; ++i) w[i] = asset::LoadU32(data + 4 * i);
    const uint64_t texts = asset::sprt::kSkeletonHeader;
    if (texts + uint64_t(w[1]) + w[2] + w[3] > size) return 0;
    const uint8_t* json = data + texts;
    std::string error;
    auto sprite = CSkeletonSprite::FromRecord(json, w[1], json + w[1], w[2], nullptr, 0, w[4], w[5], &error);
    if (!sprite->IsValid()) return 0;
    CSkeletonAnimation state(sprite.get());
    const int32_t frames[] = {0, 1, 2, 59, 0, 10, 5, 5, -3, 1000000};
    for (int32_t f : frames) {
        SkeletonPose pose;
        pose.frame = f;
        pose.x = float(f % 7);
        pose.y = 3;
        pose.xscale = f % 2 ? -1.5f : 1;
        state.UpdatePose(pose, 30);
        state.CollidePoint(pose, 30, 1, 1);
        state.CollideRectangle(pose, 30, -5, -5, 5, 5);
        state.CollideEllipse(pose, 30, -4, -4, 4, 4);
    }
    for (const auto& a : sprite->Data()->animations) {
        state.SetAnimation(a->name.c_str());
        state.GetAnimationFrames(a->name.c_str(), 30);
    }
    for (const auto& s : sprite->Data()->skins) state.SetSkin(s->name.c_str());
    float box[4];
    state.GetMinMax(box);
    for (int32_t i = 0; i < state.GetNumBounds(); ++i) {
        std::string name;
        std::vector<float> points;
        state.GetBounds(i, &name, &points);
    }
    auto copy = CSkeletonAnimation::Clone(state, 30);
    return 0;
}
