// What the core runtime needs of room instances before the world is linked in: identity, the marks that make
// an instance live or not, its object type, and the lists that with-statements and variable access walk.
// The world fills `g_InstanceWorld`; tests install fakes.
#pragma once
#include "core/vm_inline_context.h"
#include <cstdint>
#include <type_traits>

class CInstance;
class QDObjectBase;

enum class InstanceListKind {
    Room,               // the current room's active instance list, in list order
    Object,             // one object type's list of its own and its descendants' instances
    PendingChange,      // the pending object-change list of the step
    PendingActivation,  // the pending activation list of the step
};

class InstanceWorld {
public:
    virtual ~InstanceWorld() = default;
    // An instance is also a script object; its variables live in that part.
    virtual QDObjectBase* AsObject(CInstance* inst) = 0;
    // Whether AsObject gives the instance's own address (its script object is its first base): the
    // interpreter then takes the address as it stands, with no call.
    bool objectAtInstance = false;
    // The instance with that id (100000 and up) whatever its marks, or null.
    virtual CInstance* Find(int32_t id) = 0;
    virtual bool IsMarked(CInstance* inst) = 0;       // marked for destruction
    virtual bool IsDeactivated(CInstance* inst) = 0;
    virtual int32_t ObjectIndex(CInstance* inst) = 0;
    // The instance's id (100000 and up): error texts print self as its id.
    virtual int32_t InstanceId(CInstance* inst) = 0;
    // Object types: existence, name (null when none) and the parent chain test.
    virtual bool ObjectExists(int32_t objectIndex) = 0;
    virtual const char* ObjectName(int32_t objectIndex) = 0;
    // True when objectIndex is ancestor or equal to (through the parent chain of) the type instOb.
    virtual bool ObjectIsOrInherits(int32_t instObjectIndex, int32_t objectIndex) = 0;
    // Calls visit for the instances of a list in order, whatever their marks, until it returns false;
    // objectIndex names the object for InstanceListKind::Object.
    using Visitor = bool (*)(CInstance* inst, void* context);
    virtual void Visit(InstanceListKind list, int32_t objectIndex, Visitor visit, void* context) = 0;

    bool IsActive(CInstance* inst) { return !IsMarked(inst) && !IsDeactivated(inst); }
};

// The interpreter's host for instances (set at start-up by the world; every variable access of an
// instance reads it, in line).
inline InstanceWorld* Instance_World() { return VM_InlineContext().world; }
inline void Instance_SetWorld(InstanceWorld* value) { VM_InlineContext().world = value; }

// Walks a list with a callable: f(CInstance*) returns true to go on, false to stop.
template <typename F>
void InstanceWorld_Walk(InstanceWorld* w, InstanceListKind list, int32_t objectIndex, F&& f) {
    using Fn = std::remove_reference_t<F>;
    w->Visit(list, objectIndex, [](CInstance* i, void* c) { return static_cast<bool>((*static_cast<Fn*>(c))(i)); }, &f);
}
