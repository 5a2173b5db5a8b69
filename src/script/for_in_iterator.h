// The names a for-in loop visits: the indices of an Array's or Arguments' element store or of a String
// object's text, then the own named properties whose attributes have the mask's bits (internal names in
// double square brackets skipped), then, when asked, the prototypes' names that nothing before shadowed.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/value.h"

class ForInIterator {
public:
    ForInIterator(QDObjectBase* object, uint32_t attributeMask = 1);
    // Out becomes the next name (a string), false when there is none.
    bool Next(RValue* out);

    QDObjectBase* object;
    uint32_t attributeMask;
    bool walkPrototypes = false;
    bool internalNames = false;

private:
    void Gather();
    bool gathered_ = false;
    size_t position_ = 0;
    std::vector<std::string> names_;
};
