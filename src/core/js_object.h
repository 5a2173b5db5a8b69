// Script objects as the ECMAScript-style runtime sees them: properties with attributes in the flags word of
// their slot, prototype chains, accessor pairs, the three property hooks with their defaults, and the
// property reads and defines the interpreter and the library build on ([[Get]], [[GetOwnProperty]],
// [[CanPut]], [[DefineOwnProperty]], [[Delete]]).
//
// Rules a reader must know:
// - A property is the object's slot for the slot number the shared name table gives its name. Reads look
//   names up without adding them to the table (a name never registered is simply absent); only stores
//   register new names.
// - A function object's "prototype" is its slot 0, its prototype object; any other object's "prototype"
//   is an ordinary property (an Array's or an error's slot 0, the constructor back-link, is never reached).
// - A slot of kind unset is an absent property; an own property holding undefined counts as absent for
//   defines and for JS_CanPut.
// - [[GetOwnProperty]] results are views: no reference is taken and the receiver never releases them.
// - Hooks are found along the prototype chain and called with the object the search started from.
// - Operations that can fail return a completion (JS_DONE, JS_FAILED, JS_THROWN in to_number.h).
#pragma once
#include <cstdint>

#include "core/script_object.h"
#include "core/to_number.h"
#include "core/value.h"

class CScriptRef;

// ---- the runtime's shared objects (made by the library's start-up; null before it) ----
QDObjectBase* JS_ObjectPrototype();
void JS_SetObjectPrototype(QDObjectBase* proto);
QDObjectBase* JS_FunctionPrototype();
void JS_SetFunctionPrototype(QDObjectBase* proto);
// Whether the runtime has been started for this game (errors then travel as thrown error objects).
bool JS_RuntimeStarted();
void JS_SetRuntimeStarted(bool started);
// Everything above back to the start (the objects themselves belong to the collector).
void JS_ResetObjectState();

// ---- making objects ----
void JS_SetDefaultHooks(QDObjectBase* obj);
// Prototype change with the collector's write barrier.
void JS_SetPrototype(QDObjectBase* obj, QDObjectBase* proto);
// A plain object in out: prototype Object.prototype, extensible, class "Object", the default hooks.
QDObjectBase* JS_NewPlainObject(RValue* out);
// A fresh object whose "constructor" (attributes 6) is made, prototype Object.prototype: what slot 0 of
// objects made by constructors holds.
QDObjectBase* JS_NewConstructorLink(QDObjectBase* made);
// Stores an object value with attributes into a slot (release of the old content, write barrier).
void JS_StoreObjectInSlot(QDObjectBase* container, int32_t slot, QDObjectBase* stored, uint32_t attributes);
// An accessor pair (object kind 2, two slots, no prototype, class or hooks); its slots start unset.
QDObjectBase* JS_NewAccessorPair();
// Sets a pair's getter (slot 0) or setter (slot 1) to a function object (null: an accessor calling nothing).
void JS_SetAccessor(QDObjectBase* pair, int32_t slot, QDObjectBase* function);
bool JS_IsAccessorPair(const RValue* v);

// ---- reading ----
void JS_Get(QDObjectBase* obj, RValue* out, const char* name);
void JS_CallGetter(QDObjectBase* self, RValue* out, const RValue* property);
void JS_CallSetter(QDObjectBase* self, RValue* value, const RValue* property);
bool JS_Object_GetMember(const RValue* object, const RValue* key, RValue* out);

// ---- descriptors ----
int JS_ToPropertyDescriptor(RValue* out, const RValue* value);
void JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor);
bool JS_IsDataDescriptor(const RValue* d);
bool JS_IsGenericDescriptor(const RValue* d);

// A [[GetOwnProperty]] or JS_GetProperty result held as a view: never released.
struct JSPropertyView {
    RValue v;
    JSPropertyView() { v.kind = VALUE_UNSET; }
    ~JSPropertyView() { v.kind = VALUE_UNSET; }
    JSPropertyView(const JSPropertyView&) = delete;
    JSPropertyView& operator=(const JSPropertyView&) = delete;
};

// ---- hooks and look-ups ----
void JS_DefaultGetOwnProperty(QDObjectBase* obj, RValue* out, const char* name);
int JS_DefaultDefineOwnProperty(QDObjectBase* obj, const char* name, RValue* value, bool throwFlag);
void JS_DefaultDelete(QDObjectBase* obj, RValue* out, const char* name, bool throwFlag);
void JS_GetOwnProperty(QDObjectBase* obj, RValue* out, const char* name);
uint32_t JS_GetProperty(QDObjectBase* obj, RValue* out, const char* name);
bool JS_CanPut(QDObjectBase* obj, const char* name);
int JS_DefineOwnProperty(QDObjectBase* obj, const char* name, RValue* value, bool throwFlag);
int JS_DefineOwnPropertyByKey(QDObjectBase* obj, const RValue* key, RValue* value, bool throwFlag);
// [[Delete]] through the object's hook (else the default); out becomes a bool.
void JS_Delete(QDObjectBase* obj, RValue* out, const char* name, bool throwFlag);
// Defines a data property with attributes through the object's define hook (throw flag 0).
void JS_DefineValue(QDObjectBase* obj, const char* name, const RValue* value, uint32_t attributes);
// What JS_DefineValue does on an extensible object with the default hooks whose property of that name, if
// any, is a configurable data property (an object a reader is building): the value moved into the slot
// the name has (Variable_FindSlot, found once by the caller), with the attributes. value becomes undefined.
void JS_DefineNewData(QDObjectBase* obj, int32_t slot, RValue* value, uint32_t attributes);

// [[Put]]: a refused write gives 0 (TypeError "NoMessage" thrown with the throw flag); a setter found along
// the chain runs with this = obj; a new own property gets attributes 7, an existing one keeps its own.
int JS_Put(QDObjectBase* obj, RValue* value, const char* name, bool throwFlag);

// An own slot without making one (null when the object has none for the number).
RValue* JS_OwnSlot(QDObjectBase* obj, int32_t slot);
// The first object along the prototype chain from obj whose own slot is set; its slot, or null. The slot
// is a member's: on a function object the slot of the name "prototype" is its slot 0, as the property
// look-ups by name give it (a function's prototype object lives there).
RValue* JS_FindSlotInChain(QDObjectBase* obj, int32_t slot);
// The interpreter's member read of a slot number: own slot, then the prototypes; an accessor pair runs its
// getter with this = obj. Out is undefined when nothing has it.
void JS_ReadMember(QDObjectBase* obj, int32_t slot, RValue* out);
// The interpreter's member write: an accessor pair found along the chain runs its setter (a pair without
// one changes nothing); a read-only own property keeps its value; a new property gets attributes 7.
void JS_WriteMember(QDObjectBase* obj, int32_t slot, const RValue* value);

// The element store of an Array or Arguments object (slot 1), or null.
QDObjectBase* JS_ElementStore(QDObjectBase* obj);
