// A table of assets addressed by index, as sprites, backgrounds, rooms and time lines are kept: each slot
// owns its asset or is empty, and names it. An index stays valid for the run: deleting empties the slot,
// new assets are appended. A name is the table's own copy (stable while its slot keeps it), or, where the
// asset keeps its name itself (NameField), that member. Lookups answer for slots holding an asset only:
// a bad or empty index has no asset and the name "<undefined>". Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/memory_manager.h"

template <typename T, char* T::*NameField = nullptr>
class AssetTable {
public:
    AssetTable() = default;
    AssetTable(const AssetTable&) = delete;
    AssetTable& operator=(const AssetTable&) = delete;
    AssetTable(AssetTable&& o) noexcept : items_(std::move(o.items_)), names_(std::move(o.names_)) {}
    AssetTable& operator=(AssetTable&& o) noexcept {
        if (this != &o) {
            Clear();
            items_ = std::move(o.items_);
            names_ = std::move(o.names_);
        }
        return *this;
    }
    // A table still holding assets at process exit leaves them: their destructors could reach subsystems
    // already gone. Runs empty their tables with Clear.
    ~AssetTable() = default;

    bool InRange(int32_t i) const { return i >= 0 && size_t(i) < items_.size(); }
    int32_t Count() const { return int32_t(items_.size()); }
    T* Get(int32_t i) const { return InRange(i) ? items_[size_t(i)] : nullptr; }
    bool Exists(int32_t i) const { return Get(i) != nullptr; }

    // The slot's name, or null when it has none (a bad index has none).
    const char* NameAt(int32_t i) const {
        if (!InRange(i)) return nullptr;
        if constexpr (NameField != nullptr) return items_[size_t(i)] ? items_[size_t(i)]->*NameField : nullptr;
        else return names_[size_t(i)];
    }
    const char* Name(int32_t i) const {
        const char* n = Exists(i) ? NameAt(i) : nullptr;
        return n ? n : "<undefined>";
    }
    // The first slot from 0 holding an asset of exactly that name, else -1.
    int32_t Find(const char* name) const {
        if (!name) return -1;
        for (int32_t i = 0; i < Count(); ++i) {
            const char* n = Exists(i) ? NameAt(i) : nullptr;
            if (n && std::strcmp(n, name) == 0) return i;
        }
        return -1;
    }

    // Empties the table, then makes n empty slots.
    void Reset(size_t n) {
        Clear();
        items_.assign(n, nullptr);
        if constexpr (NameField == nullptr) names_.assign(n, nullptr);
    }
    // Puts an asset (with its name, unless the asset keeps its own) into a slot, freeing what was there.
    void Put(int32_t i, std::unique_ptr<T> item, const char* name = nullptr) {
        delete items_[size_t(i)];
        items_[size_t(i)] = item.release();
        if constexpr (NameField == nullptr) SetName(i, name);
    }
    // Appends a slot holding the asset, named by the prefix and its index ("__newsprite3") unless the
    // asset keeps its own name. Answers the new index.
    int32_t Append(std::unique_ptr<T> item, const char* prefix = nullptr) {
        const int32_t index = Count();
        items_.push_back(item.release());
        if constexpr (NameField == nullptr) {
            names_.push_back(nullptr);
            SetNewName(index, prefix);
        }
        return index;
    }
    // Undoes the last Append.
    void DropLast() {
        if constexpr (NameField == nullptr) {
            QD_FREE(names_.back());
            names_.pop_back();
        }
        delete items_.back();
        items_.pop_back();
    }
    // Frees a slot's asset and name; the slot stays, empty.
    void Remove(int32_t i) {
        delete items_[size_t(i)];
        items_[size_t(i)] = nullptr;
        if constexpr (NameField == nullptr) SetName(i, nullptr);
    }
    // Takes a slot out: the slots after it move down one index.
    void Erase(int32_t i) {
        delete items_[size_t(i)];
        items_.erase(items_.begin() + i);
        if constexpr (NameField == nullptr) {
            QD_FREE(names_[size_t(i)]);
            names_.erase(names_.begin() + i);
        }
    }
    // The slot's asset, made empty (and named from the prefix when it has no name) where the slot is empty.
    T* MakeIfEmpty(int32_t i, const char* prefix) {
        if (!items_[size_t(i)]) items_[size_t(i)] = new T();
        if constexpr (NameField == nullptr) {
            if (!names_[size_t(i)]) SetNewName(i, prefix);
        }
        return items_[size_t(i)];
    }
    // Frees every name the table holds; the assets stay, unnamed.
    void ForgetNames() {
        if constexpr (NameField == nullptr)
            for (char*& n : names_) {
                QD_FREE(n);
                n = nullptr;
            }
    }
    // Frees every asset and name and leaves no slot.
    void Clear() {
        for (T* item : items_) delete item;
        items_.clear();
        for (char* n : names_) QD_FREE(n);
        names_.clear();
    }

    // Every slot's asset in index order, null for an empty slot.
    template <typename F>
    void ForEach(F&& f) const {
        for (T* item : items_) f(item);
    }

private:
    struct NewNameText {
        char text[64];
    };
    static NewNameText NewName(int32_t index, const char* prefix) {
        NewNameText n;
        snprintf(n.text, sizeof n.text, "%s%d", prefix, index);
        return n;
    }
    static char* CopyText(const char* s) {
        const size_t n = std::strlen(s);
        char* c = static_cast<char*>(QD_ALLOC(n + 1, false));
        std::memcpy(c, s, n + 1);
        return c;
    }
    void SetName(int32_t i, const char* name) {
        QD_FREE(names_[size_t(i)]);
        names_[size_t(i)] = name ? CopyText(name) : nullptr;
    }
    void SetNewName(int32_t i, const char* prefix) { SetName(i, NewName(i, prefix).text); }

    std::vector<T*> items_;  // owned; null for an empty slot
    std::vector<char*> names_;  // owned copies, parallel to the slots (empty when the assets keep the names)
};
