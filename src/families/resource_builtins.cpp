// The resource family's script, asset and object built-ins and its registration table.
#include "families/resource_builtins.h"

#include "core/console.h"
#include "core/error_report.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/script.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "assets/background_table.h"
#include "assets/sprite_table.h"
#include "audio/sound_table.h"
#include "draw/asset_builtins.h"
#include "draw/font.h"
#include "runner/constants.h"
#include "world/timeline.h"
#include "runner/gen8_header.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
CObjectType* ObjectArg(const RValue* a, int argc) {
    return argc >= 1 && Object_Exists(BuiltinArgs{a, argc, 0}.Int(-1)) ? Object_Get(BuiltinArgs{a, argc, 0}.Int(-1))
                                                                       : nullptr;
}

// A script receives at most this many values; the rest are dropped without a report.
constexpr int kScriptExecuteMaxArgs = 15;
}  // namespace

// ---- scripts ----

void F_ScriptExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, argc >= 1 && Script_Exists(BuiltinArgs{args, argc, 0}.Int(-1)) ? 1.0 : 0.0);
}

void F_ScriptGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetString(&result, argc >= 1 ? Script_GetName(BuiltinArgs{args, argc, 0}.Int(-1)) : "<undefined>");
}

void F_ScriptGetText(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    CScript* s = argc >= 1 ? Script_Get(BuiltinArgs{args, argc, 0}.Int(-1)) : nullptr;
    if (!s) {
        RValue_SetString(&result, "");
        return;
    }
    char* text = s->GetText();
    RValue_SetString(&result, text ? text : "");
    QD_FREE(text);
}

// Runs the script named by the first argument with copies of up to 15 following arguments; the
// script's return value is the result. Without any argument there is no script to name: it reports
// like a missing script and reads nothing.
void F_ScriptExecute(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t index = argc >= 1 && args[0].Kind() != VALUE_OBJECT ? QDGetInt32(args, 0, argc) : -1;
    if (!Script_Exists(index)) {
        Error_Report("Trying to execute non-existing script.", false);
        return;
    }
    const int n = (argc < kScriptExecuteMaxArgs + 1 ? argc : kScriptExecuteMaxArgs + 1) - 1;
    RValue copies[kScriptExecuteMaxArgs + 1];
    for (int i = 0; i < n; ++i) copies[i] = args[i + 1];
    RValue local;
    local.kind = VALUE_UNDEFINED;
    Script_Perform(index, self, other, n, &local, n > 0 ? copies : nullptr);
    RValue_ReleaseToUndefined(&result);
    result = local;
}

// ---- asset lookups by name ----

bool Asset_GetIndexByName(const char* name, RValue* result) {
    RValue_SetReal(result, -1.0);
    if (!name) return false;
    int32_t (*const order[])(const char*) = {Sprite_FindByName, Sound_Find,      Object_FindByName,
                                             Audio_Find,        Background_FindByName, Font_FindByName,
                                             TimeLine_Find,     Script_Find,     Room_Find};
    for (auto find : order) {
        const int32_t index = find(name);
        if (index >= 0) {
            RValue_SetReal(result, double(index));
            return true;
        }
    }
    if (const RValue* c = Code_Constant_FindExact(name)) {
        RValue copy(*c);
        RValue_ReleaseToUndefined(result);
        *result = std::move(copy);
        return true;
    }
    return false;
}

void F_AssetGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Asset_GetIndexByName(BuiltinArgs{args, argc, 0}.Text(nullptr), &result);
}

// The kind of the first asset with the name, searched in an order of its own (objects before sprites,
// scripts before rooms), which differs from asset_get_index's.
void F_AssetGetType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, -1.0);
    const char* name = BuiltinArgs{args, argc, 0}.Text(nullptr);
    if (!name) return;
    const struct {
        int32_t (*find)(const char*);
        int kind;
    } order[] = {{Object_FindByName, 0}, {Sprite_FindByName, 1}, {Sound_Find, 2}, {Audio_Find, 2},
                 {Background_FindByName, 4}, {Font_FindByName, 7}, {TimeLine_Find, 8}, {Script_Find, 6},
                 {Room_Find, 3}};
    for (const auto& o : order) {
        if (o.find(name) >= 0) {
            RValue_SetReal(&result, o.kind);
            return;
        }
    }
}

// ---- objects ----

void F_ObjectExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, ObjectArg(args, argc) ? 1.0 : 0.0);
}
void F_ObjectGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CObjectType* t = ObjectArg(args, argc);
    RValue_SetString(&result, t && t->name ? t->name : "<undefined>");
}
void F_ObjectGetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CObjectType* t = ObjectArg(args, argc);
    RValue_SetReal(&result, t ? t->sprite : -1);
}
void F_ObjectGetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CObjectType* t = ObjectArg(args, argc);
    RValue_SetReal(&result, t ? t->mask : -1);
}
void F_ObjectGetParent(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CObjectType* t = ObjectArg(args, argc);
    RValue_SetReal(&result, t ? t->parentIndex : -1);
}
QD_BUILTIN(F_ObjectGetDepth) {
    const CObjectType* t = ObjectArg(args, argc);
    RValue_SetReal(&result, t ? t->depth : -1);
}
static void FlagResult(RValue& result, int argc, RValue* args, uint32_t bit) {
    const CObjectType* t = ObjectArg(args, argc);
    RValue_SetReal(&result, t && (t->flags & bit) ? 1.0 : 0.0);
}
void F_ObjectGetSolid(RValue& r, CInstance*, CInstance*, int argc, RValue* a) { FlagResult(r, argc, a, OBJECT_FLAG_SOLID); }
void F_ObjectGetVisible(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    FlagResult(r, argc, a, OBJECT_FLAG_VISIBLE);
}
void F_ObjectGetPersistent(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    FlagResult(r, argc, a, OBJECT_FLAG_PERSISTENT);
}
void F_ObjectGetPhysics(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const CObjectType* t = ObjectArg(args, argc);
    RValue_SetReal(&result, t ? t->usesPhysics : 0);
}

// The parent index is compared before it is looked up, so -1 is every parentless object's ancestor.
// The walk is bounded by the table's size so that a parent chain that loops ends.
void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, 0.0);
    const CObjectType* t = ObjectArg(args, argc);
    const int32_t ancestor = BuiltinArgs{args, argc, 1}.Int(-1);
    for (int32_t steps = 0; t && steps <= Object_Count(); ++steps) {
        const int32_t p = t->parentIndex;
        if (p == ancestor) {
            RValue_SetReal(&result, 1.0);
            return;
        }
        t = Object_Exists(p) ? Object_Get(p) : nullptr;
    }
}

void F_ObjectSetSprite(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (CObjectType* t = ObjectArg(args, argc); t && argc >= 2) t->sprite = BuiltinArgs{args, argc, 1}.Int(-1);
}
void F_ObjectSetMask(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (CObjectType* t = ObjectArg(args, argc); t && argc >= 2) t->mask = BuiltinArgs{args, argc, 1}.Int(-1);
}
QD_BUILTIN(F_ObjectSetDepth) {
    if (CObjectType* t = ObjectArg(args, argc); t && argc >= 2) t->depth = BuiltinArgs{args, argc, 1}.Int(-1);
}
static void SetFlag(int argc, RValue* args, uint32_t bit) {
    CObjectType* t = ObjectArg(args, argc);
    if (!t || argc < 2) return;
    if (BuiltinArgs{args, argc, 1}.Bool(false))
        t->flags |= bit;
    else
        t->flags &= ~bit;
}
void F_ObjectSetSolid(RValue&, CInstance*, CInstance*, int argc, RValue* a) { SetFlag(argc, a, OBJECT_FLAG_SOLID); }
void F_ObjectSetVisible(RValue&, CInstance*, CInstance*, int argc, RValue* a) { SetFlag(argc, a, OBJECT_FLAG_VISIBLE); }
void F_ObjectSetPersistent(RValue&, CInstance*, CInstance*, int argc, RValue* a) {
    SetFlag(argc, a, OBJECT_FLAG_PERSISTENT);
}
void F_ObjectSetCollisions(RValue&, CInstance*, CInstance*, int argc, RValue* a) {
    SetFlag(argc, a, OBJECT_FLAG_IN_TREE);
}
void F_ObjectAdd(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, Object_Add()); }
void F_ObjectEventAdd(RValue&, CInstance*, CInstance*, int, RValue*) {
    MainConsole()->Output("object_event_add :: deprecated function\n");
}

// ---- rooms ----

void F_RoomExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(&result, argc >= 1 && Room_Exists(BuiltinArgs{args, argc, 0}.Int(-1)) ? 1.0 : 0.0);
}
void F_RoomGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetString(&result, argc >= 1 ? Room_GetName(BuiltinArgs{args, argc, 0}.Int(-1)) : "<undefined>");
}
void F_RoomAdd(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, Room_Add()); }

namespace {
CRoom* RoomArg(const RValue* a, int argc) { return argc >= 1 ? Room_Get(BuiltinArgs{a, argc, 0}.Int(-1)) : nullptr; }
// A view slot 0..7 of the room, else null.
RoomView* ViewArg(const RValue* a, int argc) {
    CRoom* room = RoomArg(a, argc);
    const int32_t slot = BuiltinArgs{a, argc, 1}.Int(-1);
    return room && argc >= 2 && slot >= 0 && slot < 8 ? &room->views[slot] : nullptr;
}
}  // namespace

void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (CRoom* r = RoomArg(args, argc); r && argc >= 2) r->width = BuiltinArgs{args, argc, 1}.Int(-1);
}
void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (CRoom* r = RoomArg(args, argc); r && argc >= 2) r->height = BuiltinArgs{args, argc, 1}.Int(-1);
}
void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (CRoom* r = RoomArg(args, argc); r && argc >= 2) r->persistent = BuiltinArgs{args, argc, 1}.Bool(false);
}
void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (CRoom* r = RoomArg(args, argc); r && argc >= 3) {
        r->colour = uint32_t(BuiltinArgs{args, argc, 1}.Int(-1));
        r->showColour = BuiltinArgs{args, argc, 2}.Bool(false);
    }
}
void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (CRoom* r = RoomArg(args, argc); r && argc >= 2) r->enableViews = BuiltinArgs{args, argc, 1}.Bool(false);
}
void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const RoomView* v = ViewArg(args, argc);
    RValue_SetReal(&result, v ? v->cameraId : -1);
}
void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (RoomView* v = ViewArg(args, argc); v && argc >= 3) v->cameraId = BuiltinArgs{args, argc, 2}.Int(-1);
}
