/*
 * Turns a target into a state and a starting cursor, then hands out instances one by one. State -1
 * gives a single instance and -2 walks the running room's active list; 0 walks an object's own
 * list, 1 and 2 the pending lists, and 3 is the end. Init must come first. Get reads the current
 * place, and Next steps past it.
 */
#include "world/instance_iterator.h"

#include "core/vm_exec.h"
#include "world/instance.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/step.h"

void InstanceIterator::Init(int32_t t, CInstance* self, CInstance* other) {
    node = nullptr;
    roomCursor = nullptr;
    object = nullptr;
    single = nullptr;
    target = t;
    position = 0;
    if (t == -1) {
        state = -1;
        single = Instance_Of(self);
    } else if (t == -2) {
        state = -1;
        single = Instance_Of(other);
    } else if (t == -3) {
        state = -2;
        CRoom* room = Room_Running();
        roomCursor = room ? room->activeInstances.first : nullptr;
    } else if (t >= 100000) {
        state = -1;
        single = Instance_Find(t);
    } else if (t < 0) {
        state = 3;  // noone, global and the other scopes name no instance
    } else {
        state = 0;
        object = Object_Get(t);
        if (object) {
            node = object->allInstances.first;
            // An empty list goes straight to state 1, so instances still waiting in the pending
            // lists are found.
            if (!node || !node->item) {
                node = nullptr;
                state = 1;
            }
        }
    }
}

CInstance* InstanceIterator::Get() {
    switch (state) {
    case -1: return single;
    case -2: return roomCursor;
    case 0: return node ? node->item : nullptr;
    case 1:
    case 2:
        // Past the object's own list: its instances waiting for an object change (state 1), then for an
        // activation (state 2).
        for (; state <= 2; ++state, position = 0) {
            const PendingInstanceLists& lists = Step_PendingLists();
            const PendingList& l = state == 1 ? lists.objectChange : lists.activation;
            // The cursor is a member, so Get moves it over entries of other objects and a repeated
            // Get returns the same match.
            for (; position < l.count; ++position)
                if (l.items[position]->object_index == target) return l.items[position];
        }
        return nullptr;
    default: return nullptr;
    }
}

void InstanceIterator::Next() {
    switch (state) {
    case -1: single = nullptr; break;
    case -2: if (roomCursor) roomCursor = roomCursor->listNext; break;
    case 0:
        node = node ? node->next : nullptr;
        if (!node || !node->item) {
            node = nullptr;
            state = 1;
            position = 0;
        }
        break;
    case 1:
    case 2: {
        const PendingList& l = state == 1 ? Step_PendingLists().objectChange : Step_PendingLists().activation;
        // Get left the cursor on the entry it returned, so one step passes it.
        if (position < l.count) {
            ++position;
        } else {
            position = 0;
            ++state;
        }
        break;
    }
    default: break;
    }
}
