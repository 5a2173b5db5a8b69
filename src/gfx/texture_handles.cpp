#include "gfx/texture_handles.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <unordered_map>

#include "core/fresh_state.h"
#include "gfx/texture_pages.h"

namespace {
struct Entry {
    STexturePageItem copy;
    bool live;
};
struct HandleTable {
    std::deque<Entry> entries;  // id - base -> entry; a deque keeps the copies where they are
    std::unordered_map<const STexturePageItem*, int64_t> ids;
};
// Made at the first handle (an empty deque holds storage already): a fresh program has none.
struct HandleState {
    std::unique_ptr<HandleTable> table;
} g_Handles;
HandleTable& Table() {
    if (!g_Handles.table) g_Handles.table = std::make_unique<HandleTable>();
    return *g_Handles.table;
}
}  // namespace

int64_t TextureHandle_FromItem(const STexturePageItem* item) {
    if (!item) return -1;
    HandleTable& t = Table();
    auto it = t.ids.find(item);
    if (it != t.ids.end()) {
        t.entries[size_t(it->second - kTextureHandleItemBase)].copy = *item;
        return it->second;
    }
    // Ids stay below 2^31 so that they survive the 32-bit conversions of the argument getters.
    if (int64_t(t.entries.size()) >= 0x7FFFFFFF - kTextureHandleItemBase) return -1;
    const int64_t id = kTextureHandleItemBase + int64_t(t.entries.size());
    t.entries.push_back(Entry{*item, true});
    t.ids.emplace(item, id);
    return id;
}

STexturePageItem* TextureHandle_Item(int64_t handle) {
    HandleTable& t = Table();
    const int64_t slot = handle - kTextureHandleItemBase;
    if (slot < 0 || slot >= int64_t(t.entries.size())) return nullptr;
    Entry& e = t.entries[size_t(slot)];
    return e.live ? &e.copy : nullptr;
}

void TextureHandle_ForgetItem(const STexturePageItem* item) {
    HandleTable& t = Table();
    auto it = t.ids.find(item);
    if (it == t.ids.end()) return;
    t.entries[size_t(it->second - kTextureHandleItemBase)].live = false;
    t.ids.erase(it);
}

void TextureHandle_Reset() {
    State_MakeFresh(&g_Handles);
}

int32_t TextureHandle_Count() { return g_Handles.table ? int32_t(g_Handles.table->ids.size()) : 0; }
