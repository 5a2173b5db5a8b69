#include "lib/ds_text.h"

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "core/crc_base64.h"
#include "core/stream.h"

namespace {

inline int64_t Remaining(const CStream* s) {
    const int64_t r = s->m_size - s->m_position;
    return r > 0 ? r : 0;
}
// A count of records fits when the bytes left could hold that many of the smallest record.
// Divides rather than multiplies: a declared count near 2^62 (a grid of 2147483647 x 2147483647) must
// not wrap round to a small byte count.
inline bool Fits(const CStream* s, int64_t count, int64_t minBytes) {
    return count >= 0 && count <= Remaining(s) / minBytes;
}
inline int64_t MinRecord(int mode) { return mode == 1 ? 16 : 4; }

void WriteValue(CStream* s, const RValue* v, int depth) {
    const uint32_t word = v->kind;
    s->WriteInteger(static_cast<int32_t>(word));
    switch (word) {
    case VALUE_REAL: case VALUE_BOOL: s->WriteReal(v->val); break;
    case VALUE_STRING: s->WriteString(RValue_GetText(v)); break;
    case VALUE_ARRAY: {
        const RefArray* a = v->pRefArray;
        // Arrays nested deeper than the readers follow (or holding themselves) are cut there.
        if (!a || depth >= kDsMaxArrayDepth) {
            s->WriteInteger(0);
            break;
        }
        s->WriteInteger(a->rowCount);
        for (int32_t r = 0; r < a->rowCount; ++r) {
            const ArrayRow& row = a->rows[r];
            s->WriteInteger(row.length);
            for (int32_t c = 0; c < row.length; ++c) WriteValue(s, &row.cells[c], depth + 1);
        }
        break;
    }
    case VALUE_PTR: s->WriteInteger64(static_cast<int64_t>(reinterpret_cast<intptr_t>(v->ptr))); break;
    case VALUE_UNDEFINED: break;
    case VALUE_INT32: s->WriteInteger(v->v32); break;
    case VALUE_INT64: s->WriteInteger64(v->v64); break;
    default:
        DebugConsole()->Output("Attempting to WriteValue for unsupported type %d\n", static_cast<int32_t>(word));
        break;
    }
}

bool ReadArray(RValue* v, CStream* s, int mode, int depth);

// A number of that kind word: a real (or boolean), a 32-bit or a 64-bit integer.
bool ReadNumber(RValue* v, CStream* s, uint32_t word) {
    v->kind = word;
    if (word == VALUE_INT32) v->v32 = s->ReadInteger();
    else if (word == VALUE_INT64) v->v64 = s->ReadInteger64();
    else v->val = s->ReadReal();
    return true;
}

void ReadText(RValue* v, CStream* s) {
    char* text = nullptr;
    s->ReadString(&text);
    RValue_InitString(v, text ? text : "");
    MemoryManager_Free(text);
}

bool ReadValue(RValue* v, CStream* s, int mode, int depth) {
    RValue_ReleaseToUndefined(v);
    const uint32_t word = static_cast<uint32_t>(s->ReadInteger());
    if (mode == 1) {
        // Oldest layout: kind word, number and text, all three always present; the value is the text.
        (void)s->ReadReal();
        ReadText(v, s);
        return true;
    }
    switch (word) {
    case VALUE_REAL: return ReadNumber(v, s, word);
    case VALUE_STRING:
        ReadText(v, s);
        return true;
    case VALUE_ARRAY: return ReadArray(v, s, mode, depth);
    default: break;
    }
    if (mode == 2) {
        // Any other word of the older records carries no payload. The nesting marks are dropped: a
        // text never names a structure to destroy.
        v->kind = word & ~(KIND_MARK_LIST | KIND_MARK_MAP);
        v->v64 = 0;
        return true;
    }
    switch (word) {
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64: return ReadNumber(v, s, word);
    case VALUE_PTR:
        // The address is read past but never taken: a pointer read from text is null.
        (void)s->ReadInteger64();
        v->kind = VALUE_PTR;
        v->ptr = nullptr;
        return true;
    case VALUE_UNDEFINED: return true;
    default:
        DebugConsole()->Output("Attempting to ReadValue for unsupported type %d\n", static_cast<int32_t>(word));
        return true;  // undefined
    }
}

bool ReadArray(RValue* v, CStream* s, int mode, int depth) {
    if (depth >= kDsMaxArrayDepth) return false;
    RefArray* a = RefArray_New(v);
    v->kind = VALUE_ARRAY;
    v->pRefArray = a;
    const int32_t rows = s->ReadInteger();
    if (!Fits(s, rows, 4)) return false;
    if (rows > 0) RefArray_EnsureRows(a, rows);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t length = s->ReadInteger();
        if (!Fits(s, length, MinRecord(mode))) return false;
        if (length <= 0) continue;
        RefArray_EnsureCell(a, r, length - 1);
        RValue* cells = a->rows[r].cells;  // sized once: reading never moves it
        for (int32_t c = 0; c < length; ++c)
            if (!ReadValue(&cells[c], s, mode, depth + 1)) return false;
    }
    return true;
}

char* Finish(CStream& s) {
    char* text = nullptr;
    s.WriteHexString(&text);
    return text;
}

// Parses the tag; -1 when the text is not of the structure. mode receives the read mode.
bool OpenText(CStream& s, const char* text, int32_t tag, int32_t oldTag, bool legacy, int* mode) {
    s.ReadHexString(text);
    const int32_t t = s.ReadInteger();
    if (t != tag && t != oldTag) return false;
    *mode = legacy ? 1 : (t == oldTag ? 2 : 0);
    return true;
}

// Reads n records into a fresh zero-filled block; null (all released) when a record does not fit.
RValue* ReadRecords(CStream& s, int32_t n, int mode, bool* ok) {
    *ok = true;
    if (n <= 0) return nullptr;
    RValue* items = static_cast<RValue*>(MemoryManager_Alloc(static_cast<size_t>(n) * sizeof(RValue), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < n; ++i)
        if (!ReadValue(&items[i], &s, mode, 0)) {
            ds_slots::ReleaseRange(items, 0, n);
            MemoryManager_Free(items);
            *ok = false;
            return nullptr;
        }
    return items;
}

// Records land in a block of their own first; the structure takes them over only when the whole
// text has read, so a text that does not fit leaves the structure as it was.
void FreeRecords(RValue* items, int32_t n) {
    if (!items) return;
    ds_slots::ReleaseRange(items, 0, n);
    MemoryManager_Free(items);
}

// Moves a block of records read by ReadRecords into a structure's own slot array.
void Adopt(RValue*& slots, int32_t& slotCount, int32_t& room, RValue* items, int32_t n) {
    ds_slots::ReleaseRange(slots, 0, slotCount);
    MemoryManager_Free(slots);
    slots = items;
    slotCount = room = n;
    for (int32_t i = 0; i < n; ++i) ds_slots::FixOwner(&slots[i], &items[i]);
}

// A stack's or a list's text: the tag, the count, then that many records.
char* WriteCounted(int32_t tag, const RValue* items, int32_t count) {
    CStream s;
    s.WriteInteger(tag);
    s.WriteInteger(count);
    for (int32_t i = 0; i < count; ++i) WriteValue(&s, &items[i], 0);
    return Finish(s);
}

// Reads a text written by WriteCounted into a stack or a list (which share their block's fields); false,
// and the structure as it was, when the text does not fit.
template <typename Sequence>
bool ReadCounted(Sequence* seq, const char* text, bool legacy, int32_t tag, int32_t oldTag) {
    CStream s;
    int mode;
    if (!OpenText(s, text, tag, oldTag, legacy, &mode)) return false;
    const int32_t n = s.ReadInteger();
    if (!Fits(&s, n, MinRecord(mode))) return false;
    bool ok;
    RValue* items = ReadRecords(s, n, mode, &ok);
    if (!ok) return false;
    seq->Clear();
    Adopt(seq->m_items, seq->m_slots, seq->m_room, items, n);
    seq->m_count = seq->m_capacity = n;
    return true;
}

}  // namespace

void DS_WriteValue(CStream* s, const RValue* v) { WriteValue(s, v, 0); }

bool DS_ReadValue(RValue* v, CStream* s, int mode) { return ReadValue(v, s, mode, 0); }

// ---------------------------------------------------------------------------------------------
// Writers

char* CDS_Stack::Write() const { return WriteCounted(DS_TAG_STACK, m_items, m_count); }

char* CDS_Queue::Write() const {
    CStream s;
    s.WriteInteger(DS_TAG_QUEUE);
    s.WriteInteger(m_end);
    s.WriteInteger(m_head);
    s.WriteInteger(m_capacity);
    const RValue zero;  // capacity slots that never got a value
    for (int32_t i = 0; i < m_capacity; ++i) DS_WriteValue(&s, i < m_slots ? &m_items[i] : &zero);
    return Finish(s);
}

char* CDS_List::Write() const { return WriteCounted(DS_TAG_LIST, m_items, m_count); }

char* CDS_Map::Write() const {
    CStream s;
    s.WriteInteger(DS_TAG_MAP);
    s.WriteInteger(m_count);
    ForEach([&s](const DsMapEntry& e) {
        DS_WriteValue(&s, &e.key);
        DS_WriteValue(&s, &e.value);
    });
    return Finish(s);
}

char* CDS_Priority::Write() const {
    CStream s;
    s.WriteInteger(DS_TAG_PRIORITY);
    s.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) DS_WriteValue(&s, &m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i) DS_WriteValue(&s, &m_values[i]);
    return Finish(s);
}

char* CDS_Grid::Write() const {
    CStream s;
    s.WriteInteger(DS_TAG_GRID);
    s.WriteInteger(m_width);
    s.WriteInteger(m_height);
    for (int32_t x = 0; x < m_width && m_cells; ++x)
        for (int32_t y = 0; y < m_height; ++y) DS_WriteValue(&s, &m_cells[x + static_cast<int64_t>(y) * m_width]);
    return Finish(s);
}

// ---------------------------------------------------------------------------------------------
// Readers

bool CDS_Stack::Read(const char* text, bool legacy) { return ReadCounted(this, text, legacy, DS_TAG_STACK, DS_TAG_STACK_OLD); }

bool CDS_Queue::Read(const char* text, bool legacy) {
    CStream s;
    int mode;
    if (!OpenText(s, text, DS_TAG_QUEUE, DS_TAG_QUEUE_OLD, legacy, &mode)) return false;
    const int32_t end = s.ReadInteger();
    const int32_t head = s.ReadInteger();
    const int32_t n = s.ReadInteger();
    // Head and end must lie inside the slots the text holds.
    if (!Fits(&s, n, MinRecord(mode)) || head < 0 || head > end || end > n) return false;
    bool ok;
    RValue* items = ReadRecords(s, n, mode, &ok);
    if (!ok) return false;
    Clear();
    Adopt(m_items, m_slots, m_room, items, n);
    m_end = end;
    m_head = head;
    m_capacity = n;
    return true;
}

bool CDS_List::Read(const char* text, bool legacy) { return ReadCounted(this, text, legacy, DS_TAG_LIST, DS_TAG_LIST_OLD); }

bool CDS_Priority::Read(const char* text, bool legacy) {
    CStream s;
    int mode;
    if (!OpenText(s, text, DS_TAG_PRIORITY, DS_TAG_PRIORITY_OLD, legacy, &mode)) return false;
    const int32_t n = s.ReadInteger();
    if (!Fits(&s, n, 2 * MinRecord(mode))) return false;
    bool ok;
    RValue* priorities = ReadRecords(s, n, mode, &ok);
    if (!ok) return false;
    RValue* values = ReadRecords(s, n, mode, &ok);
    if (!ok) {
        FreeRecords(priorities, n);
        return false;
    }
    Clear();
    Adopt(m_priorities, m_prioritySlots, m_priorityRoom, priorities, n);
    Adopt(m_values, m_valueSlots, m_valueRoom, values, n);
    m_count = m_valueCapacity = m_priorityCapacity = n;
    return true;
}

bool CDS_Grid::Read(const char* text, bool legacy) {
    CStream s;
    int mode;
    if (!OpenText(s, text, DS_TAG_GRID, DS_TAG_GRID_OLD, legacy, &mode)) return false;
    const int32_t w = s.ReadInteger();
    const int32_t h = s.ReadInteger();
    if (w < 0 || h < 0 || !Fits(&s, static_cast<int64_t>(w) * h, MinRecord(mode))) return false;
    const int64_t n = static_cast<int64_t>(w) * h;
    bool ok;
    // Records come column by column; the block is laid out row by row.
    RValue* items = ReadRecords(s, static_cast<int32_t>(n), mode, &ok);
    if (!ok) return false;
    SetSize(w, h);
    if (m_cells) {
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; ++y) {
                RValue* from = &items[static_cast<int64_t>(x) * h + y];
                RValue* to = Cell(x, y);
                std::memcpy(static_cast<void*>(to), from, sizeof(RValue));
                ds_slots::FixOwner(to, from);
            }
    }
    MemoryManager_Free(items);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Map reader

namespace {
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // other characters count as the digit 0
}
inline bool FieldEnd(char c) { return c == ':' || c == ',' || c == 0; }

// Hex pairs, most significant byte first; missing low bytes are zero, pairs past the eighth ignored.
double ParseNumber(const char* text, size_t& pos) {
    uint64_t bits = 0;
    int byte = 0;
    while (!FieldEnd(text[pos]) && !FieldEnd(text[pos + 1])) {
        if (byte < 8) bits |= static_cast<uint64_t>((Hex(text[pos]) << 4) | Hex(text[pos + 1])) << (56 - 8 * byte);
        ++byte;
        pos += 2;
    }
    if (!FieldEnd(text[pos])) ++pos;  // a lone last digit
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

char* ParseString(const char* text, size_t& pos) {
    size_t start = pos, n = 0;
    while (!FieldEnd(text[pos]) && !FieldEnd(text[pos + 1])) {
        pos += 2;
        ++n;
    }
    if (!FieldEnd(text[pos])) ++pos;
    char* out = static_cast<char*>(MemoryManager_Alloc(n + 1, __FILE__, __LINE__, true));
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>((Hex(text[start + 2 * i]) << 4) | Hex(text[start + 2 * i + 1]));
    return out;
}

void ReadField(const char* text, size_t& pos, bool isString, RValue* out) {
    if (isString) {
        char* t = ParseString(text, pos);
        RValue_InitString(out, t);
        MemoryManager_Free(t);
    } else {
        RValue_SetReal(out, ParseNumber(text, pos));
    }
}
}  // namespace

bool CDS_Map::Read(const char* text, bool /*legacy*/) {
    Clear();
    if (!text || !text[0] || !text[1]) return false;
    if (text[1] == ':') {
        size_t pos = 0;
        while (text[pos]) {
            const int t = text[pos] - '0';
            ++pos;
            if (text[pos]) ++pos;  // separator
            RValue key, value;
            ReadField(text, pos, (t & 1) != 0, &key);
            if (text[pos]) ++pos;  // separator
            ReadField(text, pos, (t & 2) != 0, &value);
            AppendEntry(key, value, HashKey(key));
            RValue_ReleaseToUndefined(&key);
            RValue_ReleaseToUndefined(&value);
            if (text[pos] == ',') ++pos;
            else if (text[pos]) ++pos;  // a stray character between entries
        }
        return true;
    }
    CStream s;
    s.ReadHexString(text);
    const int32_t tag = s.ReadInteger();
    if (tag != DS_TAG_MAP && tag != DS_TAG_MAP_OLD) return false;
    const int32_t n = s.ReadInteger();
    if (!Fits(&s, n, 8)) return false;
    RValue key, value;
    for (int32_t i = 0; i < n; ++i) {
        const bool ok = ReadValue(&key, &s, 0, 0) && ReadValue(&value, &s, 0, 0);
        if (!ok) {
            RValue_ReleaseToUndefined(&key);
            RValue_ReleaseToUndefined(&value);
            Clear();
            return false;
        }
        Add(key, value);
    }
    RValue_ReleaseToUndefined(&key);
    RValue_ReleaseToUndefined(&value);
    return true;
}
