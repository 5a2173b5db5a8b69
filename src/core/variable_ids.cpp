/*
 * Turns variable names into numeric ids and reads or writes the values those ids stand for. One
 * file-wide state holds the name tables: the loader fills them, lookups search them, and some
 * lookups register a name they do not find. An id is either a built-in's registry index or 100000
 * plus a slot, so access code picks a getter, a setter or an object slot from the number alone.
 * Access by target first resolves instances through the instance world, and chain access walks
 * linked objects from the global one. Saving writes globals and marks in the order that loading
 * reads them back.
 */
#include "core/variable_ids.h"
#include "core/vm_exec.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/error_report.h"
#include "core/function_object.h"
#include "core/function_registry.h"
#include "core/instance_fwd.h"
#include "core/js_object.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/script_object.h"
#include "core/value.h"
#include "core/value_serialise.h"
#include "core/variable_registry.h"
#include "core/vm_opcodes.h"

namespace {
// The counts are what the file declared and stay as they are when names are added later; the
// tables carry their own capacity and count, which can move past them.
struct VariableState {
    // Sizes of this run's tables (set by Variable_InitTables).
    int32_t globalCount = 0;
    int32_t instanceCount = 0;
    // Bytecode version of the loaded file (below 15: ids name entries of the legacy list).
    int32_t bytecodeVersion = 17;
    // Whether the generational collector runs (the global object then uses the instance-name map).
    bool generationalGC = false;
    VariableTables tables;
};
VariableState g_Variables;
}  // namespace

int32_t Variable_GlobalCount() { return g_Variables.globalCount; }
int32_t Variable_InstanceCount() { return g_Variables.instanceCount; }
int32_t Variable_BytecodeVersion() { return g_Variables.bytecodeVersion; }
void Variable_SetBytecodeVersion(int32_t value) { g_Variables.bytecodeVersion = value; }
bool Variable_GenerationalGC() { return g_Variables.generationalGC; }
void Variable_SetGenerationalGC(bool value) { g_Variables.generationalGC = value; }
const VariableTables& Variable_Tables() { return g_Variables.tables; }

// The table owns its strings, so the old ones are freed before the pointers are overwritten. A
// capacity of zero or less leaves an empty table. The count restarts at 0 even when there are
// entries, so a search finds nothing until Set is called.
void VariableNameTable::Reset(int32_t capacity) {
    for (char* n : names) QD_FREE(n);
    names.assign(capacity > 0 ? static_cast<size_t>(capacity) : 0, nullptr);
    count = 0;
}
// Stores a copy, so the caller keeps its own string. The old entry is freed before the copy is
// made, so name must not point at the text already in that slot. Setting slot 6 in a table of
// capacity 4 grows it to 7, leaves 4 and 5 null and makes the count 7.
void VariableNameTable::Set(int32_t slot, const char* name) {
    if (slot < 0) return;
    if (slot >= Capacity()) names.resize(static_cast<size_t>(slot) + 1, nullptr);
    QD_FREE(names[static_cast<size_t>(slot)]);
    names[static_cast<size_t>(slot)] = String_Duplicate(name);
    if (count < slot + 1) count = slot + 1;
}
// A linear scan in which the lowest slot wins when a name occurs twice. Both bounds are needed,
// because Variable_FindSlot can raise the count past the capacity without adding entries.
int32_t VariableNameTable::Find(const char* name) const {
    for (int32_t i = 0; i < count && i < Capacity(); ++i)
        if (names[static_cast<size_t>(i)] && strcmp(names[static_cast<size_t>(i)], name) == 0) return i;
    return -1;
}
// Gives the first hole below the count, else the count itself. The result may lie at or past the
// capacity, so the caller decides whether to grow the table or keep the name elsewhere.
int32_t VariableNameTable::FirstEmpty() const {
    for (int32_t i = 0; i < count && i < Capacity(); ++i)
        if (!names[static_cast<size_t>(i)]) return i;
    return count;
}

namespace {
// Every change of a name's slot has to go through here, because the new generation number is what
// makes filled slot caches look again.
void MapSet(const char* name, int32_t slot) {
    ++g_Variables.tables.instanceMapGeneration;
    auto [it, added] = g_Variables.tables.instanceMap.insert_or_assign(name, slot);
    (void)it;
    (void)added;
    // A redefined name replaces its map entry but is appended here once more, so the list can hold
    // several entries for a slot or a name. Variable_GetName reads it from the back to get the
    // latest.
    g_Variables.tables.instanceMapOrder.emplace_back(slot, name);
}
int32_t MapFind(const char* name) {
    auto it = g_Variables.tables.instanceMap.find(std::string_view(name));
    return it == g_Variables.tables.instanceMap.end() ? -1 : it->second;
}

QDObjectBase* ObjectOf(CInstance* inst) {
    // Without an instance world the pointer is taken to be an object already, so callers must then
    // pass something that really is a QDObjectBase.
    return Instance_World() ? Instance_World()->AsObject(inst) : reinterpret_cast<QDObjectBase*>(inst);
}

// A slot that exists already (dense, or present in the sparse map), or null; never creates one.
RValue* PeekSlot(QDObjectBase* obj, int32_t n) {
    // The cast turns a negative slot into a huge number, -1 into 4294967295, so one comparison
    // rejects both ends of the range.
    if (obj->slots && static_cast<uint32_t>(n) < obj->capacity) return &obj->slots[n];
    // A slot past the dense array, one no variable name has, lives in the sparse map.
    return obj->slotMap ? obj->slotMap->Find(n) : nullptr;
}
// Undefined counts as set here: only the unset kind, or no slot at all, means that a variable does
// not exist.
bool IsSet(const RValue* v) { return v && v->Kind() != VALUE_UNSET; }

// Targets split at the same number as variable ids: 100000 and above is an instance id, a smaller
// non-negative number is an object index.
bool IsInstanceId(int32_t id) { return id >= VARIABLE_SLOT_BASE; }
}  // namespace

// ---------------------------------------------------------------- names and ids

void Variable_InitTables(int32_t globalCount, int32_t instanceCount) {
    // Prepares the global and instance tables only. Legacy and local names survive this call and
    // are dropped by Variable_FreeTables.
    g_Variables.globalCount = globalCount;
    g_Variables.instanceCount = instanceCount;
    g_Variables.tables.globalNames.Reset(globalCount);
    g_Variables.tables.instanceNames.Reset(instanceCount);
    g_Variables.tables.instanceMap.clear();
    // Clearing the map invalidates slots that callers have cached. The number is raised and not
    // reset, since going back to an earlier value could match an old cache.
    ++g_Variables.tables.instanceMapGeneration;
    g_Variables.tables.instanceMap.reserve(128);
    g_Variables.tables.instanceMapOrder.clear();
}

// The declared counts, the bytecode version and the global marks are not touched here; the marks
// have their own Variable_FreeGlobalMarks.
void Variable_FreeTables() {
    g_Variables.tables.globalNames.Reset(0);
    g_Variables.tables.instanceNames.Reset(0);
    g_Variables.tables.instanceMap.clear();
    ++g_Variables.tables.instanceMapGeneration;
    g_Variables.tables.instanceMapOrder.clear();
    for (char* n : g_Variables.tables.legacyNames) QD_FREE(n);
    g_Variables.tables.legacyNames.clear();
    g_Variables.tables.localNames.clear();
}

// Returns the id for a slot and records the name for scopes -5 (global) and -1 (instance). With
// any other scope but -6 nothing is recorded and only the sum is returned: slot 7 gives 100007.
int32_t Variable_Define(const char* name, int32_t scope, int32_t slot) {
    // Scope -6 defines nothing and ignores slot. It resolves the name among the globals, then the
    // instance names, then the built-ins, so a global hides an instance name spelled the same.
    if (scope == -6) {
        int32_t g = Variable_FindGlobalName(name);
        if (g >= 0) return VARIABLE_SLOT_BASE + g;
        int32_t s = MapFind(name);
        if (s >= 0) return VARIABLE_SLOT_BASE + s;
        return BuiltinVariable_Find(name);
    }
    if (scope == -5) {
        g_Variables.tables.globalNames.Set(slot, name);
    } else if (scope == -1) {
        // A slot outside the declared capacity does not grow the table. Its name goes into the map
        // alone, where Variable_GetName still finds it through the insertion list.
        if (slot >= 0 && slot < g_Variables.tables.instanceNames.Capacity()) g_Variables.tables.instanceNames.Set(slot, name);
        MapSet(name, slot);
    }
    return VARIABLE_SLOT_BASE + slot;
}

int32_t Variable_SlotCeiling() {
    const VariableTables& t = g_Variables.tables;
    int32_t c = 16;
    // Capacity and count are both compared because either can be larger: a table of capacity 40
    // whose overflow names brought the count to 43 gives 43, while a freshly reset one has
    // capacity 40 and count 0.
    for (const int32_t n : {Variable_GlobalCount(), Variable_InstanceCount(), t.globalNames.Capacity(), t.globalNames.count,
                            t.instanceNames.Capacity(), t.instanceNames.count, int32_t(t.legacyNames.size())})
        c = n > c ? n : c;
    return c;
}

int32_t Variable_AppendGlobalName(const char* name) {
    // The count has to be read before Set raises it. No search for an equal name is made, so
    // appending a name twice gives it two slots, and lookups return the lower one.
    int32_t slot = g_Variables.tables.globalNames.count;
    g_Variables.tables.globalNames.Set(slot, name);
    return slot;
}

// Built-ins keep their registry index. Other names are numbered in the order they are first asked
// for, so the third new name gets 100002 and asking again returns the same id. An unknown name is
// therefore registered, not refused.
int32_t Variable_FindId(const char* name) {
    int32_t b = BuiltinVariable_Find(name);
    if (b >= 0) return b;
    for (size_t i = 0; i < g_Variables.tables.legacyNames.size(); ++i)
        if (strcmp(g_Variables.tables.legacyNames[i], name) == 0) return VARIABLE_SLOT_BASE + static_cast<int32_t>(i);
    g_Variables.tables.legacyNames.push_back(String_Duplicate(name));
    return VARIABLE_SLOT_BASE + static_cast<int32_t>(g_Variables.tables.legacyNames.size() - 1);
}

int32_t Variable_LegacyNameCount() { return static_cast<int32_t>(g_Variables.tables.legacyNames.size()); }

int32_t Variable_FindGlobalName(const char* name) { return name ? g_Variables.tables.globalNames.Find(name) : -1; }

// Finds the slot of a name and registers the name when it is new. The global object has its own
// numbering while the generational collector is off; every other object shares the instance names,
// so one name has the same slot in all of them.
int32_t Variable_FindSlot(QDObjectBase* obj, const char* name) {
    // The test for a non-null obj matters before a global object exists: null would then equal it,
    // and a caller passing null for "any other object" would get a global slot.
    if (obj == Variable_GlobalObject() && obj && !Variable_GenerationalGC()) {
        int32_t g = g_Variables.tables.globalNames.Find(name);
        if (g >= 0) return g;
        int32_t slot = g_Variables.tables.globalNames.FirstEmpty();
        g_Variables.tables.globalNames.Set(slot, name);
        return slot;
    }
    int32_t s = MapFind(name);
    if (s >= 0) return s;
    int32_t slot = g_Variables.tables.instanceNames.FirstEmpty();
    // Names added beyond the table's capacity live only in the map.
    if (slot < g_Variables.tables.instanceNames.Capacity()) {
        g_Variables.tables.instanceNames.Set(slot, name);
    } else {
        // Raising the count reserves the number although no entry is stored. With a full table of
        // capacity 2, the first extra name gets slot 2 and the next one slot 3; without this line
        // both would get 2.
        g_Variables.tables.instanceNames.count = slot + 1;
    }
    MapSet(name, slot);
    return slot;
}

// Slot numbers 0 and 1 have fixed roles in script objects (a function's prototype, an accessor's getter
// and setter, an array's element store): names that nothing else holds there are kept from them.
void Variable_ReservePositionalSlots() {
    // Must run before Variable_FindSlot hands out slots, since on an empty table the first new
    // name would receive slot 0. Running it again changes nothing, because both slots are then
    // taken.
    static const char* const kReserved[] = {"[[slot 0]]", "[[slot 1]]"};
    VariableNameTable& t = g_Variables.tables.instanceNames;
    for (int32_t slot = 0; slot < 2; ++slot) {
        const bool taken = slot < t.count && slot < t.Capacity() && t.names[static_cast<size_t>(slot)];
        bool mapped = false;
        // The table alone does not show every holder: a name whose slot lay past the capacity was
        // entered only in the map, so the map is searched by value as well.
        for (const auto& e : g_Variables.tables.instanceMap)
            if (e.second == slot) mapped = true;
        if (taken || mapped) continue;
        t.Set(slot, kReserved[slot]);
        MapSet(kReserved[slot], slot);
    }
}

// Chooses between the two numberings as Variable_FindSlot does, but an unknown name gives -1 and
// is not registered.
int32_t Variable_LookupSlot(QDObjectBase* obj, const char* name) {
    if (!name) return -1;
    if (obj == Variable_GlobalObject() && obj && !Variable_GenerationalGC()) return g_Variables.tables.globalNames.Find(name);
    return MapFind(name);
}

int32_t Variable_LookupSlotByName(const char* name) { return name ? MapFind(name) : -1; }

// A cache does not record its name, so each one must be used with a single name. A miss is cached
// too: -1 stays valid until the map changes. A fresh cache holds generation 0 while the counter
// starts at 1, so the first call does look up.
int32_t Variable_LookupSlotCached(const char* name, VariableSlotCache* cache) {
    if (cache->generation != g_Variables.tables.instanceMapGeneration) {
        cache->slot = Variable_LookupSlotByName(name);
        cache->generation = g_Variables.tables.instanceMapGeneration;
    }
    return cache->slot;
}

int32_t Variable_FindSlotCached(const char* name, VariableSlotCache* cache) {
    if (cache->generation != g_Variables.tables.instanceMapGeneration) {
        cache->slot = Variable_FindSlot(nullptr, name);
        // Read after the lookup on purpose: registering a new name raises the generation, and a
        // number taken earlier would make the next call search again.
        cache->generation = g_Variables.tables.instanceMapGeneration;
    }
    return cache->slot;
}

// Goes from id back to name, with scope choosing the table because the same number means different
// names in different scopes. The returned text belongs to the tables and is valid only while its
// entry stands, so callers neither free nor keep it.
const char* Variable_GetName(const char* codeName, int32_t scope, int32_t id) {
    if (id < VARIABLE_SLOT_BASE) return BuiltinVariable_GetName(id);
    int32_t n = id - VARIABLE_SLOT_BASE;
    // Legacy ids share one list, so scope plays no part for these files.
    if (Variable_BytecodeVersion() < 15)
        return n < static_cast<int32_t>(g_Variables.tables.legacyNames.size()) ? g_Variables.tables.legacyNames[static_cast<size_t>(n)]
                                                              : "<unknown variable>";
    if (scope == -5) {
        if (n >= Variable_GlobalCount() || n >= g_Variables.tables.globalNames.Capacity() || !g_Variables.tables.globalNames.names[static_cast<size_t>(n)])
            return "<unknown variable>";
        return g_Variables.tables.globalNames.names[static_cast<size_t>(n)];
    }
    if (scope == -7 || scope == -12) {
        if (codeName) {
            // The first table with this code name decides: a slot past its end is unknown, and no
            // later table is tried.
            for (const auto& t : g_Variables.tables.localNames)
                if (t.codeName == codeName)
                    return n < static_cast<int32_t>(t.names.size()) ? t.names[static_cast<size_t>(n)].c_str()
                                                                   : "<unknown variable>";
        }
        return "<unknown variable>";
    }
    if (scope == -1 || scope == -9 || scope == -11 || scope > VARIABLE_SLOT_BASE) {
        if (n < Variable_InstanceCount() && n < g_Variables.tables.instanceNames.Capacity() && g_Variables.tables.instanceNames.names[static_cast<size_t>(n)])
            return g_Variables.tables.instanceNames.names[static_cast<size_t>(n)];
        // Reached by slots that the table does not cover or has no name for. Walking backwards
        // returns the name given last when a slot was named more than once.
        for (auto it = g_Variables.tables.instanceMapOrder.rbegin(); it != g_Variables.tables.instanceMapOrder.rend(); ++it)
            if (it->first == n) return it->second.c_str();
        return "<unknown variable>";
    }
    return "<unknown variable>";
}

// Looks up without registering, so a mistyped name leaves the tables as they were. With kind 3 the
// order is instance, global, local, and a built-in comes before all of them whatever the kind.
int32_t Variable_FindForDebugger(const char* name, int32_t kind) {
    if (!name) return -1;
    int32_t b = BuiltinVariable_Find(name);
    if (b >= 0) return b;
    if (kind == 1 || kind == 3) {
        int32_t s = MapFind(name);
        if (s >= 0) return VARIABLE_SLOT_BASE + s;
    }
    if (kind == 0 || kind == 3) {
        int32_t g = Variable_FindGlobalName(name);
        if (g >= 0) return VARIABLE_SLOT_BASE + g;
    }
    if (kind == 2 || kind == 3) {
        if (const char* code = VM_CurrentFrameCodeName()) {
            for (const auto& t : g_Variables.tables.localNames) {
                if (t.codeName != code) continue;
                for (size_t i = 0; i < t.names.size(); ++i)
                    if (t.names[i] == name) return VARIABLE_SLOT_BASE + static_cast<int32_t>(i);
            }
        }
    }
    return -1;
}

// The block holds a count, then for each code entry a name count and a code-name offset, followed
// by 8 bytes per local. Of those 8 bytes only the second word, the name's offset, is used. Offsets
// are relative to the file, not to the block.
bool Variable_LoadLocalNames(const uint8_t* block, uint32_t blockLength, const uint8_t* file, uint32_t fileLength) {
    auto u32 = [](const uint8_t* p) { uint32_t v; memcpy(&v, p, 4); return v; };
    auto text = [&](uint32_t off) -> const char* {
        // An offset is accepted only if a terminating zero follows before the end of the file, so
        // building a string from it cannot run past the buffer.
        if (off >= fileLength || !memchr(file + off, 0, fileLength - off)) return nullptr;
        return reinterpret_cast<const char*>(file + off);
    };
    if (blockLength < 4) return false;
    uint32_t count = u32(block);
    size_t pos = 4;
    std::vector<VariableLocalNames> tables;
    for (uint32_t g = 0; g < count; ++g) {
        // pos never passes blockLength, because each advance was checked first, so this unsigned
        // subtraction cannot wrap. It also ends the loop early when count is larger than the block
        // can hold.
        if (blockLength - pos < 8) return false;
        uint32_t n = u32(block + pos);
        const char* code = text(u32(block + pos + 4));
        pos += 8;
        // Dividing the remaining bytes avoids a product that could overflow: 536870912 names times
        // 8 wraps to 0 in 32 bits and would pass. A block of 28 bytes with one entry of 2 names
        // has 16 bytes left here, which just fits.
        if (!code || n > (blockLength - pos) / 8) return false;
        VariableLocalNames t;
        t.codeName = code;
        for (uint32_t i = 0; i < n; ++i) {
            const char* nm = text(u32(block + pos + 4));
            if (!nm) return false;
            t.names.emplace_back(nm);
            pos += 8;
        }
        tables.push_back(std::move(t));
    }
    // The tables are built aside and replace the old ones only now, so a block rejected halfway
    // leaves the earlier names in place.
    g_Variables.tables.localNames = std::move(tables);
    return true;
}

// ---------------------------------------------------------------- direct access

bool Variable_GetValue_Direct(CInstance* inst, int32_t id, int32_t arrayIndex, RValue* out) {
    // Ids below 10000 go to the registry's getter, ids from 100000 to a slot of the object;
    // anything between the two ranges is refused.
    if (id < 0) return false;
    if (id < VARIABLE_BUILTIN_LIMIT) {
        if (id >= BuiltinVariable_Count()) return false;
        return BuiltinVariable_Records()[id].getter(inst, arrayIndex, out);
    }
    if (id < VARIABLE_SLOT_BASE) return false;
    QDObjectBase* obj = ObjectOf(inst);
    if (!obj || obj->slotCount == 0) return false;
    return Array_GetElement(out, obj->GetSlot(id - VARIABLE_SLOT_BASE), arrayIndex);
}

bool Variable_SetValue_Direct(CInstance* inst, int32_t id, int32_t arrayIndex, RValue* value) {
    if (id < 0) return false;
    if (id < VARIABLE_BUILTIN_LIMIT) {
        // A built-in without a setter is read-only, and the write fails here.
        if (id >= BuiltinVariable_Count() || !BuiltinVariable_Records()[id].setter) return false;
        return BuiltinVariable_Records()[id].setter(inst, arrayIndex, value);
    }
    if (id < VARIABLE_SLOT_BASE) return false;
    QDObjectBase* obj = ObjectOf(inst);
    if (!obj || obj->slotCount == 0) return true;
    RValue* slot = obj->GetSlot(id - VARIABLE_SLOT_BASE);
    if (obj->kind == OBJECT_KIND_INSTANCE) {
        Array_SetValue(slot, value, arrayIndex);
        return true;
    }
    // A property a script object gains by assignment through self (a constructor's fields) is enumerable,
    // configurable and writable, as a new global is; one it has keeps its attributes, as a global does.
    const uint32_t flags = slot->Kind() == VALUE_UNSET ? uint32_t(PROPERTY_ALL) : slot->flags;
    // The flags were picked before this call because afterwards the slot is no longer unset, and a
    // new property could not be told from an existing one.
    Array_SetValue(slot, value, arrayIndex);
    slot->flags = flags;
    return true;
}

// ---------------------------------------------------------------- access by target

namespace {
CInstance* FirstActive(InstanceWorld* w, InstanceListKind list, int32_t objectIndex) {
    CInstance* found = nullptr;
    InstanceWorld_Walk(w, list, objectIndex, [&](CInstance* i) {
        // Inactive instances are passed over, and the walk goes on until an active one is found.
        if (w->IsActive(i)) found = i;
        return found == nullptr;
    });
    return found;
}
// First active instance of the pending lists whose object matches (exactly, or through the parents).
CInstance* FirstPending(InstanceWorld* w, int32_t target, bool inherit) {
    CInstance* found = nullptr;
    // The order decides which instance a read sees: one in the change list wins over one in the
    // activation list.
    for (InstanceListKind k : {InstanceListKind::PendingChange, InstanceListKind::PendingActivation}) {
        InstanceWorld_Walk(w, k, target, [&](CInstance* i) {
            if (!w->IsActive(i)) return true;
            int32_t oi = w->ObjectIndex(i);
            // The object index is checked again even though the walk was given the target. inherit
            // also admits instances whose object descends from it.
            if (inherit ? w->ObjectIsOrInherits(oi, target) : oi == target) found = i;
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}
// An instance marked in the world counts as absent although its id can still be found. Unlike the
// list walks, this does not ask IsActive.
CInstance* LiveById(InstanceWorld* w, int32_t id) {
    CInstance* i = w->Find(id);
    return i && !w->IsMarked(i) ? i : nullptr;
}
// The instance a read by target addresses: the room's first (-3), the one with that id, or an object's
// first active instance and then its first pending one (matched through the parents when inherit is set).
CInstance* ReadTarget(InstanceWorld* w, int32_t target, bool inherit) {
    // With the base at 100000, target 100012 is looked up as an instance id, while target 5 means
    // object 5: its own list first, the pending lists only when that has no active instance.
    if (target == -3) return FirstActive(w, InstanceListKind::Room, 0);
    if (IsInstanceId(target)) return LiveById(w, target);
    if (target < 0) return nullptr;
    CInstance* inst = FirstActive(w, InstanceListKind::Object, target);
    return inst ? inst : FirstPending(w, target, inherit);
}
}  // namespace

bool Variable_GetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* out) {
    // Cleared first so that an earlier miss does not linger. Afterwards false with the flag set
    // means no instance, and false with it clear means the instance was there but the read failed.
    Variable_SetNotFound(false);
    InstanceWorld* w = Instance_World();
    CInstance* inst = w ? ReadTarget(w, target, true) : nullptr;
    if (!inst) {
        Variable_SetNotFound(true);
        return false;
    }
    return Variable_GetValue_Direct(inst, id, arrayIndex, out);
}

// Writes to every matching instance, where a read takes one. The returned result is that of the
// last write, so an earlier failure is hidden by a later success.
bool Variable_SetValue(int32_t target, int32_t id, int32_t arrayIndex, RValue* value) {
    InstanceWorld* w = Instance_World();
    if (target < 0 && target != -3) return false;
    bool any = false, result = false;
    if (w) {
        if (target == -3) {
            InstanceWorld_Walk(w, InstanceListKind::Room, 0, [&](CInstance* i) {
                if (w->IsActive(i)) { any = true; result = Variable_SetValue_Direct(i, id, arrayIndex, value); }
                return true;
            });
        } else if (IsInstanceId(target)) {
            if (CInstance* i = LiveById(w, target)) { any = true; result = Variable_SetValue_Direct(i, id, arrayIndex, value); }
        } else {
            InstanceWorld_Walk(w, InstanceListKind::Object, target, [&](CInstance* i) {
                if (w->IsActive(i)) { any = true; result = Variable_SetValue_Direct(i, id, arrayIndex, value); }
                return true;
            });
            // Pending instances are written as well, matched through their parents, so an object
            // whose only instances are still pending is not reported as missing.
            for (InstanceListKind k : {InstanceListKind::PendingChange, InstanceListKind::PendingActivation})
                InstanceWorld_Walk(w, k, target, [&](CInstance* i) {
                    if (w->IsActive(i) && w->ObjectIsOrInherits(w->ObjectIndex(i), target)) {
                        any = true;
                        result = Variable_SetValue_Direct(i, id, arrayIndex, value);
                    }
                    return true;
                });
        }
    }
    // Also reached when there is no instance world at all; the object's name cannot be asked for
    // then and is printed as "(null)".
    if (!any) {
        if (target == -3 || IsInstanceId(target)) {
            Error_Fatal("Unable to find any instance for object index '%d'", target);
        } else {
            const char* name = w ? w->ObjectName(target) : nullptr;
            Error_Fatal("Unable to find any instance for object index '%d' name '%s'", target, name ? name : "(null)");
        }
        return false;
    }
    return result;
}

// Takes a bare slot, without the 100000 added, and so never reaches built-ins. Pending instances
// match only by their exact object. True means that an instance was found, whatever the element
// read returned.
bool Variable_GetInstanceValue(int32_t target, int32_t slot, int32_t arrayIndex, RValue* out) {
    InstanceWorld* w = Instance_World();
    if (!w) return false;
    CInstance* inst = ReadTarget(w, target, false);
    if (!inst) return false;
    Array_GetElement(out, ObjectOf(inst)->GetSlot(slot), arrayIndex);
    return true;
}

// Takes a bare slot as well. Finding no instance is not an error here: the call returns true
// having written nothing, where Variable_SetValue would raise a fatal error.
bool Variable_SetInstanceValue(int32_t target, int32_t slot, int32_t arrayIndex, RValue* value) {
    InstanceWorld* w = Instance_World();
    if (target < 0 && target != -3) return false;
    if (!w) return true;
    auto set = [&](CInstance* i) { Array_SetValue(ObjectOf(i)->GetSlot(slot), value, arrayIndex); };
    if (target == -3) {
        InstanceWorld_Walk(w, InstanceListKind::Room, 0, [&](CInstance* i) {
            if (w->IsActive(i)) set(i);
            return true;
        });
    } else if (IsInstanceId(target)) {
        if (CInstance* i = LiveById(w, target)) set(i);
    } else {
        InstanceWorld_Walk(w, InstanceListKind::Object, target, [&](CInstance* i) {
            if (w->IsActive(i)) set(i);
            return true;
        });
        InstanceWorld_Walk(w, InstanceListKind::PendingChange, target, [&](CInstance* i) {
            if (w->IsActive(i) && w->ObjectIndex(i) == target) set(i);
            return true;
        });
    }
    return true;
}

const char* Variable_GetTargetObjectName(int32_t target) {
    InstanceWorld* w = Instance_World();
    const char* name = nullptr;
    if (w) {
        if (target == -3) {
            CInstance* i = FirstActive(w, InstanceListKind::Room, 0);
            if (!i) {
                // Only an empty room sets the not-found flag. An unknown object or instance id
                // just gives the placeholder name.
                Variable_SetNotFound(true);
                return "<unknown_object>";
            }
            name = w->ObjectName(w->ObjectIndex(i));
        } else if (target >= 0 && target < VARIABLE_SLOT_BASE) {
            name = w->ObjectName(target);
        } else if (IsInstanceId(target)) {
            if (CInstance* i = LiveById(w, target)) name = w->ObjectName(w->ObjectIndex(i));
        }
    }
    return name ? name : "<unknown_object>";
}

// ---------------------------------------------------------------- global object and scope chain

bool Variable_GetGlobal(int32_t id, int32_t arrayIndex, RValue* out) {
    QDObjectBase* g = Variable_GlobalObject();
    if (!g || (g->slotCount == 0 && !g->slots && !g->slotMap) || id < VARIABLE_SLOT_BASE) return false;
    bool ok = Array_GetElement(out, g->GetSlot(id - VARIABLE_SLOT_BASE), arrayIndex);
    // A global that was never assigned may still name a built-in function. The read then yields a
    // function reference carrying the native handler, which lets scripts use such a name as a
    // value. The bound on fn keeps script ids from indexing the function records.
    if (out->Kind() == VALUE_UNSET) {
        int32_t fn = -1;
        if (Function_Find(Variable_GetName(nullptr, -5, id), &fn) && fn >= 0 && fn < FUNCTION_ID_SCRIPT_BASE) {
            CScriptRef* ref = RValue_NewScriptRef(out);
            out->flags = 0;
            ref->nativeHandler = Function_Records()[fn].handler;
            return true;
        }
    }
    return ok;
}

void Variable_SetGlobal(int32_t id, int32_t arrayIndex, RValue* value) {
    QDObjectBase* g = Variable_GlobalObject();
    if (!g || id < VARIABLE_SLOT_BASE) return;
    // The global object is the collector's current owner while the value is stored. The push must
    // be matched by the pop below on every path, so no return may be added between them.
    GC_PushOwner(g);
    RValue* slot = g->GetSlot(id - VARIABLE_SLOT_BASE);
    bool wasUnset = slot->Kind() == VALUE_UNSET;
    uint32_t flags = slot->flags;
    Array_SetValue(slot, value, arrayIndex);
    // A new global gets all property attributes, and an existing one keeps what it had, whatever
    // the array write did to the flags.
    slot->flags = wasUnset ? PROPERTY_ALL : flags;
    GC_PopOwner();
}

namespace {
// The global scope chain: the global object, then the objects the script-object runtime links after it
// through their enclosing-scope links (the built-in namespace "tk"). A chain id is an instance-name slot
// (the shared numbering of every other object); the global object numbers its own slots by the global-name
// table while the generational collector is off, so there the id's name gives the slot.
constexpr int kChainLimit = 16;  // a linked cycle ends the walk instead of looping

// Translates a shared slot into the global object's own numbering. If "score" is instance slot 12
// but global slot 3, 12 becomes 3 for the global object and stays 12 for the others; -1 means the
// global table lacks the name.
int32_t ChainSlot(QDObjectBase* o, int32_t n) {
    if (o != Variable_GlobalObject() || Variable_GenerationalGC()) return n;
    const char* name = Variable_GetName(nullptr, VM_SCOPE_GLOBAL_CHAIN, VARIABLE_SLOT_BASE + n);
    return name ? g_Variables.tables.globalNames.Find(name) : -1;
}

// The first object of the chain whose slot for n is set, with that slot; null when none has it.
QDObjectBase* ChainFind(int32_t n, RValue** slot) {
    QDObjectBase* o = Variable_GlobalObject();
    for (int steps = 0; o && steps < kChainLimit; ++steps, o = o->enclosing) {
        const int32_t s = ChainSlot(o, n);
        // Peeking matters here: the search passes through several objects and must not leave new
        // slots behind in those that lack the variable.
        RValue* v = s >= 0 ? PeekSlot(o, s) : nullptr;
        if (IsSet(v)) {
            *slot = v;
            return o;
        }
    }
    return nullptr;
}
}  // namespace

bool Variable_GetInChain(int32_t id, int32_t arrayIndex, RValue* out) {
    // The old content of out is released before the search, so a name found nowhere leaves it
    // unset, not holding an earlier value.
    RValue_ReleaseToUndefined(out);
    out->kind = VALUE_UNSET;
    if (id < VARIABLE_SLOT_BASE) return false;
    RValue* s = nullptr;
    QDObjectBase* o = ChainFind(id - VARIABLE_SLOT_BASE, &s);
    if (!o) return false;
    if (JS_IsAccessorPair(s)) {
        // A built-in variable of the namespace: its getter runs with the holder as this.
        RValue result = RValue::Undefined();
        // The getter fills a local value and out receives it only when the call is done. The array
        // index is not applied to an accessor's result.
        JS_CallGetter(o, &result, s);
        *out = std::move(result);
        return true;
    }
    return Array_GetElement(out, s, arrayIndex);
}

void Variable_SetInChain(int32_t id, int32_t arrayIndex, RValue* value) {
    QDObjectBase* global = Variable_GlobalObject();
    if (id < VARIABLE_SLOT_BASE || !global) return;
    const int32_t n = id - VARIABLE_SLOT_BASE;
    RValue* slot = nullptr;
    QDObjectBase* target = ChainFind(n, &slot);
    // No object holds the name, so the assignment creates it on the global object. This is the
    // only case in which a chain write adds a variable.
    if (!target) {
        target = global;
        const int32_t s = ChainSlot(global, n);
        int32_t g = s;
        if (g < 0) {
            // A name the global object has no slot for yet gets one, as a global assignment would.
            const char* name = Variable_GetName(nullptr, VM_SCOPE_GLOBAL_CHAIN, id);
            // Without a known name there is nothing to register, so the number itself serves as
            // the slot. The comparison keeps the placeholder text from becoming a variable name.
            g = name && std::strcmp(name, "<unknown variable>") != 0 ? Variable_FindSlot(global, name) : n;
        }
        slot = global->GetSlot(g);
    }
    if (JS_IsAccessorPair(slot)) {
        JS_CallSetter(target, value, slot);
        return;
    }
    // The runtime's own bindings after the global object keep their attributes: a read-only one stays.
    if (target != global && !(slot->flags & PROPERTY_WRITABLE)) return;
    // The owner is the object that holds the slot, which may be a later one in the chain and not
    // the global object.
    GC_PushOwner(target);
    bool wasUnset = slot->Kind() == VALUE_UNSET;
    uint32_t flags = slot->flags;
    Array_SetValue(slot, value, arrayIndex);
    slot->flags = wasUnset ? PROPERTY_ALL : flags;
    GC_PopOwner();
}

// Deleting an absent name succeeds, and only a non-configurable one returns false. Just the first
// holder is cleared, so the same name further along the chain becomes visible afterwards.
bool Variable_DeleteInChain(int32_t id, int32_t) {
    if (id < VARIABLE_SLOT_BASE) return true;
    RValue* s = nullptr;
    if (!ChainFind(id - VARIABLE_SLOT_BASE, &s)) return true;
    if (!(s->flags & PROPERTY_CONFIGURABLE)) return false;
    RValue_ReleaseToUndefined(s);
    // The release leaves the slot undefined, which still counts as set; only the unset kind makes
    // the chain search pass over it.
    s->kind = VALUE_UNSET;
    return true;
}

// ---------------------------------------------------------------- global marks

void Variable_InitGlobalMarks() {
    // Frees an earlier block first, so calling this again does not leak it.
    Variable_FreeGlobalMarks();
    g_Variables.tables.globalMarks = static_cast<uint8_t*>(QD_ALLOC(GLOBAL_MARK_COUNT, true));
    g_Variables.tables.globalMarkCount = GLOBAL_MARK_COUNT;
}

void Variable_FreeGlobalMarks() {
    QD_FREE(g_Variables.tables.globalMarks);
    g_Variables.tables.globalMarks = nullptr;
    g_Variables.tables.globalMarkCount = 0;
}

bool Variable_IsMarkedGlobal(int32_t id) {
    int32_t n = id - VARIABLE_SLOT_BASE;
    // The limit is the current count, not the constant, since a loaded game can leave a shorter
    // table. Built-in ids give a negative n and are never marked.
    return n >= 0 && n < g_Variables.tables.globalMarkCount && g_Variables.tables.globalMarks[n] != 0;
}

// ---------------------------------------------------------------- saved games

void Variable_SaveGlobals(RValueWriter* out) {
    // Writes a count and the values, then a count and the marks, each mark as a full 32-bit
    // number. Variable_ReadGlobals relies on this order. Without a global object the value count
    // is written as 0.
    int32_t count = Variable_GlobalObject() ? Variable_GlobalCount() : 0;
    out->WriteS32(count);
    for (int32_t i = 0; i < count; ++i) RValue_Serialise(Variable_GlobalObject()->GetSlot(i), out);
    out->WriteS32(g_Variables.tables.globalMarkCount);
    for (int32_t i = 0; i < g_Variables.tables.globalMarkCount; ++i) out->WriteS32(g_Variables.tables.globalMarks[i]);
}

// Owns the values read from a save until they are committed or dropped; either call ends its life.
struct SavedGlobals {
    std::vector<RValue> values;
    std::vector<uint8_t> marks;
};

SavedGlobals* Variable_ReadGlobals(RValueReader* in, bool* formatChanged) {
    if (formatChanged) *formatChanged = false;
    int32_t count = in->ReadS32();
    // The count must equal this run's, because values are stored by slot without names. This is
    // the only failure that sets formatChanged; a section that breaks off later returns null with
    // it false.
    if (count != Variable_GlobalCount() || (count > 0 && !Variable_GlobalObject())) {
        if (formatChanged) *formatChanged = true;
        return nullptr;
    }
    // Read the whole section before touching the game, so a broken one changes nothing.
    auto* saved = new SavedGlobals;
    saved->values.resize(static_cast<size_t>(count));
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        RValue& v = saved->values[static_cast<size_t>(i)];
        v.v64 = 0;
        ok = RValue_Deserialise(&v, in);
    }
    int32_t markCount = ok ? in->ReadS32() : 0;
    // Checked before the resize: a negative count would turn into an enormous size, and no save
    // needs more than 10000 marks.
    if (ok && (markCount < 0 || markCount > GLOBAL_MARK_COUNT)) ok = false;
    if (ok) saved->marks.resize(static_cast<size_t>(markCount));
    for (int32_t i = 0; ok && i < markCount; ++i) saved->marks[static_cast<size_t>(i)] = in->ReadS32() != 0;
    if (!ok) {
        delete saved;  // the vector releases what was read
        return nullptr;
    }
    return saved;
}

void Variable_DropGlobals(SavedGlobals* saved) { delete saved; }

// Consumes the holder: its values move into the global slots and it is deleted, so the caller must
// not use or drop it afterwards. Null is accepted and does nothing.
void Variable_CommitGlobals(SavedGlobals* saved) {
    if (!saved) return;
    const int32_t count = static_cast<int32_t>(saved->values.size());
    for (int32_t i = 0; i < count && Variable_GlobalObject(); ++i) {
        RValue* slot = Variable_GlobalObject()->GetSlot(i);
        uint32_t flags = slot->flags;
        // The old value has to be released by hand, since the raw copy below overwrites the slot
        // without running any assignment.
        RValue_ReleaseToUndefined(slot);
        RValue& v = saved->values[static_cast<size_t>(i)];
        memcpy(static_cast<void*>(slot), &v, sizeof(RValue));  // take the content over as it stands
        // An array remembers the address of the value that owns it. After the byte copy that still
        // points into the holder, which is about to be deleted, so it is moved to the slot.
        if (slot->Kind() == VALUE_ARRAY && slot->pRefArray && slot->pRefArray->owner == &v)
            slot->pRefArray->owner = slot;
        // The attributes come from the running game's slot, not from the save.
        slot->flags = flags;
        v.flags = 0;
        // The slot now owns the content. Emptying the source keeps the holder's destructor from
        // releasing it a second time.
        v.kind = VALUE_UNDEFINED;
        v.v64 = 0;
    }
    const int32_t markCount = static_cast<int32_t>(saved->marks.size());
    // A save without marks removes the table, after which no global counts as marked.
    if (markCount == 0) {
        Variable_FreeGlobalMarks();
    } else {
        g_Variables.tables.globalMarks = static_cast<uint8_t*>(QD_REALLOC(g_Variables.tables.globalMarks, static_cast<size_t>(markCount)));
        memcpy(g_Variables.tables.globalMarks, saved->marks.data(), static_cast<size_t>(markCount));
        g_Variables.tables.globalMarkCount = markCount;
    }
    delete saved;
}

bool Variable_LoadGlobals(RValueReader* in) {
    // No formatChanged is asked for, so a section that breaks off gives the same message as a
    // differing count.
    SavedGlobals* saved = Variable_ReadGlobals(in, nullptr);
    if (!saved) {
        Error_Fatal("Save game format has changed");
        return false;
    }
    Variable_CommitGlobals(saved);
    return true;
}
