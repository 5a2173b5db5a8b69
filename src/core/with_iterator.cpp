/*
 * Runs a with-block over the instances a target number names. Begin saves the caller's self and
 * other, fills an array with the matches and changes both pointers in place; each Next moves the
 * shared cursor one entry down and rewrites self; End frees the array and puts the saved pair
 * back. The array is a snapshot, so instances that come to match while the body runs are not
 * visited.
 */
#include "core/with_iterator.h"

#include <algorithm>
#include <vector>

#include "core/instance_fwd.h"
#include "core/memory_manager.h"

namespace {
// Entry 0 is never written after this call, yet Next reads it as the stop mark, so the block must
// start out zeroed.
CInstance** MakeArray(int32_t n) {
    return static_cast<CInstance**>(MemoryManager_Alloc(sizeof(CInstance*) * static_cast<size_t>(n),
                                                        "Files\\Code\\Code_VM", __LINE__, true));
}

// array {null, c1, ..., c(n-1)}, self = the last one.
int32_t Install(WithIterator* it, CInstance** self, CInstance** other, const std::vector<CInstance*>& c) {
    // With c = {A, B, C} the array is {null, A, B} and the cursor array + 3: C is self at once,
    // then Next gives B, A and stops.
    int32_t n = static_cast<int32_t>(c.size());
    if (n == 0) return 0;
    it->array = MakeArray(n);
    for (int32_t i = 0; i + 1 < n; ++i) it->array[i + 1] = c[static_cast<size_t>(i)];
    it->cursor = it->array + n;
    *other = *self;
    *self = c.back();
    return n;
}

// Adds without duplicates; an instance met again moves to the end.
void Collect(std::vector<CInstance*>& c, CInstance* inst) {
    // Adding A to {A, B, C} gives {B, C, A}, so A is now visited first.
    auto found = std::find(c.begin(), c.end(), inst);
    if (found != c.end()) c.erase(found);
    c.push_back(inst);
}
}  // namespace

int32_t WithIterator_Begin(WithIterator* it, CInstance** self, CInstance** other, int32_t target) {
    it->savedSelf = *self;
    it->savedOther = *other;
    it->array = nullptr;
    it->cursor = nullptr;
    InstanceWorld* w = Instance_World();
    // Self stays as it is; the lone null entry ends the loop after one pass.
    if (target == -1 || target == -6) {
        it->array = MakeArray(1);
        it->cursor = it->array + 1;
        *other = it->savedSelf;
        return 1;
    }
    if (target == -2) {
        it->array = MakeArray(1);
        it->cursor = it->array + 1;
        *self = it->savedOther;
        *other = it->savedSelf;
        return 1;
    }
    if (target == -4 || target == -5 || target == -7) return -1;
    if (target < -7) return 0;
    // The targets handled above need no instance world; the rest do.
    if (!w) return 0;
    if (target == -3) {
        std::vector<CInstance*> c;
        InstanceWorld_Walk(w, InstanceListKind::Room, 0, [&](CInstance* i) {
            if (w->IsActive(i)) c.push_back(i);
            return true;
        });
        return Install(it, self, other, c);
    }
    if (target >= 100000) {
        CInstance* inst = w->Find(target);
        if (!inst || !w->IsActive(inst)) return 0;
        it->array = MakeArray(1);
        it->cursor = it->array + 1;
        *other = it->savedSelf;
        *self = inst;
        return 1;
    }
    if (!w->ObjectExists(target)) return 0;
    std::vector<CInstance*> c;
    InstanceWorld_Walk(w, InstanceListKind::Object, target, [&](CInstance* i) {
        if (w->IsActive(i)) Collect(c, i);
        return true;
    });
    // Unlike the walk above, these lists are also filtered by the instance's current object index.
    for (InstanceListKind k : {InstanceListKind::PendingChange, InstanceListKind::PendingActivation})
        InstanceWorld_Walk(w, k, target, [&](CInstance* i) {
            if (w->IsActive(i) && w->ObjectIndex(i) == target) Collect(c, i);
            return true;
        });
    return Install(it, self, other, c);
}

bool WithIterator_Next(WithIterator* it, CInstance** self) {
    if (!it->array || it->cursor <= it->array) return false;
    --it->cursor;
    if (*it->cursor == nullptr) return false;
    *self = *it->cursor;
    return true;
}

void WithIterator_End(WithIterator* it, CInstance** self, CInstance** other) {
    MemoryManager_Free(it->array);
    it->array = nullptr;
    it->cursor = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}
