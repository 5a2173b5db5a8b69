// QDObjectTable: every registered script object at its index. The index is the object's bit in the
// collector's mark bitmap; the lowest freed index is reused first; capacity starts at 128 and grows by 3/2.
#pragma once
#include <cstdint>

class QDObjectBase;

struct QDObjectTable {
    QDObjectBase** items;
    int32_t capacity;
    int32_t count;
    int32_t searchStart;

    static int32_t Add(QDObjectBase* obj);
    static void Remove(int32_t index);
    // Moves the entry at `from` to the free index `to` (the object's tableIndex follows): compaction.
    static void Move(int32_t from, int32_t to);
    // Where the next Add starts looking for a free index.
    static void SetSearchStart(int32_t index);
    // Back to the start state (all entries null, capacity 128).
    static void Reset();
    // The entries' array freed, nothing left (the process's exit pass).
    static void Release();
};

const QDObjectTable& Object_Table();
