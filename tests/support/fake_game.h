// Test doubles for what the core runtime reaches through interfaces: a small room of instances (FakeWorld)
// and a small compiled game that links through CompiledLinkRecord (FakeGame_Fill).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/compiled_link.h"
#include "core/instance_fwd.h"
#include "core/script_object.h"

struct FakeInstance : QDObjectBase {
    int32_t id;
    int32_t objectIndex;
    bool marked = false;
    bool deactivated = false;
    FakeInstance(int32_t id_, int32_t objectIndex_);
    CInstance* Inst() { return reinterpret_cast<CInstance*>(this); }
    static FakeInstance* Of(CInstance* i) { return reinterpret_cast<FakeInstance*>(i); }
};

class FakeWorld : public InstanceWorld {
public:
    std::vector<FakeInstance*> room;
    std::map<int32_t, std::vector<FakeInstance*>> objectLists;
    std::vector<FakeInstance*> pendingChange;
    std::vector<FakeInstance*> pendingActivation;
    std::map<int32_t, std::string> objectNames;
    std::map<int32_t, int32_t> parents;  // object -> parent object

    FakeWorld();
    ~FakeWorld() override;
    // A new instance in the room and in its object type's list (the world owns it).
    FakeInstance* Add(int32_t id, int32_t objectIndex);

    QDObjectBase* AsObject(CInstance* inst) override;
    CInstance* Find(int32_t id) override;
    bool IsMarked(CInstance* inst) override { return FakeInstance::Of(inst)->marked; }
    bool IsDeactivated(CInstance* inst) override { return FakeInstance::Of(inst)->deactivated; }
    int32_t ObjectIndex(CInstance* inst) override { return FakeInstance::Of(inst)->objectIndex; }
    int32_t InstanceId(CInstance* inst) override { return FakeInstance::Of(inst)->id; }
    bool ObjectExists(int32_t objectIndex) override { return objectNames.count(objectIndex) != 0; }
    const char* ObjectName(int32_t objectIndex) override;
    bool ObjectIsOrInherits(int32_t instObjectIndex, int32_t objectIndex) override;
    void Visit(InstanceListKind list, int32_t objectIndex, Visitor visit, void* context) override;

private:
    std::vector<FakeInstance*>* ListOf(InstanceListKind list, int32_t objectIndex);
    std::vector<FakeInstance*> owned_;
};

// ---- the fake compiled game ----
// Entries: 0 tkl_Script_add3, 1 tkl_Object_oPlayer_Step_0, 2 tkl_Script_callstack, 3 tkl_RoomCC_room0_1_Create.
// Variable records: hp, score (instance slots 0, 1), x (built-in), speed_bonus (runner assigns).
// Function records: fake_add, debug_get_callstack (and, with FakeGame_UseMissingFunction, no_such_builtin).
extern VariableNameRecord g_FakeVar_hp, g_FakeVar_score, g_FakeVar_x, g_FakeVar_bonus;
extern FunctionNameRecord g_FakeFn_add, g_FakeFn_callstack, g_FakeFn_missing;
extern RValue g_FakeCallstackResult;  // what tkl_Script_callstack got from debug_get_callstack
void FakeGame_Fill(CompiledLinkRecord* record);
void FakeGame_UseMissingFunction(bool on);
void FakeGame_Reset();  // name records back to the generator's values
