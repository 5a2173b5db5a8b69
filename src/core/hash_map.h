// Open-addressing hash maps with Robin-Hood displacement: `HashMap` keyed by integers (slot numbers
// from 0 up) and `StringIntHashMap` keyed by texts. Load limit 0.6, capacity doubles on growth,
// entries come from the memory manager. RemoveAt takes one entry out by shifting the displaced entries
// after it one step back, so every remaining key is still found.
//
// An entry's hash is 0 when the entry is empty. Integer key k hashes to k + 1, so key -1 (and
// 2147483647) cannot be stored and are refused. Text keys hash with MurmurHash3 x86_32, seed 0; the
// map keeps the text pointer and compares the texts when the hashes match, so two texts with equal
// hashes stay two keys and an equal text at another address is the same key.
#pragma once
#include "core/memory_manager.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

inline uint32_t MurmurHash3_x86_32(const void* data, int len, uint32_t seed) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int nblocks = len / 4;
    const uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
    uint32_t h = seed;
    auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    for (int i = 0; i < nblocks; ++i) {
        uint32_t k;
        std::memcpy(&k, bytes + i * 4, 4);  // little-endian host
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64u;
    }
    const uint8_t* tail = bytes + nblocks * 4;
    uint32_t k = 0;
    switch (len & 3) {
        case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = rotl(k, 15);
            k *= c2;
            h ^= k;
    }
    h ^= static_cast<uint32_t>(len);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// The hash of every integer-keyed map.
inline uint32_t Hash_Int(int32_t key) { return static_cast<uint32_t>(key) + 1u; }
// The text's bytes without the terminator, seed 0.
inline uint32_t MurmurHash3_String(const char* text) {
    return MurmurHash3_x86_32(text, static_cast<int>(std::strlen(text)), 0);
}

template <typename K>
struct HashMapKeyTraits;

template <>
struct HashMapKeyTraits<int32_t> {
    static int32_t Hash(int32_t key) { return static_cast<int32_t>(Hash_Int(key) & 0x7FFFFFFFu); }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};

template <>
struct HashMapKeyTraits<const char*> {
    static int32_t Hash(const char* key) {
        // A text whose hash masks to 0 would look like an empty entry and be lost: it takes 1 instead.
        int32_t h = static_cast<int32_t>(MurmurHash3_String(key) & 0x7FFFFFFFu);
        return h ? h : 1;
    }
    static bool Equal(const char* a, const char* b) { return a == b || std::strcmp(a, b) == 0; }
};

template <typename K, typename V>
class HashMap {
    static_assert(std::is_trivially_copyable_v<V>, "values are moved as bytes");
    using Traits = HashMapKeyTraits<K>;

public:
    struct Entry {
        K key;
        V value;
        int32_t hash;  // 0 = empty
    };

    // `initialCapacity` is rounded up to a power of two, at least 8.
    explicit HashMap(int initialCapacity = 8) {
        int cap = 8;
        while (cap < initialCapacity && cap < (1 << 29)) cap <<= 1;
        Init(cap);
    }
    ~HashMap() { MemoryManager_Free(entries); }
    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    // Entry index or -1.
    int Find(K key) const {
        int32_t h = Traits::Hash(key);
        int idx = h & mask;
        for (int steps = 0;; ++steps) {
            const Entry& e = entries[idx];
            if (e.hash == 0) return -1;
            if (e.hash == h && Traits::Equal(e.key, key)) return idx;
            if (steps > ((capacity + idx - (e.hash & mask)) & mask)) return -1;
            idx = (idx + 1) & mask;
        }
    }
    V* FindValue(K key) {
        int i = Find(key);
        return i < 0 ? nullptr : &entries[i].value;
    }
    // False (nothing stored) only for a key whose hash is 0.
    bool Insert(K key, V value) {
        Entry item{key, value, Traits::Hash(key)};
        if (item.hash == 0) return false;
        if (count > growThreshold) Grow();
        ++count;
        Place(item);
        return true;
    }
    // From `cursor`, the next stored entry: its key in `outKey` and a pointer to its value; null past the end.
    V* Next(int& cursor, K* outKey) {
        while (cursor < capacity) {
            Entry& e = entries[cursor++];
            if (e.hash > 0) {
                if (outKey) *outKey = e.key;
                return &e.value;
            }
        }
        return nullptr;
    }
    // Removes the entry at `index` (from Find): each following entry that is not at its home index moves
    // one step back, until an empty entry or one at its home index.
    void RemoveAt(int index) {
        if (index < 0 || index >= capacity || entries[index].hash == 0) return;
        int i = index;
        for (;;) {
            const int j = (i + 1) & mask;
            const Entry& next = entries[j];
            if (next.hash == 0 || ((capacity + j - (next.hash & mask)) & mask) == 0) break;
            entries[i] = next;
            i = j;
        }
        entries[i] = Entry{};
        --count;
    }
    // Grows the table (if needed) so that `n` entries fit without further growth.
    void Reserve(int n) {
        if (n <= growThreshold || n > (1 << 28)) return;
        int cap = capacity;
        while (static_cast<int32_t>(static_cast<float>(cap) * 0.6f) < n) cap <<= 1;
        Entry* old = entries;
        const int oldCap = capacity, oldCount = count;
        Init(cap);
        for (int i = 0; i < oldCap; ++i)
            if (old[i].hash > 0) Place(old[i]);
        count = oldCount;
        MemoryManager_Free(old);
    }
    // Every entry gone; the capacity is kept.
    void Clear() {
        std::memset(static_cast<void*>(entries), 0, sizeof(Entry) * size_t(capacity));
        count = 0;
    }
    int Count() const { return count; }
    int Capacity() const { return capacity; }
    // Distance of the entry at `index` from its home index.
    int Distance(int index) const { return (capacity + index - (entries[index].hash & mask)) & mask; }

    int32_t capacity = 0;
    int32_t count = 0;
    int32_t mask = 0;
    int32_t growThreshold = 0;
    Entry* entries = nullptr;

private:
    void Init(int cap) {
        entries = static_cast<Entry*>(MemoryManager_Alloc(sizeof(Entry) * cap, __FILE__, __LINE__, true));
        capacity = cap;
        count = 0;
        mask = cap - 1;
        growThreshold = static_cast<int32_t>(static_cast<float>(cap) * 0.6f);
    }
    void Place(Entry item) {
        int idx = item.hash & mask;
        int dist = 0;
        for (;;) {
            Entry& e = entries[idx];
            if (e.hash == 0) {
                e = item;
                return;
            }
            int edist = (capacity + idx - (e.hash & mask)) & mask;
            if (edist < dist) {
                Entry displaced = e;
                e = item;
                item = displaced;
                dist = edist;
            } else if (edist == dist && e.hash == item.hash && Traits::Equal(e.key, item.key)) {
                e.value = item.value;
                --count;
                return;
            }
            idx = (idx + 1) & mask;
            ++dist;
        }
    }
    void Grow() {
        Entry* old = entries;
        int oldCap = capacity;
        int oldCount = count;
        Init(oldCap * 2);
        for (int i = 0; i < oldCap; ++i)
            if (old[i].hash > 0) Place(old[i]);
        count = oldCount;
        MemoryManager_Free(old);
    }
};

using StringIntHashMap = HashMap<const char*, int32_t>;
