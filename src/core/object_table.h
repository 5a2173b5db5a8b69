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
    // Back to the start state (all entries null, capacity 128).
    static void Reset();
    // The entries' array freed, nothing left (the process's exit pass).
    static void Release();
};

extern QDObjectTable g_ObjectTable;
inline const QDObjectTable& Object_Table() { return g_ObjectTable; }
