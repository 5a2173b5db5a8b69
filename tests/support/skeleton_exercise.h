// What a game does with skeleton data that was read, run on any data the reader accepted: every
// animation set on a track with a default mix, stepped forward and back, applied, posed and bounded, and
// every slot's attachment put in world space. The skeleton tests and the skeleton fuzz harness share it.
#pragma once
#include <vector>

#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_bounds.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

inline int Skeleton_Exercise(const SkSkeletonData& data) {
    SkSkeleton sk(&data);
    SkAnimationStateData sd(&data);
    sd.defaultMix = 0.1f;
    SkAnimationState st(&sd);
    int fired = 0;
    st.SetListener([](void* ctx, int32_t, SkStateEventKind, const SkEvent*, int32_t) { ++*static_cast<int*>(ctx); },
                   &fired);
    SkBounds bounds;
    for (const auto& anim : data.animations) {
        st.SetAnimation(0, anim.get(), true);
        st.SetAnimation(1, anim.get(), false);
        for (float dt : {0.0f, 0.3f, -0.7f, 1.9f}) {
            st.Update(dt);
            st.Apply(sk);
            sk.UpdateWorldTransform();
            bounds.Update(sk, true);
            bounds.ContainsPoint(1, 1);
            bounds.IntersectsSegment(-5, -5, 5, 5);
        }
    }
    for (const auto& skin : data.skins) {
        sk.SetSkin(skin.get());
        sk.SetSlotsToSetupPose();
    }
    std::vector<float> v;
    for (const SkSlot& slot : sk.Slots()) {
        if (!slot.attachment) continue;
        v.assign(size_t(slot.attachment->vertexCount) * 2 + 8, 0.0f);
        if (slot.attachment->type == SkAttachmentType::Region)
            SkRegion_WorldVertices(*slot.attachment, sk.Bones()[size_t(slot.bone)], v.data());
        else
            SkVertices_WorldVertices(*slot.attachment, slot, sk, v.data());
    }
    return fired;
}
