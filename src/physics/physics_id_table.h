// The process-wide tables of fixture definitions and joints: entries keyed by an id that counts from 1 and is
// never given again until the reset.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

template <typename T>
struct PhysicsIdTable {
    std::map<int32_t, std::unique_ptr<T>> table;
    int32_t lastId = 0;

    // Gives the entry the next id and keeps it.
    T* Add(std::unique_ptr<T> entry) {
        entry->id = ++lastId;
        T* raw = entry.get();
        table[raw->id] = std::move(entry);
        return raw;
    }
    T* Find(int32_t id) const {
        auto it = table.find(id);
        return it == table.end() ? nullptr : it->second.get();
    }
};
