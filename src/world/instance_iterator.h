// Turns a target (-1 self, -2 other, -3 all, an instance id from 100000, otherwise an object index with
// its descendants) into a sequence of instances. A small value on the caller's stack: it owns nothing and
// changes no list. Object targets also see, after the object's all-instances list, the entries of the
// step's pending object-change and activation-change lists whose object index equals the target: an
// instance changed into the object, or activated, this step is not on the object's lists yet.
// Callers skip marked and deactivated instances themselves.
//
//   InstanceIterator it(target, self, other);
//   while (CInstance* i = it.Get()) { it.Next(); ... }
#pragma once
#include <cstdint>

class CInstance;
class CObjectType;
struct ObjectInstanceNode;

class InstanceIterator {
public:
    InstanceIterator() = default;
    InstanceIterator(int32_t target, CInstance* self, CInstance* other) { Init(target, self, other); }
    void Init(int32_t target, CInstance* self, CInstance* other);
    CInstance* Get();
    void Next();

    int32_t State() const { return state; }

private:
    ObjectInstanceNode* node = nullptr;
    CInstance* roomCursor = nullptr;
    CObjectType* object = nullptr;
    CInstance* single = nullptr;
    int32_t target = 0;
    int32_t state = 3;
    int32_t position = 0;
};
