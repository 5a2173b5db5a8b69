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
    // The nodes form one list in walk order (each bucket's nodes are a run of it, in insertion order), so
    // that a walk steps from a node to the next. A map of a few entries keeps no bucket array and finds
    // keys along the list; a larger one keeps the buckets' ends and an index from hash to the first node
    // of that hash, the others of the same hash following it through sameHash in walk order. The index
    // keeps a word per slot telling its hash apart from the node it leads to, so that a probe for an
    // absent hash reads four bytes a slot and no node.
    struct Node {
        Node* prev;
        Node* next;
        Node* sameHash;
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
    // Makes room for n more entries in one block when the map has none yet (a decoder knows its count).
    void Reserve(int32_t n);
    // Fills a map with entries whose keys all differ from each other (the member names of one parsed
    // object), taking each key and value over and leaving them undefined: BeginDistinct with at most how
    // many follow, TakeDistinct for each in order, EndDistinct, which puts an empty map's entries into walk
    // order and indexes them at once. A map that holds entries already takes each as Add does.
    void BeginDistinct(int32_t n);
    void TakeDistinct(RValue* key, RValue* value);
    void EndDistinct();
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
        for (Node* n = m_head; n; n = n->next) f(n->entry);
    }

private:
    struct NodeChunk {
        NodeChunk* next;
        size_t nodes;  // also keeps the nodes after the header 16-byte aligned
    };
    uint32_t BucketOf(const Node* n) const { return n->hash & static_cast<uint32_t>(m_mask); }
    void AddChunk(int32_t n);
    void Append(const RValue& key, const RValue& value, uint32_t hash);
    Node* NewNode();
    Node* NewNodeIn(uint32_t bucket);
    void GrowUnused();
    void ReleaseChunks();
    void Link(Node* n);
    void Unlink(Node* n);
    void FreeNode(Node* n);
    void RemoveAllNodes();
    bool ReleaseInPlace();
    void DropBuckets();
    void BuildBuckets();
    uint32_t SlotOf(uint32_t hash) const;
    void IndexInsert(Node* n);
    void IndexRemove(Node* n);
    void IndexResize(uint32_t size);
    void IndexGrow();
    Node* FindNode(const RValue& key, uint32_t hash) const;
    Node* FirstEqual(const RValue& key) const;

    Bucket* m_buckets = nullptr;   // null while the map is small
    // With the buckets, open addressing over two arrays in one block: the slots' tags (0: free) and the
    // first node of each slot's hash.
    uint32_t* m_tags = nullptr;
    Node** m_firsts = nullptr;
    uint32_t m_indexMask = 0;
    uint32_t m_indexUsed = 0;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int32_t m_mask = -1;
    int32_t m_count = 0;
    mutable Node* m_cursor = nullptr;  // the node the last FindFirst / FindNext gave
    bool m_unchecked = false;          // entries came in without the test for an equal key
    bool m_gathering = false;          // between BeginDistinct and EndDistinct: the list is in arrival order
    Node* m_freeNodes = nullptr;   // nodes given back, linked through next
    Node* m_unused = nullptr;      // the newest block's nodes not handed out yet
    Node* m_unusedEnd = nullptr;
    NodeChunk* m_chunks = nullptr;
    // A large map of few buckets hands out each bucket's new nodes from a run of neighbouring nodes of
    // its own, so that a walk, which goes bucket by bucket, reads memory in order within a run.
    struct Run {
        Node* next;
        Node* end;
    };
    Run* m_runs = nullptr;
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
