/*
 * Stands in for a game's instances and its compiled code. FakeWorld installs itself as the
 * instance world and answers lookups from plain lists and maps that a test can edit directly.
 * FakeGame_Fill points a link record at static name records and an entry table, whose bodies reach
 * variables and built-ins through the ids held in those records. The records are shared globals,
 * so changes to them last until FakeGame_Reset.
 */
#include "support/fake_game.h"

#include <algorithm>

#include "core/ref_array.h"
#include "core/variable_ids.h"

FakeInstance::FakeInstance(int32_t id_, int32_t objectIndex_)
    : QDObjectBase(Variable_InstanceCount() > 0 ? Variable_InstanceCount() : 1, VALUE_UNSET),
      id(id_), objectIndex(objectIndex_) {
    kind = OBJECT_KIND_INSTANCE;
}

FakeWorld::FakeWorld() { Instance_SetWorld(this); }
FakeWorld::~FakeWorld() {
    // A later world may have taken over since; clearing only when this one is current leaves the
    // other installed.
    if (Instance_World() == this) Instance_SetWorld(nullptr);
    // An instance sits in several lists, but in owned_ once, so deleting through owned_ alone
    // frees it once.
    for (FakeInstance* i : owned_) delete i;
}

FakeInstance* FakeWorld::Add(int32_t id, int32_t objectIndex) {
    auto* i = new FakeInstance(id, objectIndex);
    owned_.push_back(i);
    room.push_back(i);
    objectLists[objectIndex].push_back(i);
    // A name given beforehand is kept; otherwise object 5 becomes "obj5". Having a name is also
    // what makes ObjectExists true.
    if (!objectNames.count(objectIndex)) objectNames[objectIndex] = "obj" + std::to_string(objectIndex);
    return i;
}

QDObjectBase* FakeWorld::AsObject(CInstance* inst) { return FakeInstance::Of(inst); }

CInstance* FakeWorld::Find(int32_t id) {
    for (FakeInstance* i : owned_)
        if (i->id == id) return i->Inst();
    return nullptr;
}

const char* FakeWorld::ObjectName(int32_t objectIndex) {
    auto it = objectNames.find(objectIndex);
    return it == objectNames.end() ? nullptr : it->second.c_str();
}

bool FakeWorld::ObjectIsOrInherits(int32_t instObjectIndex, int32_t objectIndex) {
    // Walks up the parents: with 2 -> 1 -> 0, asking whether 2 inherits 0 tries 2, 1, 0 and
    // succeeds. The guard ends the walk after 100 steps if the map holds a cycle.
    for (int32_t o = instObjectIndex, guard = 0; guard < 100; ++guard) {
        if (o == objectIndex) return true;
        auto it = parents.find(o);
        if (it == parents.end()) return false;
        o = it->second;
    }
    return false;
}

std::vector<FakeInstance*>* FakeWorld::ListOf(InstanceListKind list, int32_t objectIndex) {
    switch (list) {
    case InstanceListKind::Room: return &room;
    // Indexing creates an empty list for an unknown object, so the pointer is never null.
    case InstanceListKind::Object: return &objectLists[objectIndex];
    case InstanceListKind::PendingChange: return &pendingChange;
    case InstanceListKind::PendingActivation: return &pendingActivation;
    }
    return &room;
}

void FakeWorld::Visit(InstanceListKind list, int32_t objectIndex, Visitor visit, void* context) {
    const std::vector<FakeInstance*> items = *ListOf(list, objectIndex);  // a visit may add to the list
    for (FakeInstance* i : items)
        if (!visit(i->Inst(), context)) return;
}

// ---------------------------------------------------------------- the compiled game

VariableNameRecord g_FakeVar_hp{"hp", 0}, g_FakeVar_score{"score", 1}, g_FakeVar_x{"x", -1},
    g_FakeVar_bonus{"speed_bonus", -1};
FunctionNameRecord g_FakeFn_add{"fake_add", 0}, g_FakeFn_callstack{"debug_get_callstack", 0},
    g_FakeFn_missing{"no_such_builtin", 0};
RValue g_FakeCallstackResult;

namespace {
bool g_useMissing = false;
VariableNameRecord* g_varNames[] = {&g_FakeVar_hp, &g_FakeVar_score, &g_FakeVar_x, &g_FakeVar_bonus, nullptr};
FunctionNameRecord* g_fnNames[] = {&g_FakeFn_add, &g_FakeFn_callstack, nullptr, nullptr};

// script add3(a, b, c): return fake_add(a, b, c)
RValue& tkl_Script_add3(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceScope st("tkl_Script_add3");
    RValue_SetReal(&result, 0);
    st.frame.line = 1;
    Function_CallByIndex(self, other, result, argc, g_FakeFn_add.index, args);
    return result;
}

// oPlayer Step: hp = hp + 1; score = 10
void tkl_Object_oPlayer_Step_0(CInstance* self, CInstance*) {
    StackTraceScope st("tkl_Object_oPlayer_Step_0");
    RValue v;
    st.frame.line = 0;
    Variable_GetValue_Direct(self, g_FakeVar_hp.id, ARRAY_INDEX_WHOLE, &v);
    // Anything but a real counts as 0, so such an hp becomes 1 after this step, while 4 becomes 5.
    double hp = v.Kind() == VALUE_REAL ? v.val : 0;
    RValue n(hp + 1);
    Variable_SetValue_Direct(self, g_FakeVar_hp.id, ARRAY_INDEX_WHOLE, &n);
    st.frame.line = 1;
    RValue ten(10.0);
    Variable_SetValue_Direct(self, g_FakeVar_score.id, ARRAY_INDEX_WHOLE, &ten);
}

// script callstack(): calls debug_get_callstack from a nested frame on line 3
RValue& tkl_Script_callstack(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
    StackTraceScope st("tkl_Script_callstack");
    RValue_SetReal(&result, 0);
    st.frame.line = 2;
    // The callstack goes to the global for tests to inspect; the script's own result stays 0.
    Function_CallByIndex(self, other, g_FakeCallstackResult, 0, g_FakeFn_callstack.index, nullptr);
    return result;
}

void tkl_RoomCC_room0_1_Create(CInstance*, CInstance*) {}

// The bodies differ in signature, so the table holds one generic pointer type; a caller must cast
// back to the real type before calling.
#define QD_BODY(f) reinterpret_cast<void (*)()>(f)
CompiledFunctionEntry g_entries[] = {
    {"tkl_Script_add3", QD_BODY(tkl_Script_add3)},
    {"tkl_Object_oPlayer_Step_0", QD_BODY(tkl_Object_oPlayer_Step_0)},
    {"tkl_Script_callstack", QD_BODY(tkl_Script_callstack)},
    {"tkl_RoomCC_room0_1_Create", QD_BODY(tkl_RoomCC_room0_1_Create)},
};
}  // namespace

void FakeGame_Fill(CompiledLinkRecord* r) {
    r->assetFile = nullptr;
    r->assetFileLength = 0;
    r->globalVariableCount = 2;
    r->instanceVariableCount = 2;
    // Must equal the number of rows in g_entries.
    r->entryCount = 4;
    r->variableNames = g_varNames;
    // The flag is read only here, so it has to be set before filling. The last slot stays null
    // either way, keeping a null at the end of the list.
    g_fnNames[2] = g_useMissing ? &g_FakeFn_missing : nullptr;
    r->functionNames = g_fnNames;
    r->functions = g_entries;
    r->stackTraceHead = nullptr;
}

void FakeGame_UseMissingFunction(bool on) { g_useMissing = on; }

void FakeGame_Reset() {
    g_FakeVar_hp.id = 0;
    g_FakeVar_score.id = 1;
    g_FakeVar_x.id = -1;
    g_FakeVar_bonus.id = -1;
    g_FakeFn_add.index = g_FakeFn_callstack.index = g_FakeFn_missing.index = 0;
    g_useMissing = false;
    RValue_ReleaseToUndefined(&g_FakeCallstackResult);
}
