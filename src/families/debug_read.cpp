/*
 * Turns the runner's live state into reply bytes for a debugger and carries out the few changes it
 * may ask for. Debug_ReadCommand picks a handler by command number; the handler takes its request
 * from a DebugReader and appends to a DebugPacket, with script values going through
 * Debug_WriteRValue. g_read links one packet to the next: writing an array or object records its
 * reference, and later requests for its contents are answered only from that record until
 * Debug_ForgetReferences empties it. WriteFunctions sends the global names and marks them, so that
 * Debug_WriteGlobals need not repeat them. Debug_WriteGameStructure and Debug_WriteQDDebug write
 * whole packets with their frame, while read commands write a body inside the caller's frame.
 */
#include "families/debug_read.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "core/code.h"
#include "core/console.h"
#include "core/fresh_state.h"
#include "core/debug_collect.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/profiler.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/value_convert.h"
#include "core/variable_registry.h"
#include "core/run_state.h"
#include "core/vm_buffer.h"
#include "core/vm_exec.h"
#include "core/debugger_hooks.h"
#include "io/buffer.h"
#include "io/net_protocol.h"
#include "io/profiler_dump.h"
#include "lib/ds_debugger.h"
#include "lib/ds_grid.h"
#include "lib/ds_list.h"
#include "lib/ds_map.h"
#include "lib/ds_tables.h"
#include "families/debug_link.h"
#include "gfx/batcher.h"
#include "gfx/bitmap32.h"
#include "gfx/surfaces.h"
#include "gfx/texture_pages.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/timeline.h"

namespace {
// Entries in one page of a list, map, stack, queue or priority reply, and also the largest
// structure that a negative start gets in full.
constexpr int32_t kPageItems = 50;
// Rows of an array in one reply. The limit is on rows only: each row sent goes out with all of its
// cells.
constexpr int32_t kArrayRows = 10;
constexpr int32_t kBufferPage = 1024;
// Stands where a size, width or address would be, so that a thing that does not exist can be told
// from an empty one, which sends 0.
constexpr uint32_t kMissing = 0xFFFFFFFFu;
// This runner's OS type (os_type): Linux.
constexpr uint32_t kOSType = 6;
constexpr uint32_t kReportVersion = 9;

// What has to outlive a single packet. Everything else in a reply is read afresh from the runner.
struct ReadState {
    // Arrays and objects whose references the debugger was given, by reference.
    std::unordered_map<uint64_t, RValue> references;
    // One byte per global slot: its name was sent.
    std::vector<uint8_t> globalMarks;
    // False until WriteFunctions has sent the name table. Until then every global goes out with
    // its name and nothing is marked.
    bool marksMade = false;
};
ReadState g_read;

// Addresses are u64 on the wire whatever the pointer width of the build.
uint64_t Address(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }

// A counted block: the placeholder's position, patched with the count when the items are done.
struct Counted {
    DebugPacket& out;
    int64_t at;
    uint32_t count = 0;
    // The position is taken before the placeholder is written, so it names the placeholder itself.
    // It is an offset and not a pointer, so it stays good when the buffer grows. Without a call to
    // Done the block claims 0 items, whatever was written after it.
    explicit Counted(DebugPacket& o) : out(o), at(o.Mark()) { o.U32(0); }
    void Done() { out.PatchU32(at, count); }
};

// Every set slot of an object in its storage order: f(slot, value).
template <typename F>
void ForEachSlot(const QDObjectBase* obj, F f) {
    // A null object has no slots; a frame without locals comes through here and yields a count of
    // 0.
    if (!obj) return;
    if (obj->slotMap) {
        int32_t cursor = 0, key = 0;
        RValue* v = nullptr;
        while (obj->slotMap->Next(&cursor, &key, &v))
            if (v) f(key, *v);
        return;
    }
    if (!obj->slots) return;
    // Flat storage is walked over its whole capacity, so f is also handed slots of kind
    // VALUE_UNSET. A caller that must leave those out tests the kind itself, as WriteSlots does
    // for setOnly and Debug_WriteGlobals does on its own.
    for (uint32_t i = 0; i < obj->capacity; ++i) f(int32_t(i), obj->slots[i]);
}

// The count word is written even when the slots are not wanted, so the layout stays the same and
// the reader finds 0. `base` is added to each slot to form the id the debugger knows: 0 for plain
// objects and locals, VARIABLE_SLOT_BASE for instance variables.
void WriteSlots(DebugPacket& out, const QDObjectBase* obj, bool wanted, int32_t base, bool setOnly) {
    Counted c(out);
    if (wanted)
        ForEachSlot(obj, [&](int32_t slot, const RValue& v) {
            if (setOnly && v.Kind() == VALUE_UNSET) return;
            out.S32(base + slot);
            Debug_WriteRValue(out, v);
            ++c.count;
        });
    c.Done();
}

// Reads a built-in variable by name through its getter. An unknown name, a missing getter and a
// getter that fails all give 0, so the caller can write a field in every case.
float VariableOf(CInstance* inst, const char* name) {
    const int32_t id = BuiltinVariable_Find(name);
    if (id < 0) return 0.0f;
    const BuiltinVariableRecord& r = BuiltinVariable_Records()[id];
    RValue v;
    if (!r.getter || !r.getter(inst, int32_t(0x80000000u), &v)) return 0.0f;
    return float(RValue_ToReal(&v));
}

// The start of a paged block written, and the number of items that follow.
int32_t Page(DebugPacket& out, int32_t total, int32_t* start) {
    // The full size goes out before the page's count, so that a debugger that got only a part, or
    // nothing, knows how much there is to ask for. `start` may be changed by Debug_PageCount, and
    // callers must index with the changed value.
    out.U32(uint32_t(total));
    const int32_t n = Debug_PageCount(total, start);
    out.U32(uint32_t(n));
    return n;
}

void WriteList(DebugPacket& out, int32_t index, int32_t start) {
    CDS_List* l = DS_ListTable().Get(index);
    if (!l) return out.U32(kMissing);
    const int32_t n = Page(out, l->Size(), &start);
    for (int32_t i = 0; i < n; ++i) Debug_WriteRValue(out, *l->GetItem(start + i));
}

void WriteMap(DebugPacket& out, int32_t index, int32_t start) {
    // Declared ahead of the lookup so that it lasts through Size() and the walk: the count is
    // already in the reply when the first entry is visited, and the two must agree.
    DsMutexHold hold;
    CDS_Map* m = DS_MapTable().Get(index);
    if (!m) return out.U32(kMissing);
    const int32_t n = Page(out, m->Size(), &start);
    int32_t i = 0, written = 0;
    m->ForEach([&](DsMapEntry& e) {
        // The map is walked from its beginning for every page, and i counts each entry passed.
        // With start 50 and n 20, entries 0 to 49 are skipped, 50 to 69 are written and the rest
        // are passed over.
        if (i++ < start || written >= n) return;
        Debug_WriteRValue(out, e.key);
        // The answers of login dialogs hold passwords: their values never leave the runner.
        const char* key = e.key.Kind() == VALUE_STRING ? RValue_GetText(&e.key) : nullptr;
        if (key && std::strcmp(key, "password") == 0) {
            // The key still goes out, with undefined in the value's place, so the pair keeps its
            // shape and the count holds.
            Debug_WriteRValue(out, RValue::Undefined());
        } else {
            Debug_WriteRValue(out, e.value);
        }
        ++written;
    });
    // Entered only when the walk gave fewer pairs than the count promised; one line is logged for
    // each pair short.
    for (; written < n; ++written)
        DebugConsole()->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", m->Size(), start, n);
}

void WriteStack(DebugPacket& out, int32_t index, int32_t start) {
    CDS_Stack* s = DS_StackTable().Get(index);
    if (!s) return out.U32(kMissing);
    const int32_t n = Page(out, s->Size(), &start);
    // Item 0 of the reply is the top of the stack. With 5 items and start 1, the first one written
    // is m_items[3].
    for (int32_t i = 0; i < n; ++i) Debug_WriteRValue(out, s->m_items[s->m_count - 1 - (start + i)]);
}

void WriteQueue(DebugPacket& out, int32_t index, int32_t start) {
    CDS_Queue* q = DS_QueueTable().Get(index);
    if (!q) return out.U32(kMissing);
    const int32_t n = Page(out, q->Size(), &start);
    // Positions count from m_head, the front of the queue, and not from the beginning of the
    // array.
    for (int32_t i = 0; i < n; ++i) Debug_WriteRValue(out, q->m_items[q->m_head + start + i]);
}

void WritePriority(DebugPacket& out, int32_t index, int32_t start) {
    CDS_Priority* p = DS_PriorityTable().Get(index);
    if (!p) return out.U32(kMissing);
    const int32_t n = Page(out, p->Size(), &start);
    for (int32_t i = 0; i < n; ++i) {
        Debug_WriteRValue(out, p->m_values[start + i]);
        // The priority follows its value as a bare double with no kind word, unlike the value
        // itself. Pairs go out in storage order; nothing is sorted here.
        out.F64(RValue_ToReal(&p->m_priorities[start + i]));
    }
}

// Grids are paged by column and not by item: a start of 0 or more asks for that one column, a
// negative one for the whole grid if it is small enough. Width and height always precede the
// column count.
void WriteGrid(DebugPacket& out, int32_t index, int32_t start) {
    CDS_Grid* g = DS_GridTable().Get(index);
    if (!g) return out.U32(kMissing);
    const int32_t w = g->Width(), h = g->Height();
    out.U32(uint32_t(w));
    out.U32(uint32_t(h));
    int32_t columns = 1;
    if (start < 0) {
        // The product is taken in 64 bits so that a large grid cannot overflow it. A 20 by 20 grid
        // has 400 cells and is sent whole; 21 by 20 has 420 and sends no columns, only its size.
        columns = int64_t(w) * h <= 400 ? w : 0;
        start = 0;
    }
    // A start past the last column sends none.
    columns = std::max(0, std::min(columns, w - start));
    out.U32(uint32_t(columns));
    // Cells go column by column, h values in each, so the reader must fill the grid in that order.
    for (int32_t c = start; c < start + columns; ++c)
        for (int32_t r = 0; r < h; ++r) Debug_WriteRValue(out, *g->Cell(c, r));
}

// The reader knows each count by its place alone. Stacks come before maps here, while in the kind
// numbers of Debug_WriteDs maps are 1 and stacks 2.
void WriteDsCounts(DebugPacket& out) {
    out.U32(uint32_t(DS_ListTable().count));
    out.U32(uint32_t(DS_StackTable().count));
    out.U32(uint32_t(DS_MapTable().count));
    out.U32(uint32_t(DS_QueueTable().count));
    out.U32(uint32_t(DS_PriorityTable().count));
    out.U32(uint32_t(DS_GridTable().count));
}

// Sends only the id and object of each instance in the running room; the debugger asks for details
// by id with command 7. Not wanted and no running room both send a count of 0.
void WriteInstanceList(DebugPacket& out, bool wanted) {
    Counted c(out);
    CRoom* room = wanted ? Room_Running() : nullptr;
    if (room)
        for (CInstance* i = room->activeInstances.first; i; i = i->listNext) {
            out.U32(uint32_t(i->id));
            out.U32(uint32_t(i->object_index));
            ++c.count;
        }
    c.Done();
}

void WriteOutputText(DebugPacket& out) { out.String(Debug_TakeOutput().c_str()); }

// Memory in use is not measured by this runner: 0, and the u64 0 that follows it.
void WriteMemory(DebugPacket& out) {
    out.U32(0);
    out.U64(0);
}

// ---------------------------------------------------------------- read commands

void FrameStatus(DebugPacket& out, DebugReader& in, bool paused) {
    const uint32_t echo = in.U32();
    const int32_t flags = in.S32();
    out.U32(paused ? 1 : 0);
    out.U32(echo);
    // The real frame rate of each tick since the last status, then the frames of the last whole second.
    if (Runner_NewerMode()) {
        // Taking the samples empties the link's store, so each sample is reported once and the
        // next status starts from nothing.
        const std::vector<float> samples = Debug_TakeFrameSamples();
        out.U32(uint32_t(samples.size()));
        for (float f : samples) out.F32(f);
        out.S32(Run_Fps());
    } else {
        out.S32(Debug_TakeFrameRateAverage());
    }
    WriteMemory(out);
    if (Runner_NewerMode()) {
        std::vector<DebugTag> tags = Debug_TakeTags();
        out.U16(uint16_t(tags.size()));
        for (const DebugTag& t : tags) {
            out.U16(uint16_t(t.type));
            out.String(t.text.c_str());
        }
    }
    WriteOutputText(out);
    // The flags take effect only after the status is written, and only if the request held both
    // words. A short request changes neither the profiler nor the pacing.
    if (in.Failed()) return;
    Profiler_Enable((flags & 1) != 0);
    // A set bit turns pacing off, the reverse of the profiler bit above: flags 3 enable the
    // profiler and switch pacing off, flags 0 do the opposite.
    Debug_SetPacing((flags & 2) == 0);
    Profiler_WriteToBuffer(out.Buffer());
}

void Instances(DebugPacket& out, DebugReader& in) {
    // The count is read in a statement of its own, so that Remaining() below covers just the ids.
    // If 1000 are claimed and 12 bytes are left, 3 are served.
    const uint32_t n = in.U32();
    // Never more items than the request's bytes could name.
    const uint32_t count = std::min<uint32_t>(n, uint32_t(in.Remaining() / 4));
    // The reply states how many are really answered, not how many were claimed.
    out.U32(count);
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t id = in.S32();
        out.U32(uint32_t(id));
        CInstance* inst = Instance_Find(id);
        if (!inst) {
            // An id without an instance still gets its entry, marked 0, so the answers line up
            // with the ids asked for.
            out.U32(0);
            continue;
        }
        out.U32(1);
        Debug_WriteInstance(out, inst);
    }
}

void Objects(DebugPacket& out, DebugReader& in) {
    const uint32_t count = std::min<uint32_t>(in.U32(), uint32_t(in.Remaining() / 8));
    out.U32(count);
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t ref = in.U64();
        out.U64(ref);
        RValue v;
        // The number from the request is only a key into the recorded references and is never
        // turned into a pointer. One that was not handed out, was forgotten since, or names
        // something other than an object is answered with 0.
        if (!Debug_FindReference(ref, &v) || v.Kind() != VALUE_OBJECT || !v.pObj) {
            out.U32(0);
            continue;
        }
        out.U32(1);
        WriteSlots(out, v.pObj, true, 0, false);
    }
}

void Arrays(DebugPacket& out, DebugReader& in) {
    const uint32_t count = std::min<uint32_t>(in.U32(), uint32_t(in.Remaining() / 12));
    out.U32(count);
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t ref = in.U64();
        int32_t start = in.S32();
        out.U64(ref);
        RValue v;
        // An unknown reference, or one that is no array, leaves a null here. The entry is then
        // written in the usual shape with 0 rows.
        const RefArray* a = Debug_FindReference(ref, &v) && v.Kind() == VALUE_ARRAY ? v.pRefArray : nullptr;
        const int32_t rows = a && a->rows ? a->rowCount : 0;
        if (start < 0) start = 0;
        out.U32(uint32_t(rows));
        out.U32(uint32_t(start));
        // With 25 rows, a start of 20 gives the last 5; a start of 30 gives -5, raised to 0, so
        // the loop below never runs past the rows.
        const int32_t n = std::max(0, std::min(kArrayRows, rows - start));
        out.U32(uint32_t(n));
        for (int32_t r = start; r < start + n; ++r) {
            const ArrayRow& row = a->rows[r];
            out.U32(uint32_t(row.length));
            for (int32_t i = 0; i < row.length; ++i) Debug_WriteRValue(out, row.cells[i]);
        }
    }
}

void DataStructures(DebugPacket& out, DebugReader& in) {
    const uint32_t count = std::min<uint32_t>(in.U32(), uint32_t(in.Remaining() / 12));
    out.U32(count);
    for (uint32_t k = 0; k < count; ++k) {
        // Declarators in one statement are evaluated from left to right, so the three reads follow
        // the order on the wire. As arguments of a single call their order would be open.
        const int32_t kind = in.S32(), index = in.S32(), start = in.S32();
        out.U32(uint32_t(kind));
        out.U32(uint32_t(index));
        // A negative start is echoed as 0, since what is sent then begins at 0, but Debug_WriteDs
        // gets the raw value: there the sign asks for the whole structure.
        out.U32(uint32_t(std::max(start, 0)));
        Debug_WriteDs(out, kind, index, start);
    }
}

void Buffers(DebugPacket& out, DebugReader& in) {
    // A negative count becomes 0 before the cast; cast directly, it would turn into a huge
    // unsigned number.
    const uint32_t count = std::min<uint32_t>(uint32_t(std::max(in.S32(), 0)), uint32_t(in.Remaining() / 8));
    out.U32(count);
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t id = in.S32();
        const uint32_t page = in.U32();
        out.U32(uint32_t(id));
        IBuffer* b = Buffer_Get(id);
        if (!b) {
            out.U32(kMissing);
            continue;
        }
        const int64_t size = b->Size();
        out.U32(uint32_t(size));
        out.U32(uint32_t(b->Kind()));
        out.U32(uint32_t(b->Alignment()));
        out.U32(uint32_t(b->Position()));
        int64_t offset = int64_t(page) * kBufferPage;
        // A page past the end falls back to the last one. For 3000 bytes, page 9 starts at 9216,
        // so the offset becomes 2999 / 1024 * 1024 = 2048 and 952 bytes follow. Taking size - 1
        // keeps an exact multiple on a full page: 2048 bytes give offset 1024. The debugger learns
        // the offset really used from the reply.
        if (offset >= size) offset = size > 0 ? (size - 1) / kBufferPage * kBufferPage : 0;
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(kBufferPage, size - offset));
        out.U32(uint32_t(offset));
        out.U32(uint32_t(n));
        if (n > 0) out.Bytes(b->Data() + offset, size_t(n));
    }
}

void SetValue(DebugPacket& out, DebugReader& in) {
    // `row` is in the request for every kind but is used only for grids. The kind numbers are
    // those of Debug_WriteDs.
    const int32_t kind = in.S32(), index = in.S32(), position = in.S32(), row = in.S32();
    const uint32_t type = in.U32();
    RValue value;
    if (type == 1) {
        std::string text;
        in.String(&text);
        RValue_SetString(&value, text.c_str());
    } else {
        value = RValue(in.F64());
    }
    bool stored = false;
    // A request cut short leaves a value that is not wholly the debugger's, so nothing is stored
    // and the answer is 0. An unknown kind is answered the same way.
    if (!in.Failed()) {
        switch (kind) {
        case 0: stored = DsList_SetForDebugger(index, position, value); break;
        case 1: stored = DsMap_SetForDebugger(index, position, value); break;
        case 2: stored = DsStack_SetForDebugger(index, position, value); break;
        case 3: stored = DsQueue_SetForDebugger(index, position, value); break;
        case 4: stored = DsPriority_SetForDebugger(index, position, value); break;
        case 5: stored = DsGrid_SetForDebugger(index, position, row, value); break;
        default: break;
        }
    }
    out.U32(stored ? 1 : 0);
}

// No instance is sent as 0 here, not as kMissing.
uint32_t InstanceIdOf(const CInstance* i) { return i ? uint32_t(i->id) : 0; }

void WriteArguments(DebugPacket& out, const RValue* args, int32_t count) {
    // Without an array the count is dropped too, which keeps the loop below from reading through a
    // null pointer.
    if (!args) count = 0;
    out.U32(uint32_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) Debug_WriteRValue(out, args[i]);
}

// The code running where the game is held: its bytecode address and PC, self and other, its locals, self
// in detail (flags bit 5) and the frames around it (flags bit 6); u64 -1 alone between frames.
void WriteCurrentFrame(DebugPacket& out, int32_t flags) {
    const VMExecFrame* f = VM_CurrentFrame();
    if (!f || !f->code) {
        // The rest of the frame block is left out; in RuntimeState the globals follow directly
        // after this word.
        out.U64(~uint64_t(0));
        return;
    }
    out.U64(Address(f->code));
    out.U32(uint32_t(f->pc));
    out.U32(InstanceIdOf(f->self));
    out.U32(InstanceIdOf(f->other));
    // Locals are sent when bit 4 of the flags is set; otherwise only their count of 0 is.
    WriteSlots(out, f->locals, (flags & 16) != 0, 0, false);
    if ((flags & 32) && f->self) {
        out.U32(1);
        Debug_WriteInstance(out, f->self);
    } else {
        out.U32(0);
    }
    if (!(flags & 64)) {
        // Takes the place of the argument count, so that callers not asked for can be told from a
        // function without arguments, which sends 0.
        out.U32(0xFFFFFFFFu);
        return;
    }
    WriteArguments(out, Code_CurrentArgs(), Code_CurrentArgCount());
    Counted callers(out);
    // Runs from the nearest caller outwards. Callers' locals are always included, whatever bit 4
    // says, while the arguments come from each frame and not from Code_CurrentArgs as for the
    // running code.
    for (const VMExecFrame* p = f->previous; p; p = p->previous) {
        out.U64(Address(p->code));
        out.U32(uint32_t(p->pc));
        out.U32(InstanceIdOf(p->self));
        out.U32(InstanceIdOf(p->other));
        WriteArguments(out, p->args, p->argCount);
        WriteSlots(out, p->locals, true, 0, false);
        ++callers.count;
    }
    callers.Done();
}

void RuntimeState(DebugPacket& out, DebugReader& in, bool paused) {
    const int32_t flags = in.S32();
    out.U32(paused ? 1 : 0);
    // The first word tells the reader which of two layouts follows. A running game sends only
    // globals, counts and the instance list; frames, output text and the pending message belong to
    // a held one.
    if (paused) {
        WriteMemory(out);
        WriteCurrentFrame(out, flags);
        Debug_WriteGlobals(out, (flags & 8) != 0);
        WriteOutputText(out);
        WriteDsCounts(out);
        WriteInstanceList(out, (flags & 1) != 0);
        out.U32(0);  // draw state: not sent
        out.U32(0);  // surface ids: not sent
        // The link's HoldOnError sets this text before it holds the game, so a runtime error
        // reaches the debugger with the state it stopped in.
        out.String(Debug_TakePendingMessage().c_str());
        return;
    }
    Debug_WriteGlobals(out, (flags & 8) != 0);
    WriteDsCounts(out);
    WriteInstanceList(out, (flags & 1) != 0);
}

void Surfaces(DebugPacket& out, DebugReader& in) {
    const uint32_t count = std::min<uint32_t>(uint32_t(std::max(in.S32(), 0)), uint32_t(in.Remaining() / 8));
    out.U32(count);
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t id = in.S32();
        // Says which table the id belongs to. A surface is resolved to its texture and both ids
        // are sent; a plain texture has -1 as its surface.
        const bool isTexture = in.U32() != 0;
        int32_t texture = -1, surface = -1;
        if (isTexture) {
            if (GR_Texture_Exists(id)) texture = id;
        } else if (const SSurface* s = GR_Surface_Find(id); s && s->texture >= 0 && GR_Texture_Exists(s->texture)) {
            texture = s->texture;
            surface = id;
        }
        const STextureEntry* entry = GR_Texture_Entry(texture);
        const int32_t w = entry ? entry->width : 0, h = entry ? entry->height : 0;
        // Pixels that would not fit in a reply are answered as missing, as is a texture the device cannot read.
        uint8_t* pixels = nullptr;
        if (Bitmap_SizeFits(w, h) && int64_t(w) * h * 4 < kBufferMaxSize / 2) {
            // Drawing still waiting in the batch is sent off first, so that the pixels read back
            // include it.
            GR_Batch_Flush();
            pixels = GR_Texture_ReadPixels(entry->texture, 0, 0, w, h);
        }
        if (!pixels) {
            // Stands where the texture id would be, and nothing else follows for this entry.
            out.S32(-1);
            continue;
        }
        out.S32(texture);
        out.S32(surface);
        out.U32(uint32_t(w));
        out.U32(uint32_t(h));
        out.U32(uint32_t(w) * uint32_t(h) * 4);
        out.Bytes(pixels, size_t(w) * size_t(h) * 4);
        // The pixels belong to this function once read and are released after they are in the
        // reply. The path above that skips an entry holds none.
        QD_FREE(pixels);
    }
}

}  // namespace

// ---------------------------------------------------------------- serialisers

void Debug_WriteRValue(DebugPacket& out, const RValue& v) {
    // The kind goes first because it alone tells the reader what follows: 8 bytes, 4 bytes, a
    // string, or nothing for the kinds in the default case.
    out.U32(v.kind);
    switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: out.F64(v.val); break;
    case VALUE_STRING: out.String(RValue_GetText(&v)); break;
    case VALUE_ARRAY:
    case VALUE_OBJECT:
        out.U64(Address(v.v64 ? reinterpret_cast<const void*>(v.v64) : nullptr));
        // Recording the value here is what lets commands 8 and 12 find it later. Null is not
        // recorded, and a reference already known keeps its first entry. A nested array or object
        // is sent as a reference only, so a structure that contains itself cannot cause endless
        // recursion.
        if (v.v64 && !g_read.references.count(uint64_t(v.v64))) g_read.references.emplace(uint64_t(v.v64), v);
        break;
    case VALUE_PTR: out.U64(uint64_t(v.v64)); break;
    case VALUE_INT32: out.S32(v.v32); break;
    case VALUE_INT64: out.U64(uint64_t(v.v64)); break;
    default: break;
    }
}

namespace {
// An instance's fixed fields gathered on the stack and written to the reply in one piece: a reply for
// thousands of instances would otherwise make a buffer write of every field.
struct FieldWriter {
    uint8_t bytes[512];  // the fixed part is 80 words
    size_t size = 0;
    // There is no bounds check, so the array must be large enough for every field: 80 words take
    // 320 of the 512 bytes, which leaves room for 48 more. The bytes are placed one by one, lowest
    // first, so the layout does not depend on the host.
    void U32(uint32_t v) {
        uint8_t* p = bytes + size;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
        size += 4;
    }
    void S32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f) {
        uint32_t u;
        // Copies the bit pattern; a cast to uint32_t would convert the number instead.
        std::memcpy(&u, &f, 4);
        U32(u);
    }
};
}  // namespace

// The reader knows the fields by position alone, so their order and number are part of the
// protocol, and parts that do not apply are filled with zeros. The named variables of the instance
// follow the fixed part as a counted block.
void Debug_WriteInstance(DebugPacket& out, CInstance* i) {
    FieldWriter w;
    w.U32(uint32_t(i->id));
    w.U32(uint32_t(i->object_index));
    for (float f : {i->x, i->y, i->direction, i->friction, i->gravity, i->gravity_direction, i->hspeed, i->vspeed,
                    i->speed, i->xprevious, i->yprevious})
        w.F32(f);
    w.U32(uint32_t(i->sprite_index));
    w.F32(i->image_alpha);
    w.F32(i->image_angle);
    w.U32(i->image_blend);
    w.F32(i->image_index);
    w.U32(uint32_t(i->GetImageNumber()));
    w.F32(i->image_speed);
    w.F32(i->image_xscale);
    w.F32(i->image_yscale);
    for (int a = 0; a < 12; ++a) w.U32(uint32_t(i->GetAlarm(a)));
    w.U32(uint32_t(i->path_index));
    w.F32(i->path_position);
    w.F32(i->path_positionprevious);
    w.U32(uint32_t(i->path_endaction));
    w.F32(i->path_scale);
    w.F32(i->path_speed);
    w.F32(i->path_orientation);
    w.F32(i->xstart);
    w.F32(i->ystart);
    w.U32(i->persistent);
    w.F32(i->depth);
    w.U32(i->visible);
    w.S32(i->mask_index);
    w.U32(i->solid);
    // The box may be out of date after a move, so it is brought up to date before its edges are
    // read. They go out as top, bottom, left, right.
    if (i->bboxDirty) Geometry_ComputeBoundingBox(i, true);
    w.S32(i->bbox.top);
    w.S32(i->bbox.bottom);
    w.S32(i->bbox.left);
    w.S32(i->bbox.right);
    if (CSprite* s = Sprite_Get(i->sprite_index)) {
        // Size and origin are sent as the instance shows them: a sprite 32 wide at an image_xscale
        // of 2 gives 64, and at -1 gives -32.
        w.F32(float(s->width) * i->image_xscale);
        w.F32(float(s->height) * i->image_yscale);
        w.F32(float(s->xOrigin) * i->image_xscale);
        w.F32(float(s->yOrigin) * i->image_yscale);
    } else {
        for (int k = 0; k < 4; ++k) w.F32(0.0f);
    }
    if (!i->physicsObject) {
        // One zero for each of the 18 phy_ fields in the other branch. A field added there needs a
        // word here too, or everything behind it shifts.
        for (int k = 0; k < 18; ++k) w.U32(0);
    } else {
        auto u = [&](const char* name) { w.U32(VariableOf(i, name) != 0.0f ? 1 : 0); };
        auto f = [&](const char* name) { w.F32(VariableOf(i, name)); };
        u("phy_active");
        u("phy_fixed_rotation");
        f("phy_angular_velocity");
        for (const char* n : {"phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y",
                              "phy_position_x", "phy_position_y"})
            f(n);
        f("phy_rotation");
        u("phy_bullet");
        f("phy_com_x");
        f("phy_com_y");
        u("phy_dynamic");
        u("phy_kinematic");
        f("phy_inertia");
        f("phy_mass");
        u("phy_sleeping");
    }
    w.U32(uint32_t(i->timeline_index));
    w.U32(i->timeline_running);
    w.F32(i->timeline_speed);
    w.F32(i->timeline_position);
    w.U32(i->timeline_loop);
    // The fixed part is 80 words with the layer and 79 without, so the debugger has to know the
    // runner's mode to find the variables behind it.
    if (Runner_NewerMode()) w.F32(float(i->layer));
    out.Bytes(w.bytes, w.size);
    // Unset slots are left out. The ids carry the same base as the instance names in
    // WriteFunctions, which is how the debugger puts names to them.
    WriteSlots(out, i, true, VARIABLE_SLOT_BASE, true);
}

// A start of 0 or more asks for a page: of 120 items, start 100 gives 20 and start 200 gives 0. A
// negative start asks for everything and is set to 0: 30 items are all sent, but 120 give 0, and
// the debugger then asks for pages using the total it was sent.
int32_t Debug_PageCount(int32_t total, int32_t* start) {
    if (*start >= 0) return std::max(0, std::min(total - *start, kPageItems));
    *start = 0;
    return total <= kPageItems ? total : 0;
}

void Debug_WriteDs(DebugPacket& out, int32_t kind, int32_t index, int32_t start) {
    switch (kind) {
    case 0: return WriteList(out, index, start);
    case 1: return WriteMap(out, index, start);
    case 2: return WriteStack(out, index, start);
    case 3: return WriteQueue(out, index, start);
    case 4: return WritePriority(out, index, start);
    case 5: return WriteGrid(out, index, start);
    default: return out.U32(kMissing);
    }
}

// True means that the name must go out with the value. Ids outside the range of globals, and all
// ids before the name table was sent, give true and are not recorded; otherwise only the first
// call for an id does.
bool Debug_MarkGlobalSent(int32_t id) {
    if (id >= VARIABLE_SLOT_BASE || id < 0 || !g_read.marksMade) return true;
    // Globals can appear after the name table was sent. The 64 spare bytes save a resize for each
    // new one: id 200 makes room for 264.
    if (size_t(id) >= g_read.globalMarks.size()) g_read.globalMarks.resize(size_t(id) + 64, 0);
    if (g_read.globalMarks[size_t(id)]) return false;
    g_read.globalMarks[size_t(id)] = 1;
    return true;
}

void Debug_WriteGlobals(DebugPacket& out, bool wanted) {
    Counted c(out);
    if (wanted) {
        const VariableNameTable& names = Variable_Tables().globalNames;
        ForEachSlot(Variable_GlobalObject(), [&](int32_t slot, const RValue& v) {
            if (v.Kind() == VALUE_UNSET) return;
            out.S32(slot);
            if (Runner_NewerMode()) {
                // A slot past the end of the name table has no name, and the table must not be
                // read there.
                const char* name = slot < names.Capacity() ? names.names[size_t(slot)] : nullptr;
                if (Debug_MarkGlobalSent(slot)) {
                    DebugConsole()->Output("Sending global name: varind:%d name:%s\n", slot, name ? name : "<null>");
                    out.String(name);
                } else {
                    // Holds the place of the name when the debugger already has it. In the other
                    // mode there is no name field at all.
                    out.U32(0);
                }
            }
            Debug_WriteRValue(out, v);
            ++c.count;
        });
    }
    c.Done();
}

namespace {
// A code word of the expression's copy, when the whole word lies inside it at a word boundary.
bool PatchWord(std::vector<uint8_t>& code, int64_t at, uint32_t keepMask, uint32_t value) {
    // Positions are 64-bit and signed, so an offset of 0 less 4 arrives as -4 and is refused
    // instead of wrapping. In 16 bytes of code the last word accepted is at 12.
    if (at < 0 || at % 4 != 0 || at + 4 > int64_t(code.size())) return false;
    uint32_t w;
    std::memcpy(&w, code.data() + at, 4);
    // Bits set in keepMask stay as they were. With 0xF0000000 and value 5, the word 0xA0001234
    // becomes 0xA0000005; with a mask of 0 the whole word is replaced.
    w = (w & keepMask) | (value & ~keepMask);
    std::memcpy(code.data() + at, &w, 4);
    return true;
}

void Watches(DebugPacket& out, DebugReader& in) {
    const uint32_t n = in.U32();
    // Each watch takes at least its id, its source's length and its code's length.
    const uint32_t count = std::min<uint32_t>(n, uint32_t(in.Remaining() / 12));
    out.U32(count);
    for (uint32_t k = 0; k < count; ++k) {
        out.U32(in.U32());
        RValue value;
        value.kind = VALUE_UNSET;
        if (!Debug_EvaluateBlock(in, &value)) {
            // A failed evaluation may still have left something in the value, so it is released
            // before the text takes its place. The debugger shows the text as if it were the
            // result.
            RValue_ReleaseToUndefined(&value);
            RValue_SetString(&value, "Unable to evaluate");
        }
        Debug_WriteRValue(out, value);
        RValue_ReleaseToUndefined(&value);
    }
}
}  // namespace

// Reads one compiled expression in the order source text, code, variables, functions, strings and
// string pushes, links it to this game and runs it. Watches and the link's breakpoint conditions
// both come here. False means that it was not run or did not succeed.
bool Debug_EvaluateBlock(DebugReader& in, RValue* out) {
    std::string source;
    in.String(&source);
    const uint32_t length = in.U32();
    const uint8_t* bytes = length <= in.Remaining() ? in.Take(length) : nullptr;
    if (!bytes || in.Failed()) return false;
    // The fix-ups are made in a copy, because the request is read-only and a breakpoint's
    // condition is evaluated again from the same bytes at each hit.
    std::vector<uint8_t> code(bytes, bytes + length);
    // A bad fix-up only clears this flag and reading goes on. The reader therefore ends behind the
    // whole block, and the next watch in the request starts at the right place.
    bool sound = true;
    // Variables: the reference word after each offset takes the variable's id in its low 28 bits.
    const uint32_t variables = std::min<uint32_t>(in.U32(), uint32_t(in.Remaining() / 8));
    for (uint32_t v = 0; v < variables && !in.Failed(); ++v) {
        std::string name;
        in.String(&name);
        const uint32_t uses = std::min<uint32_t>(in.U32(), uint32_t(in.Remaining() / 8));
        for (uint32_t u = 0; u < uses; ++u) {
            const int32_t kind = in.S32();
            const int64_t offset = int64_t(in.U32());
            // The kind comes with each use and not with the name, so the lookup is repeated for
            // every use.
            const int32_t id = Variable_FindForDebugger(name.c_str(), kind);
            // With an unknown variable the && skips the patch, so a negative id never reaches the
            // code. An offset of 8 patches the word at 12.
            sound &= id >= 0 && PatchWord(code, offset + 4, 0xF0000000u, uint32_t(id));
        }
    }
    // Functions: the word after each offset becomes the function's id.
    const uint32_t functions = std::min<uint32_t>(in.U32(), uint32_t(in.Remaining() / 8));
    for (uint32_t f = 0; f < functions && !in.Failed(); ++f) {
        std::string name;
        in.String(&name);
        int32_t id = -1;
        if (!Function_Find(name.c_str(), &id)) sound = false;
        const uint32_t uses = std::min<uint32_t>(in.U32(), uint32_t(in.Remaining() / 4));
        // When the function was not found the id is still -1, but `sound` is already false and the
        // patched copy is thrown away.
        for (uint32_t u = 0; u < uses; ++u) sound &= PatchWord(code, int64_t(in.U32()) + 4, 0, uint32_t(id));
    }
    std::vector<std::string> strings;
    const uint32_t stringCount = std::min<uint32_t>(in.U32(), uint32_t(in.Remaining() / 4));
    for (uint32_t i = 0; i < stringCount && !in.Failed(); ++i) {
        std::string text;
        in.String(&text);
        strings.push_back(std::move(text));
    }
    // Strings: the word before each offset becomes the push of a debugger string.
    const uint32_t pushes = std::min<uint32_t>(in.U32(), uint32_t(in.Remaining() / 4));
    for (uint32_t i = 0; i < pushes; ++i) sound &= PatchWord(code, int64_t(in.U32()) - 4, 0, 0xC0070000u);
    // A fix-up outside the code or a missing function: the expression is not run.
    if (in.Failed() || !sound) return false;
    return VM_EvaluateForDebugger(code.data(), int32_t(code.size()), strings, out);
}

// Writes only the body; the caller frames it. For command 19 the link calls this once for each
// sub-command with the same reader and reply, so a handler must consume exactly its own part of
// the request. 19 has no case here, so batches cannot nest.
void Debug_ReadCommand(uint32_t command, DebugPacket& out, DebugReader& in, const IBuffer*) {
    switch (command) {
    case 1: return FrameStatus(out, in, Debug_IsPaused());
    case 7: return Instances(out, in);
    case 8: return Objects(out, in);
    case 10: return Watches(out, in);
    case 11: return RuntimeState(out, in, Debug_IsPaused());
    case 12: return Arrays(out, in);
    case 13: return DataStructures(out, in);
    // Reached only from a batch; sent alone, command 15 is answered by the link itself.
    case 15: return out.U32(uint32_t(Debug_PickedInstance()));
    case 16: return Buffers(out, in);
    case 17: return SetValue(out, in);
    case 18: return Surfaces(out, in);
    default: DebugConsole()->Output("Debug_ReadCommand: unknown command %d\n", int(command));
    }
}

// The link calls this at each tick while the game is not held, because running code may free what
// the references name. The debugger has to read a value again to get a usable reference.
void Debug_ForgetReferences() { g_read.references.clear(); }

// False when the reference is not on record, and *out is then left as it was.
bool Debug_FindReference(uint64_t ref, RValue* out) {
    auto it = g_read.references.find(ref);
    if (it == g_read.references.end()) return false;
    *out = it->second;
    return true;
}

// Also drops the name marks, so globals are sent with their names until the structure is asked for
// again.
void DebugRead_ResetState() { State_MakeFresh(&g_read); }

// ---------------------------------------------------------------- game structure

namespace {
// The parameter type accepts only literals of exactly four characters. The first one lands in the
// top byte, so "CODE" gives 0x434F4445.
uint32_t Tag(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// 0 for a missing entry or one without bytecode, so callers need no test of their own.
uint64_t CodeAddress(const CCode* c) { return c && c->code ? Address(c->code->code) : 0; }

void WriteCode(DebugPacket& out) {
    out.U32(Tag("CODE"));
    // The entries are gathered first so that their number can be written ahead of them.
    std::vector<const CCode*> codes;
    for (const CCode* c = Code_ListHead(); c; c = c->next) codes.push_back(c);
    out.U32(uint32_t(codes.size()));
    for (const CCode* c : codes) {
        out.U32(uint32_t(c->codeIndex));
        out.String(c->name);
        // An entry without bytecode (a compiled body), or one inside bytecode it shares, sends u32 0.
        if (c->code && c->startOffset == 0) out.Block(c->code->code, size_t(c->code->size));
        else out.U32(0);
    }
    DebugConsole()->Output("%d code buffers added (%d)\n", int(codes.size()), int(out.Mark()));
}

void WriteObjects(DebugPacket& out) {
    out.U32(Tag("OBJ_"));
    Counted c(out);
    for (int32_t i = 0; i < Object_Count(); ++i) {
        const CObjectType* o = Object_Get(i);
        // Empty object slots are left out, which is why each object carries its own index.
        if (!o) continue;
        out.U32(uint32_t(i));
        out.U32(o->flags & (OBJECT_FLAG_SOLID | OBJECT_FLAG_VISIBLE | OBJECT_FLAG_PERSISTENT));
        out.U32(uint32_t(o->sprite));
        out.U32(uint32_t(o->mask));
        out.U32(uint32_t(o->depth));
        out.U32(uint32_t(o->parentIndex));
        out.String(o->name);
        for (int t = 0; t < OBJECT_EVENT_TYPES; ++t) {
            // Every event type gets a count, even 0, because its type number is not sent and
            // follows from the position.
            Counted events(out);
            o->events[t].ForEach([&](int32_t subtype, CEvent* e) {
                out.U32(uint32_t(subtype));
                // An event without code sends index -1, address 0 and no name, and so keeps the
                // shape of the others.
                out.U32(uint32_t(e->code ? e->code->codeIndex : -1));
                out.U64(CodeAddress(e->code));
                out.String(e->code ? e->code->name : nullptr);
                ++events.count;
            });
            events.Done();
        }
        ++c.count;
    }
    c.Done();
}

void WriteScripts(DebugPacket& out) {
    out.U32(Tag("SCRT"));
    Counted c(out);
    for (int32_t i = 0; i < Script_GetCount(); ++i) {
        // An absent slot is a script without a code entry.
        CScript* s = Script_Get(i);
        const CCode* code = s ? s->code : nullptr;
        const int32_t index = code ? code->codeIndex : -1;
        out.U32(uint32_t(index));
        // A script without code has no addresses: after -1 the name comes next. The reader must
        // look at the index before it reads on.
        if (index >= 0) {
            out.U64(CodeAddress(code));
            // Scripts can share one block of bytecode, so both the start of the block and the
            // script's entry point are sent. A block at 0x1000 with startOffset 0x40 gives 0x1040.
            out.U64(CodeAddress(code) + uint64_t(code->startOffset));
        }
        out.String(Script_GetName(i));
        ++c.count;
    }
    c.Done();
}

void WriteFunctions(DebugPacket& out) {
    out.U32(Tag("FUNC"));
    out.U32(uint32_t(Function_Count()));
    for (int32_t i = 0; i < Function_Count(); ++i) out.String(Function_Records()[i].name);
    if (!Runner_NewerMode()) {
        int32_t k = 0;
        for (int32_t i = 0; i < BuiltinVariable_Count(); ++i)
            if (BuiltinVariable_GetName(i)) ++k;
        out.U32(uint32_t(k));
        for (int32_t i = 0; i < k; ++i) out.String(BuiltinVariable_GetName(i));
    }
    const VariableTables& t = Variable_Tables();
    {
        Counted c(out);
        // Starting with clean marks makes a second request for the structure work like the first,
        // for instance for a debugger that has connected anew.
        g_read.globalMarks.assign(size_t(std::max(t.globalNames.Capacity(), 0)) + 64, 0);
        g_read.marksMade = true;
        for (int32_t i = 0; i < t.globalNames.Capacity(); ++i) {
            if (!t.globalNames.names[size_t(i)]) continue;
            out.S32(i);
            out.String(t.globalNames.names[size_t(i)]);
            g_read.globalMarks[size_t(i)] = 1;
            ++c.count;
        }
        c.Done();
    }
    {
        Counted c(out);
        for (int32_t i = 0; i < t.instanceNames.Capacity(); ++i) {
            if (!t.instanceNames.names[size_t(i)]) continue;
            out.S32(VARIABLE_SLOT_BASE + i);
            out.String(t.instanceNames.names[size_t(i)]);
            ++c.count;
        }
        c.Done();
    }
    out.U32(uint32_t(t.localNames.size()));
    for (const VariableLocalNames& l : t.localNames) {
        out.String(l.codeName.c_str());
        out.U32(uint32_t(l.names.size()));
        for (size_t j = 0; j < l.names.size(); ++j) {
            // The numbering starts again for every code entry, so a local is identified only
            // together with the code's name.
            out.S32(200000 + int32_t(j));
            out.String(l.names[j].c_str());
        }
    }
}

void WriteCreationCode(DebugPacket& out) {
    out.U32(Tag("CCOD"));
    out.U32(uint32_t(Room_Count()));
    for (int32_t r = 0; r < Room_Count(); ++r) {
        const CRoom* room = Room_Get(r);
        out.String(room ? room->name : nullptr);
        if (room && room->creationCode) {
            out.U32(uint32_t(room->creationCode->codeIndex));
            out.U64(CodeAddress(room->creationCode));
        } else {
            // No address follows in this case, unlike a room with creation code, which sends index
            // and address.
            out.U32(kMissing);
        }
        Counted c(out);
        if (room && room->definition)
            for (const RoomInstanceDefinition& d : room->definition->instances) {
                // Only instances with creation code of their own are listed, so the count can be
                // smaller than the number of instances in the room.
                if (d.objectIndex < 0 || d.creationCode < 0) continue;
                const CCode* code = Code_GetCode(d.creationCode);
                if (!code || code->codeIndex == -1) continue;
                out.U32(uint32_t(code->codeIndex));
                out.U64(CodeAddress(code));
                out.String(nullptr);  // this runner keeps no instance names of the debug-symbol file
                out.U32(uint32_t(d.objectIndex));
                ++c.count;
            }
        c.Done();
    }
}

void WriteTimeLines(DebugPacket& out) {
    out.U32(Tag("TMLN"));
    out.U32(uint32_t(TimeLine_Count()));
    for (int32_t t = 0; t < TimeLine_Count(); ++t) {
        const CTimeLine* line = TimeLine_Get(t);
        out.String(TimeLine_GetName(t));
        const int32_t moments = line ? line->GetCount() : 0;
        out.U32(uint32_t(moments));
        for (int32_t m = 0; m < moments; ++m) {
            out.U32(uint32_t(line->GetMomentTime(m)));
            const TimeLineEntry* e = line->GetEvent(m);
            // A moment can hold something other than a TimeLineEvent, and get_if then gives null.
            // The moment is still sent, with index -1 and address 0, so the number of moments
            // stays right.
            const TimeLineEvent* ev = e ? std::get_if<TimeLineEvent>(e) : nullptr;
            const CCode* code = ev && *ev ? (*ev)->code : nullptr;
            out.U32(uint32_t(code ? code->codeIndex : -1));
            out.U64(CodeAddress(code));
        }
    }
}
}  // namespace

void Debug_WriteGameStructure(DebugPacket& out) {
    out.U32(kNetDebuggerMark);
    // The total size is known only at the end, so its place is kept here and patched last. It
    // counts from the start of the buffer, mark included, which is why ProcessDebugPacket rewinds
    // the reply first.
    const int64_t sizeAt = out.Mark();
    out.U32(0);
    out.U32(2);
    out.U32(Tag("VER_"));
    out.U32(kReportVersion);
    out.U32(kOSType);
    WriteCode(out);
    WriteObjects(out);
    WriteScripts(out);
    // Besides writing the names, this step sets up the marks that let later state replies leave
    // global names out.
    WriteFunctions(out);
    WriteCreationCode(out);
    WriteTimeLines(out);
    out.PatchU32(sizeAt, uint32_t(out.Mark()));
    DebugConsole()->Output("Debug_SendGameStructure: packet size %d\n", int(out.Mark()));
}

void Debug_WriteQDDebug(DebugPacket& out) {
    out.U32(kNetDebuggerMark);
    const int64_t sizeAt = out.Mark();
    out.U32(0);
    uint32_t size = 0;
    // Without a debug file a single zero word takes its place, and the whole packet is 12 bytes:
    // mark, size and that word.
    const uint8_t* file = LoadGame_DebugFile(&size);
    if (file && size) out.Bytes(file, size);
    else out.U32(0);
    out.PatchU32(sizeAt, uint32_t(out.Mark()));
    DebugConsole()->Output("Debug_SendQDDebug: packet size %d\n", int(out.Mark()));
}
