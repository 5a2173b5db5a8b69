// The collector's roots as start-up installs them: the running room's instances (active and
// deactivated) and the values of every data structure keep their objects; nothing else does.
#include "app/collector_roots.h"

#include <gtest/gtest.h>

#include "core/gc.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "lib/ds_list.h"
#include "lib/ds_tables.h"
#include "world/instance.h"
#include "world/room.h"

namespace {
bool Registered(const QDObjectBase* o) { return o->tableIndex >= 0 && Object_Table().items[o->tableIndex] == o; }
QDObjectBase* NewObject() { return QDObjectBase_Alloc(0, VALUE_UNSET, false); }
}  // namespace

TEST(CollectorRoots, RoomInstancesAndDataStructuresKeepTheirObjects) {
    Variable_InitTables(4, 4);
    App_InstallCollectorRoots();
    GC_Init(GC_INFO_FLAG_SCRIPT_OBJECTS);
    GC_SetBackground(false);

    CRoom* room = new CRoom();
    Room_SetRunning(room);
    auto* active = new CInstance(0, 0, 100001, -1, false);
    auto* asleep = new CInstance(0, 0, 100002, -1, false);
    room->activeInstances.Append(active);
    room->deactivatedInstances.Append(asleep);
    QDObjectBase* held = NewObject();
    active->AddObject("held", held, PROPERTY_ALL);
    QDObjectBase* heldAsleep = NewObject();
    asleep->AddObject("held", heldAsleep, PROPERTY_ALL);

    auto* list = new CDS_List();
    const int32_t slot = DS_Reserve<CDS_List>();
    DS_Put(slot, list);
    QDObjectBase* inList = NewObject();
    RValue v;
    v.kind = VALUE_OBJECT;
    v.pObj = inList;
    list->Add(v);

    QDObjectBase* loose = NewObject();
    GC_Step();
    EXPECT_TRUE(Registered(held));
    EXPECT_TRUE(Registered(heldAsleep));
    EXPECT_TRUE(Registered(inList));
    EXPECT_FALSE(Registered(loose));
    EXPECT_TRUE(Registered(active));

    // Out of the list, the object goes at the next full collection.
    list->Clear();
    GC_FullCollect();
    EXPECT_FALSE(Registered(inList));
    EXPECT_TRUE(Registered(held));

    DS_Release<CDS_List>(slot);
    delete list;
    room->activeInstances.Remove(active);
    room->deactivatedInstances.Remove(asleep);
    Room_SetRunning(nullptr);
    delete active;
    delete asleep;
    delete room;
    GC_FinalPass();
    GC_Init(0);
    GC_SetRoots(nullptr);
    QDObjectBase_DeleteFreeList();
    Variable_FreeTables();
}

// A value may name an instance after its room has deleted it (a global, an object's property, a data
// structure). The instance's block then stays as an empty object that is no instance, for as long as a
// value names it: collections read it safely and free it once nothing does. After the final pass an
// instance's block is freed at its deletion.
TEST(CollectorRoots, ValuesNamingADeletedInstanceKeepItsBlockUntilNoneDoes) {
    Variable_InitTables(4, 4);
    App_InstallCollectorRoots();
    GC_Init(GC_INFO_FLAG_SCRIPT_OBJECTS);
    GC_SetBackground(false);
    QDObjectBase* global = NewObject();
    GC_AdoptGlobalObject(global);
    Variable_SetGlobalObject(global);

    CRoom* room = new CRoom();
    Room_SetRunning(room);
    CInstance* gone = room->AddInstance(0, 0, -1);
    CInstance* stays = room->AddInstance(0, 0, -1);
    QDObjectBase* holder = NewObject();
    holder->AddObject("who", gone, PROPERTY_ALL);
    global->AddObject("who", gone, PROPERTY_ALL);
    auto* list = new CDS_List();
    const int32_t slot = DS_Reserve<CDS_List>();
    DS_Put(slot, list);
    RValue v;
    v.kind = VALUE_OBJECT;
    v.pObj = holder;
    list->Add(v);

    room->DeleteInstance(gone);
    const QDObjectBase* block = global->FindValue("who")->pObj;
    // Minor and full collections follow the values into the block and keep it.
    GC_Step();
    GC_FullCollect();
    for (QDObjectBase* o : {global, holder}) {
        const RValue* who = o->FindValue("who");
        ASSERT_NE(who, nullptr);
        EXPECT_EQ(who->pObj, block);
    }
    EXPECT_TRUE(Registered(block));
    EXPECT_EQ(block->kind, OBJECT_KIND_PLAIN);
    EXPECT_TRUE(Registered(stays));

    // One holder left keeps it; none, and it goes.
    list->Clear();
    GC_FullCollect();
    EXPECT_FALSE(Registered(holder));
    EXPECT_TRUE(Registered(block));
    RValue_ReleaseToUndefined(global->FindValue("who"));
    GC_FullCollect();
    EXPECT_FALSE(Registered(block));

    DS_Release<CDS_List>(slot);
    delete list;
    Room_SetRunning(nullptr);
    GC_FinalPass();
    // Past the final pass nothing is kept for the collector.
    const int32_t before = Object_Table().count;
    delete room;
    EXPECT_EQ(Object_Table().count, before);
    GC_Init(0);
    GC_SetRoots(nullptr);
    QDObjectBase_DeleteFreeList();
    Variable_FreeTables();
}
