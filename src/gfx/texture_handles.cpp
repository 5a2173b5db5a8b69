#include "gfx/texture_handles.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace {
struct HandleTable {
    std::vector<STexturePageItem*> items;  // id - base -> item, null once forgotten
    std::unordered_map<const STexturePageItem*, int64_t> ids;
};
HandleTable& Table() {
    static HandleTable t;
    return t;
}
}  // namespace

int64_t TextureHandle_FromItem(const STexturePageItem* item) {
    if (!item) return -1;
    HandleTable& t = Table();
    auto it = t.ids.find(item);
    if (it != t.ids.end()) return it->second;
    // Ids stay below 2^31 so that they survive the 32-bit conversions of the argument getters.
    if (int64_t(t.items.size()) >= 0x7FFFFFFF - kTextureHandleItemBase) return -1;
    const int64_t id = kTextureHandleItemBase + int64_t(t.items.size());
    t.items.push_back(const_cast<STexturePageItem*>(item));
    t.ids.emplace(item, id);
    return id;
}

bool TextureHandle_IsItemHandle(int64_t handle) { return TextureHandle_Item(handle) != nullptr; }

STexturePageItem* TextureHandle_Item(int64_t handle) {
    const HandleTable& t = Table();
    const int64_t slot = handle - kTextureHandleItemBase;
    if (slot < 0 || slot >= int64_t(t.items.size())) return nullptr;
    return t.items[size_t(slot)];
}

void TextureHandle_ForgetItem(const STexturePageItem* item) {
    HandleTable& t = Table();
    auto it = t.ids.find(item);
    if (it == t.ids.end()) return;
    t.items[size_t(it->second - kTextureHandleItemBase)] = nullptr;
    t.ids.erase(it);
}

void TextureHandle_Reset() {
    HandleTable& t = Table();
    t.items.clear();
    t.ids.clear();
}

int32_t TextureHandle_Count() { return int32_t(Table().ids.size()); }
