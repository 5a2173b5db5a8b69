/*
 * Writes a value as its kind word followed by a payload chosen by kind, and reads the same layout
 * back. An array's payload is its row count, then for each row a length and its cells; a cell is a
 * whole value again, so both directions recurse. The two switches must stay in step: a field added
 * or moved on one side shifts what follows it in the stream.
 */
#include "core/value_serialise.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"

void RValue_Serialise(const RValue* v, RValueWriter* out) {
    out->WriteS32(static_cast<int32_t>(v->kind));
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: out->WriteF64(v->val); break;
    case VALUE_STRING: out->WriteString(RValue_GetText(v)); break;
    case VALUE_ARRAY: {
        const RefArray* a = v->pRefArray;
        // A null array is saved as zero rows and comes back as an empty array.
        if (!a) { out->WriteS32(0); break; }
        out->WriteS32(a->rowCount);
        for (int32_t r = 0; r < a->rowCount; ++r) {
            out->WriteS32(a->rows[r].length);
            for (int32_t c = 0; c < a->rows[r].length; ++c) RValue_Serialise(&a->rows[r].cells[c], out);
        }
        break;
    }
    case VALUE_PTR: out->WriteU64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v->ptr))); break;
    case VALUE_INT32: out->WriteS32(v->v32); break;
    case VALUE_INT64: out->WriteU64(static_cast<uint64_t>(v->v64)); break;
    // Other kinds, objects among them, leave just their kind word, and Read takes no payload for
    // them.
    default: break;
    }
}

namespace {
// Saved data is outside data: counts are checked before anything is allocated for them.
constexpr int32_t kMaxRows = 1 << 20;
constexpr int32_t kMaxRowLength = 1 << 24;
constexpr int kMaxDepth = 256;

bool Read(RValue* v, RValueReader* in, int depth) {
    v->v64 = 0;
    v->kind = static_cast<uint32_t>(in->ReadS32());
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: v->val = in->ReadF64(); return true;
    case VALUE_STRING: {
        const uint32_t kindWord = v->kind;  // marks kept
        char* text = in->ReadString();
        RValue_InitString(v, text);
        v->kind = kindWord;
        if (text) QD_FREE(text);
        return true;
    }
    case VALUE_ARRAY: {
        // Attached before the counts are checked, so a refusal still leaves v holding an array.
        v->pRefArray = RefArray_New(v);
        const int32_t rows = in->ReadS32();
        // At the depth limit an empty array still succeeds, as it needs no further recursion.
        if (rows < 0 || rows > kMaxRows || depth >= kMaxDepth) return rows == 0;
        if (uint64_t(rows) * 4 > in->Remaining()) return false;  // each row needs its length
        RefArray_EnsureRows(v->pRefArray, rows);
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t len = in->ReadS32();
            // A cell takes at least its 4-byte kind word: a length of 100 needs 400 bytes left.
            if (len < 0 || len > kMaxRowLength || uint64_t(len) * 4 > in->Remaining()) return false;
            if (len == 0) continue;
            RefArray_EnsureCell(v->pRefArray, r, len - 1);
            for (int32_t c = 0; c < len; ++c)
                if (!Read(&v->pRefArray->rows[r].cells[c], in, depth + 1)) return false;
        }
        return true;
    }
    case VALUE_PTR: v->ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(in->ReadU64())); return true;
    case VALUE_INT32: v->v32 = in->ReadS32(); return true;
    case VALUE_INT64: v->v64 = static_cast<int64_t>(in->ReadU64()); return true;
    default: return true;
    }
}
}  // namespace

bool RValue_Deserialise(RValue* v, RValueReader* in) { return Read(v, in, 0); }
