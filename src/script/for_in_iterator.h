// The names a for-in loop visits, one at a time: the object's own named properties (in the order of its
// sparse slot map's table), then the indices of its element store (Array and Arguments objects) or of a
// String object's text, then, when asked, each prototype's names that no nearer object hides. Only names
// whose attributes share a bit with the mask are yielded (mask 1: enumerable ones; mask 0: all), and names
// in double square brackets only when internalNames is set.
#pragma once
#include <cstdint>
#include <memory>

#include "core/value.h"

class ForInIterator {
public:
    explicit ForInIterator(QDObjectBase* object, uint32_t attributeMask = 1);
    ~ForInIterator();
    ForInIterator(const ForInIterator&) = delete;
    ForInIterator& operator=(const ForInIterator&) = delete;

    // Out becomes the next name (a string); false when there is none (out then holds nothing to release).
    bool Next(RValue* out);
    // The next own name of the object with its slot's value and flags in descriptor (a view).
    bool Step(RValue* out, RValue* descriptor);

    QDObjectBase* object;
    uint32_t attributeMask;
    bool walkPrototypes = false;
    bool internalNames = false;
    // For a prototype's iterator: the object the loop started from (null for the outermost one).
    QDObjectBase* startingObject = nullptr;

private:
    int state_ = 0;  // 0 named properties, 1 element indices, 2 own names done
    int32_t index_ = 0;
    std::unique_ptr<ForInIterator> prototypeIterator_;
};
