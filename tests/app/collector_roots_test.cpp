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
