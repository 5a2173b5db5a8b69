// Pools of layers and layer elements: items are taken from and given back to one pool per kind and are
// never returned to the memory manager during play. An empty pool makes `growth` new items at once and
// then doubles `growth`, so a pool prefilled with 32 makes 32 more for its 33rd item and 64 after that.
// Every item gets its defaults when it is made and again whenever it comes back.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

template <typename T>
class ElementPool {
public:
    // `reset` gives an item its defaults.
    ElementPool(int32_t prefill, void (*reset)(T&)) : reset_(reset), growth_(prefill) { Grow(); }
    ElementPool(const ElementPool&) = delete;
    ElementPool& operator=(const ElementPool&) = delete;

    T* Take() {
        if (free_.empty()) Grow();
        T* item = free_.back();
        free_.pop_back();
        return item;
    }
    void Give(T* item) {
        if (!item) return;
        reset_(*item);
        free_.push_back(item);
    }
    int32_t Available() const { return int32_t(free_.size()); }
    int32_t Growth() const { return growth_; }
    int32_t Made() const { return made_; }

private:
    void Grow() {
        const int32_t n = growth_ > 0 ? growth_ : 1;
        auto block = std::make_unique<T[]>(size_t(n));
        for (int32_t i = n; i-- > 0;) {
            reset_(block[size_t(i)]);
            free_.push_back(&block[size_t(i)]);
        }
        blocks_.push_back(std::move(block));
        made_ += n;
        if (made_ > n) growth_ = n * 2;  // the prefill sets the first growth; later batches double it
    }
    void (*reset_)(T&);
    int32_t growth_;
    int32_t made_ = 0;
    std::vector<T*> free_;
    std::vector<std::unique_ptr<T[]>> blocks_;
};
