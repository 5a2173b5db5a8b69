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
#include "audio/engine/voice_table.h"
#include "audio/legacy/sound_table.h"
#include "draw/asset_builtins.h"
#include "draw/font.h"
#include "runner/constants.h"
#include "world/timeline.h"
#include "runner/gen8_header.h"
#include "world/object_type.h"
#include "world/room.h"

namespace {
// Turns the arguments of script calls into reads and writes on the asset tables. Most rows share
// one path: ObjectArg, RoomArg or ViewArg resolves the leading arguments to a pointer or null, a
// getter then answers a fixed fallback for null, and a setter does nothing without a target or
// with too few arguments. Script execution and the two lookups by name work differently: the first
// hands copied arguments to the script, the others try one finder per asset kind in a fixed order,
// where the first hit wins.
CObjectType* ObjectArg(const RValue* a, int argc) {
    return argc >= 1 && Object_Exists(BuiltinArgs{a, argc, 0}.Int(-1)) ? Object_Get(BuiltinArgs{a, argc, 0}.Int(-1))
                                                                       : nullptr;
}

// A script receives at most this many values; the rest are dropped without a report.
constexpr int kScriptExecuteMaxArgs = 15;
}  // namespace

// ---- scripts ----

QD_BUILTIN(F_ScriptExists) {
    RValue_SetReal(&result, argc >= 1 && Script_Exists(BuiltinArgs{args, argc, 0}.Int(-1)) ? 1.0 : 0.0);
}

QD_BUILTIN(F_ScriptGetName) {
    RValue_SetString(&result, argc >= 1 ? Script_GetName(BuiltinArgs{args, argc, 0}.Int(-1)) : "<undefined>");
}

QD_BUILTIN(F_ScriptGetText) {
    // An unknown script and a script without text both answer "", so the result does not tell them
    // apart.
    CScript* s = argc >= 1 ? Script_Get(BuiltinArgs{args, argc, 0}.Int(-1)) : nullptr;
    if (!s) {
        RValue_SetString(&result, "");
        return;
    }
    char* text = s->GetText();
    RValue_SetString(&result, text ? text : "");
    // The text buffer belongs to this function and is freed only after the result has been set
    // from it.
    QD_FREE(text);
}

// Runs the script named by the first argument with copies of up to 15 following arguments; the
// script's return value is the result. Without any argument there is no script to name: it reports
// like a missing script and reads nothing.
QD_BUILTIN(F_ScriptExecute) {
    // An object value is not converted to a number; it counts as -1 and ends in the report below.
    const int32_t index = argc >= 1 && args[0].Kind() != VALUE_OBJECT ? BuiltinArgs{args, argc}.Int() : -1;
    if (!Script_Exists(index)) {
        // After the report the function returns without touching result.
        Error_Report("Trying to execute non-existing script.", false);
        return;
    }
    // The script index is not passed on, hence the -1: one argument gives n = 0, four give 3, and
    // twenty are cut to 16 and give 15.
    const int n = (argc < kScriptExecuteMaxArgs + 1 ? argc : kScriptExecuteMaxArgs + 1) - 1;
    RValue copies[kScriptExecuteMaxArgs + 1];
    // The script works on slots of its own, so assigning to one of its arguments does not
    // overwrite the caller's array.
    for (int i = 0; i < n; ++i) copies[i] = args[i + 1];
    // The return value is collected here, and result keeps its old content until the script has
    // finished. A script that returns nothing leaves undefined.
    RValue local = RValue::Undefined();
    Script_Perform(index, self, other, n, &local, n > 0 ? copies : nullptr);
    RValue_ReleaseToUndefined(&result);
    result = local;
}

// ---- asset lookups by name ----

bool Asset_GetIndexByName(const char* name, RValue* result) {
    // Set first, so that both failing returns below leave -1 behind.
    RValue_SetReal(result, -1.0);
    if (!name) return false;
    // The order decides between equal names: a sprite and an object both called "door" give the
    // sprite's index. The number alone does not say which kind was found.
    int32_t (*const order[])(const char*) = {Sprite_FindByName, Sound_Find,      Object_FindByName,
                                             Audio_Find,        Background_FindByName, Font_FindByName,
                                             TimeLine_Find,     Script_Find,     Room_Find};
    for (auto find : order) {
        const int32_t index = find(name);
        // 0 is a valid index, so only negative values mean not found.
        if (index >= 0) {
            RValue_SetReal(result, double(index));
            return true;
        }
    }
    // Constants come last, so an asset hides a constant of the same name.
    if (const RValue* c = Code_Constant_FindExact(name)) {
        // The constant's entry stays as it is; only this copy is moved out. The result takes the
        // constant's own kind of value, not necessarily a number.
        RValue copy(*c);
        RValue_ReleaseToUndefined(result);
        *result = std::move(copy);
        return true;
    }
    return false;
}

QD_BUILTIN(F_AssetGetIndex) {
    Asset_GetIndexByName(BuiltinArgs{args, argc, 0}.Text(nullptr), &result);
}

// The kind of the first asset with the name, searched in an order of its own (objects before sprites,
// scripts before rooms), which differs from asset_get_index's.
QD_BUILTIN(F_AssetGetType) {
    RValue_SetReal(&result, -1.0);
    const char* name = BuiltinArgs{args, argc, 0}.Text(nullptr);
    if (!name) return;
    // Both sound finders answer 2. With an object and a sprite of the same name this gives 0, the
    // object, while asset_get_index gives the sprite's index, so the two answers can describe
    // different assets. Constants are not searched: their names give -1 here.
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

QD_BUILTIN(F_ObjectExists) {
    RValue_SetReal(&result, ObjectArg(args, argc) ? 1.0 : 0.0);
}
QD_BUILTIN(F_ObjectGetName) {
    const CObjectType* t = ObjectArg(args, argc);
    // An object that exists but has no name answers the same "<undefined>" as a missing one.
    RValue_SetString(&result, t && t->name ? t->name : "<undefined>");
}
// The member pointer picks the field, and the last argument is the answer when there is no such
// object.
QD_BUILTIN(F_ObjectGetSprite) { AssetBuiltins_Field(result, ObjectArg(args, argc), &CObjectType::sprite, -1); }
QD_BUILTIN(F_ObjectGetMask) { AssetBuiltins_Field(result, ObjectArg(args, argc), &CObjectType::mask, -1); }
QD_BUILTIN(F_ObjectGetParent) { AssetBuiltins_Field(result, ObjectArg(args, argc), &CObjectType::parentIndex, -1); }
QD_BUILTIN(F_ObjectGetDepth) { AssetBuiltins_Field(result, ObjectArg(args, argc), &CObjectType::depth, -1); }
// A missing object gives 0 just like a cleared flag; object_exists is needed to tell them apart.
static void FlagResult(RValue& result, int argc, RValue* args, uint32_t bit) {
    const CObjectType* t = ObjectArg(args, argc);
    RValue_SetReal(&result, t && (t->flags & bit) ? 1.0 : 0.0);
}
QD_BUILTIN(F_ObjectGetSolid) { FlagResult(result, argc, args, OBJECT_FLAG_SOLID); }
QD_BUILTIN(F_ObjectGetVisible) {
    FlagResult(result, argc, args, OBJECT_FLAG_VISIBLE);
}
QD_BUILTIN(F_ObjectGetPersistent) {
    FlagResult(result, argc, args, OBJECT_FLAG_PERSISTENT);
}
// Falls back to 0 rather than -1, so a missing object reads as one without physics.
QD_BUILTIN(F_ObjectGetPhysics) { AssetBuiltins_Field(result, ObjectArg(args, argc), &CObjectType::usesPhysics, 0); }

// The parent index is compared before it is looked up, so -1 is every parentless object's ancestor.
// The walk is bounded by the table's size so that a parent chain that loops ends.
QD_BUILTIN(F_ObjectIsAncestor) {
    RValue_SetReal(&result, 0.0);
    const CObjectType* t = ObjectArg(args, argc);
    const int32_t ancestor = BuiltinArgs{args, argc, 1}.Int(-1);
    // With object 5 under 3 and 3 under 1, asking for 1 compares 3 in the first round and 1 in the
    // second, then answers 1. The walk starts at the parent, so an object is not its own ancestor
    // unless the chain loops back to it.
    for (int32_t steps = 0; t && steps <= Object_Count(); ++steps) {
        const int32_t p = t->parentIndex;
        if (p == ancestor) {
            RValue_SetReal(&result, 1.0);
            return;
        }
        // A parent index without an object ends the walk, but only after it was compared, so it
        // still counts as an ancestor.
        t = Object_Exists(p) ? Object_Get(p) : nullptr;
    }
}

QD_BUILTIN(F_ObjectSetSprite) {
    // The index is stored as given, without a check that such a sprite exists; the mask setter
    // does the same.
    if (CObjectType* t = ObjectArg(args, argc); t && argc >= 2) t->sprite = BuiltinArgs{args, argc, 1}.Int(-1);
}
QD_BUILTIN(F_ObjectSetMask) {
    if (CObjectType* t = ObjectArg(args, argc); t && argc >= 2) t->mask = BuiltinArgs{args, argc, 1}.Int(-1);
}
QD_BUILTIN(F_ObjectSetDepth) {
    if (CObjectType* t = ObjectArg(args, argc); t && argc >= 2) t->depth = BuiltinArgs{args, argc, 1}.Int(-1);
}
static void SetFlag(int argc, RValue* args, uint32_t bit) {
    CObjectType* t = ObjectArg(args, argc);
    // Without a second argument the flag stays as it is; the false fallback below does not clear
    // it.
    if (!t || argc < 2) return;
    if (BuiltinArgs{args, argc, 1}.Bool(false))
        t->flags |= bit;
    else
        t->flags &= ~bit;
}
QD_BUILTIN(F_ObjectSetSolid) { SetFlag(argc, args, OBJECT_FLAG_SOLID); }
QD_BUILTIN(F_ObjectSetVisible) { SetFlag(argc, args, OBJECT_FLAG_VISIBLE); }
QD_BUILTIN(F_ObjectSetPersistent) {
    SetFlag(argc, args, OBJECT_FLAG_PERSISTENT);
}
// Changes the in-tree flag, not the solid one, so it is independent of object_set_solid.
QD_BUILTIN(F_ObjectSetCollisions) {
    SetFlag(argc, args, OBJECT_FLAG_IN_TREE);
}
QD_BUILTIN(F_ObjectAdd) { RValue_SetReal(&result, Object_Add()); }
// Only writes the console line: no argument is read, no event is added and result is not set.
QD_BUILTIN(F_ObjectEventAdd) {
    MainConsole()->Output("object_event_add :: deprecated function\n");
}

// ---- rooms ----

QD_BUILTIN(F_RoomExists) {
    RValue_SetReal(&result, argc >= 1 && Room_Exists(BuiltinArgs{args, argc, 0}.Int(-1)) ? 1.0 : 0.0);
}
QD_BUILTIN(F_RoomGetName) {
    RValue_SetString(&result, argc >= 1 ? Room_GetName(BuiltinArgs{args, argc, 0}.Int(-1)) : "<undefined>");
}
QD_BUILTIN(F_RoomAdd) { RValue_SetReal(&result, Room_Add()); }

namespace {
// Unlike ObjectArg this makes no existence test first, so it relies on Room_Get answering null for
// an index without a room.
CRoom* RoomArg(const RValue* a, int argc) { return argc >= 1 ? Room_Get(BuiltinArgs{a, argc, 0}.Int(-1)) : nullptr; }
// A view slot 0..7 of the room, else null.
RoomView* ViewArg(const RValue* a, int argc) {
    CRoom* room = RoomArg(a, argc);
    // Read before the argument count is tested; a missing slot becomes -1 and fails the range test
    // as well.
    const int32_t slot = BuiltinArgs{a, argc, 1}.Int(-1);
    return room && argc >= 2 && slot >= 0 && slot < 8 ? &room->views[slot] : nullptr;
}
}  // namespace

QD_BUILTIN(F_RoomSetWidth) {
    // Stored without a range check, so zero and negative sizes reach the room too.
    if (CRoom* r = RoomArg(args, argc); r && argc >= 2) r->width = BuiltinArgs{args, argc, 1}.Int(-1);
}
QD_BUILTIN(F_RoomSetHeight) {
    if (CRoom* r = RoomArg(args, argc); r && argc >= 2) r->height = BuiltinArgs{args, argc, 1}.Int(-1);
}
QD_BUILTIN(F_RoomSetPersistent) {
    if (CRoom* r = RoomArg(args, argc); r && argc >= 2) r->persistent = BuiltinArgs{args, argc, 1}.Bool(false);
}
QD_BUILTIN(F_RoomSetBackgroundColour) {
    // All three arguments are required, so the colour and its show flag change together or not at
    // all.
    if (CRoom* r = RoomArg(args, argc); r && argc >= 3) {
        // The cast keeps the bits: -1 is stored as 0xFFFFFFFF.
        r->colour = uint32_t(BuiltinArgs{args, argc, 1}.Int(-1));
        r->showColour = BuiltinArgs{args, argc, 2}.Bool(false);
    }
}
QD_BUILTIN(F_RoomSetViewEnabled) {
    if (CRoom* r = RoomArg(args, argc); r && argc >= 2) r->enableViews = BuiltinArgs{args, argc, 1}.Bool(false);
}
QD_BUILTIN(F_RoomGetCamera) {
    const RoomView* v = ViewArg(args, argc);
    // A missing room and a slot outside 0 to 7 both answer -1, so slot 8 does not read past the
    // views.
    RValue_SetReal(&result, v ? v->cameraId : -1);
}
QD_BUILTIN(F_RoomSetCamera) {
    // ViewArg vouches only for the room and the slot; the camera is the third argument and needs
    // its own count test.
    if (RoomView* v = ViewArg(args, argc); v && argc >= 3) v->cameraId = BuiltinArgs{args, argc, 2}.Int(-1);
}
