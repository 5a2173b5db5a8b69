// Script-visible maps from key values to values, over a chained hash of fixed bucket count (no
// rehashing). The map has no order of its own: every walk goes over buckets 0..mask, each bucket in
// insertion order, and iteration, writing and copying all follow that walk.
#pragma once
#include <cstdint>
#include "lib/ds_slots.h"

struct DsMapEntry {
    RValue key;
    RValue value;
};

class CDS_Map : public DsAlloc {
public:
    struct Node {
        Node* prev;
        Node* next;
        uint32_t hash;
        DsMapEntry entry;  // kept in the node's own block
    };
    struct Bucket {
        Node* first;
        Node* last;
    };

    CDS_Map();                           // 256 buckets
    explicit CDS_Map(int32_t buckets);   // the caller gives a positive count
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    static uint32_t HashKey(const RValue& key);

    DsMapEntry* Find(const RValue& key) const;
    DsMapEntry* FindHashed(const RValue& key, uint32_t hash) const;
    bool Exists(const RValue& key) const { return Find(key) != nullptr; }
    bool Add(const RValue& key, const RValue& value);
    bool AddStringKey(const char* key, double number, const char* text);
    bool Replace(const RValue& key, const RValue& value);
    void Set(const RValue& key, const RValue& value, RValue* out);
    bool Delete(const RValue& key);
    const RValue* FindFirst() const;
    const RValue* FindLast() const;
    const RValue* FindNext(const RValue& key) const;
    const RValue* FindPrevious(const RValue& key) const;
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void Copy(const CDS_Map* source);
    // Releases every entry and destroys the structures that marked values name (under DsMutex).
    void Clear();
    void VisitValues(DsValueVisitor fn, void* ctx);

    char* Write() const;
    bool Read(const char* text, bool legacy);

    // Appends an entry without looking for an equal key (copying, the old text form).
    void AppendEntry(const RValue& key, const RValue& value, uint32_t hash);
    int32_t BucketCount() const { return m_mask + 1; }
    template <typename F>
    void ForEach(F f) const {
        for (int32_t b = 0; b <= m_mask; ++b)
            for (Node* n = m_buckets[b].first; n; n = n->next) f(n->entry);
    }

private:
    struct NodeChunk {
        NodeChunk* next;
        void* pad;  // keeps the nodes after the header 16-byte aligned
    };
    Node* NewNode();
    void ReleaseChunks();
    void Unlink(Node* n);
    void FreeNode(Node* n);
    void RemoveAllNodes();

    Bucket* m_buckets = nullptr;
    int32_t m_mask = -1;
    int32_t m_count = 0;
    Node* m_freeNodes = nullptr;   // unused nodes of the blocks below, linked through next
    NodeChunk* m_chunks = nullptr;
    int32_t m_nextChunkNodes = 0;  // node count of the next block
};

// Runner-side services for other subsystems (they report nothing themselves).
struct DsMapPair {
    const char* key;
    double number;
    const char* text;  // null: the value is the number
};
int32_t DsMap_CreateFromPairs(int n, const DsMapPair* pairs);
bool DsMap_AddRealDirect(int32_t mapIndex, const char* key, double number);
CDS_Map* DsMap_Lookup(int32_t mapIndex);
void DsMap_Destroy(int32_t mapIndex);
