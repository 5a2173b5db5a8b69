// Push, pop and variable access: constants, variables of every scope, duplication, rotation.
#include <cstring>

#include "core/code.h"
#include "core/gc_arrays.h"
#include "core/instance_fwd.h"
#include "core/js_array.h"
#include "core/js_convert.h"
#include "core/js_object.h"
#include "core/ref_array.h"
#include "core/script_object.h"
#include "core/value_convert.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "core/string_table.h"
#include "core/vm_exec.h"
#include "core/debugger_hooks.h"
#include "core/vm_list.h"
#include "core/vm_opcodes.h"
#include "core/vm_stack.h"

// The game file's string table (index -> text), installed by the loader; tests install their own.

namespace {
// Carries values between the VM stack and the variables of each scope. The stack grows downwards,
// so a push lowers sp, a pop raises it, and every handler hands back the sp that execution goes on
// with. A general push or pop decodes its variable items into an Access, which ReadVariable or
// WriteVariable resolves by scope, while the short forms for locals, globals and built-ins skip
// that step. Failures travel back as a false result plus the shared range-error and not-found
// flags, which must be cleared before an access and looked at straight after it. Stores into
// script objects and locals are bracketed by GC_PushOwner and GC_PopOwner.
constexpr int32_t kWhole = ARRAY_INDEX_WHOLE;

// An id without a name gets a placeholder, so the result can go straight into a %s without a null
// test.
const char* VarName(VMExecFrame* f, int32_t scope, int32_t id) {
    const char* n = Variable_GetName(f->name, scope, id);
    return n ? n : "<unknown>";
}

// With no instance world installed the pointer is taken to be the object itself. A null instance
// comes back as null, which InstanceIdOf tests for.
QDObjectBase* ObjectOfInstance(CInstance* inst) {
    return Instance_World() && inst ? Instance_World()->AsObject(inst) : reinterpret_cast<QDObjectBase*>(inst);
}

int32_t InstanceIdOf(CInstance* inst) {
    // Self stands for its instance id in error texts; a self that is no room instance (the global
    // object of global initialisation) keeps the scope number.
    QDObjectBase* o = ObjectOfInstance(inst);
    // The null test has to come first, because kind is read through the pointer; the world test
    // guards the InstanceId call below, which goes through the world.
    if (!o || o->kind != OBJECT_KIND_INSTANCE || !Instance_World()) return VM_SCOPE_SELF;
    return Instance_World()->InstanceId(inst);
}

// The variable items of an access: index, then scope (then the stack objects of -9 and -10).
struct Access {
    // Stays -1 when the instruction has no operand and so names no variable.
    int32_t id = -1;
    int32_t scope = 0;
    // Stays kWhole, the variable as a whole, unless the reference says that an index lies on the
    // stack.
    int32_t index = kWhole;
    // Tells PopObjectAndKey that the scope came from the stack and not from the code, so that it
    // must be checked before objects are taken on its word.
    bool scopeFromStack = false;
};

// Decodes the variable items and returns the sp just past them. A reference with both items on the
// stack uses 8 bytes: the index at sp, the scope at sp + 4. The object and key of scopes -9 and
// -10 are left in place, since where they are taken relative to the value depends on the
// instruction.
const uint8_t* ReadAccess(Access& a, uint32_t word, const uint8_t* operand, const uint8_t* sp) {
    const int16_t imm = int16_t(word & 0xFFFF);
    // Without an operand there is no reference to read: the scope is the sign-extended low half of
    // the word (0xFFFF gives -1) and nothing is taken from the stack.
    if (!(word & VM_WORD_HAS_OPERAND)) {
        a.id = -1;
        a.scope = imm;
        return sp;
    }
    const uint32_t ref = VM_ReadU32(operand);
    a.id = int32_t(ref & VMREF_ID_MASK);
    // The flag is a negative one: when it is clear, an index item is on the stack and must be
    // taken before the scope, which lies under it.
    if (!(ref & VMREF_NO_INDEX)) {
        a.index = VMCell_I32(sp);
        sp += 4;
    }
    if (ref & VMREF_SCOPE_IMMEDIATE) {
        a.scope = VM_RefScope(ref, imm);
    } else {
        a.scope = VMCell_I32(sp);
        // With this flag the stack holds an instance's number counted from the first instance id,
        // so 3 stands for VM_FIRST_INSTANCE_ID + 3.
        if (ref & VMREF_SCOPE_INSTANCE) a.scope += VM_FIRST_INSTANCE_ID;
        a.scopeFromStack = true;
        sp += 4;
    }
    return sp;
}

// The element of an enclosing call's arguments object that scope -13 names with levels (bits 15-8 of the
// id): that many steps out along the chain of locals objects, the arguments object kept there under the
// name `arguments`, its element (id & 0xFF). Null when the chain, the object or the element is missing.
RValue* EnclosingArgument(VMExecFrame* f, int32_t id, QDObjectBase** holder = nullptr) {
    QDObjectBase* o = f->locals;
    // For id 0x0203 this walks two objects outwards from the running call's locals and element 3
    // is read there. Both callers deal with level 0 themselves, so at least one step is taken. A
    // chain that is too short leaves o null.
    for (int32_t level = (id >> 8) & 0xFF; o && level > 0; --level) o = o->enclosing;
    if (!o || !o->slotMap) return nullptr;
    const RValue* a = o->slotMap->Find(VARIABLE_ID_ARGUMENTS - VARIABLE_SLOT_BASE);
    if (!a || a->Kind() != VALUE_OBJECT || !a->pObj) return nullptr;
    // The elements are not on the arguments object itself: its slot 1 holds a second object, and
    // that one's slots are the arguments.
    RValue* s = a->pObj->GetSlot(1);
    if (!s || s->Kind() != VALUE_OBJECT || !s->pObj) return nullptr;
    QDObjectBase* store = s->pObj;
    const int32_t n = id & 0xFF;
    if (n >= store->slotCount) return nullptr;
    // The store is handed out because a write has to name it as the owner for the collector; it is
    // set only when the element exists.
    if (holder) *holder = store;
    return store->GetSlot(n);
}

// Returns one of two kinds of pointer. For the running call's own argument it is the caller's
// buffer, filled with an image of the stack cell, so writing through it would not reach the
// argument; for an enclosing call it is the stored element itself. A caller must compare the
// result with its buffer to know which it has.
RValue* ArgumentCell(int32_t id, VMExecFrame* f, RValue* aligned) {
    const int32_t n = id & 0xFF;
    if ((id & 0xFF00) == 0) {
        // The count is tested before the cell is read: with 2 arguments, n = 2 would address the
        // 16 bytes after the last one.
        if (n >= Code_CurrentArgCount() || !Code_CurrentArgs()) return nullptr;
        VMCell_LoadVar(aligned, reinterpret_cast<uint8_t*>(Code_CurrentArgs()) + 16 * n);
        return aligned;
    }
    return EnclosingArgument(f, id);
}

// Finds the nearest locals object, from the running call outwards, in which the slot is set. An
// unset slot does not end the search, so a variable of an outer call shows through it; a slot
// holding undefined does end it.
QDObjectBase* LocalsChainFind(VMExecFrame* f, int32_t slot) {
    for (QDObjectBase* o = f->locals; o; o = o->enclosing) {
        // An object with neither slots nor a map has no storage yet, so it is passed over without
        // asking it for a slot.
        if (o->slotCount == 0 && !o->slots && !o->slotMap) continue;
        RValue* s = o->GetSlot(slot);
        if (s && s->Kind() != VALUE_UNSET) return o;
    }
    return nullptr;
}

// The object (and, for -10, the key) that scopes -9 and -10 take from the stack; for -9 the member is the
// slot of the variable's id, and no key is made.
// A scope taken from the stack decides these items at run time: they are checked here against the running
// call's record (an unset object and a stopped frame when they are not there).
// A stack-object scope taken from the stack is the compiler's constant; one the code worked out at run time
// would have these items taken from whatever lies there: damaged code (VM_StackObjectScopeAt).
uint8_t* PopObjectAndKey(VMExecFrame* f, const Access& a, uint8_t* sp, RValue* obj, RValue* key) {
    if (a.scopeFromStack && !VM_StackObjectScopeAt(f->buffer, f->currentOffset)) {
        VM_Fail(f, "Damaged code: the instruction at %d takes a scope of %d from the stack that its code did not push "
                   "as a constant", f->currentOffset, a.scope);
        // Callers look at the frame's stopped flag, but obj and key are still given definite kinds
        // here so that neither is left holding an old value.
        obj->kind = VALUE_UNSET;
        key->kind = VALUE_UNDEFINED;
        return sp;
    }
    // The call record marks the end of the running call's operands. With exactly 16 bytes left
    // below it, scope -9 passes, as sp + 16 equals the record, while scope -10 needs 32 and fails.
    // Without the test the record's own bytes would be read as values.
    if (sp + (a.scope == VM_SCOPE_STACK_OBJECT_KEY ? 32 : 16) > f->callRecord) {
        VM_Fail(f, "Stack underflow");
        obj->kind = VALUE_UNSET;
        key->kind = VALUE_UNDEFINED;
        return sp;
    }
    // From here on obj stands for what the cell held, and the cell itself is given up by moving
    // sp; that is why the callers release obj when they are done with it.
    VMCell_LoadVar(obj, sp);
    sp += 16;
    if (a.scope == VM_SCOPE_STACK_OBJECT_KEY) {
        VMCell_LoadVar(key, sp);
        sp += 16;
    }
    return sp;
}

// The element index of an engine array taken by key: a number converts as the argument getters convert
// it, an int32 (or int64) gives its low 32 bits; other kinds give their payload's low word.
int32_t ArrayKeyIndex(const RValue& key) {
    switch (key.Kind()) {
    case VALUE_REAL: case VALUE_BOOL: return int32_t(Double_Low32(key.val));
    // The high half is dropped: a key of 0x100000005 gives index 5.
    case VALUE_INT64: return int32_t(uint32_t(uint64_t(key.v64)));
    default: return key.v32;
    }
}

// The object a member access of a plain value works on: a string, number or bool in a new wrapper object
// (out holds it); false for every other kind.
bool WrapPlainValue(const RValue& v, RValue* out) {
    switch (v.Kind()) {
    case VALUE_REAL: case VALUE_INT32: case VALUE_INT64: case VALUE_STRING: case VALUE_BOOL:
        // The runtime test comes first because the conversion belongs to the script runtime. A
        // conversion that reports success still counts only when it left a real object in out.
        return JS_RuntimeStarted() && F_JS_ToObject(out, &v) == JS_DONE && out->Kind() == VALUE_OBJECT && out->pObj;
    default: return false;
    }
}

// Reads the variable; false when the read failed.
bool ReadVariable(VMExecFrame* f, const Access& a, RValue* out, uint8_t*& sp, bool* notSet) {
    // A true result also covers errors raised in here: they leave undefined in out, so
    // PushVariable pushes that and adds no message of its own. False leaves the report to the
    // caller. Setting *notSet to false turns off the caller's check for an unset value. sp is a
    // reference because scopes -9 and -10 take further items from the stack.
    const int32_t id = a.id;
    switch (a.scope) {
    case VM_SCOPE_SELF: return Variable_GetValue_Direct(f->self, id, a.index, out);
    case VM_SCOPE_OTHER: return Variable_GetValue_Direct(f->other, id, a.index, out);
    // The flag makes ReportReadFailure say that no instance was found, instead of giving its
    // general message.
    case VM_SCOPE_NOONE: Variable_SetNotFound(true); return false;
    case VM_SCOPE_GLOBAL: return Variable_GetGlobal(id, a.index, out);
    case VM_SCOPE_BUILTIN:
        // A variable marked global is looked up in the global object, any other in self;
        // WriteVariable makes the same choice, so both sides reach the same place.
        return Variable_IsMarkedGlobal(id) ? Variable_GetGlobal(id, a.index, out)
                                           : Variable_GetValue_Direct(f->self, id, a.index, out);
    case VM_SCOPE_LOCAL: {
        QDObjectBase* l = f->locals;
        // An id below VARIABLE_SLOT_BASE would give a negative slot number, and locals without
        // storage have no slot to read.
        if (!l || (l->slotCount == 0 && !l->slots && !l->slotMap) || id < VARIABLE_SLOT_BASE) return false;
        return Array_GetElement(out, l->GetSlot(id - VARIABLE_SLOT_BASE), a.index);
    }
    case VM_SCOPE_LOCAL_OR_SELF: {
        QDObjectBase* l = f->locals;
        // The local wins only when it yields a set value; missing locals, a failed read or an
        // unset slot all fall through to self.
        if (id >= VARIABLE_SLOT_BASE && l && (l->slotCount || l->slots || l->slotMap) &&
            Array_GetElement(out, l->GetSlot(id - VARIABLE_SLOT_BASE), a.index) && out->Kind() != VALUE_UNSET)
            return true;
        return Variable_GetValue_Direct(f->self, id, a.index, out);
    }
    case VM_SCOPE_STACK_OBJECT: case VM_SCOPE_STACK_OBJECT_KEY: {
        RValue obj, key;
        sp = PopObjectAndKey(f, a, sp, &obj, &key);
        // PopObjectAndKey has already reported the damage, so the read counts as done and gives
        // undefined.
        if (f->stopped) {
            *notSet = false;
            out->kind = VALUE_UNDEFINED;
            return true;
        }
        const uint32_t k = obj.Kind();
        if (obj.kind == VALUE_UNSET || k == VALUE_UNDEFINED) {
            // In this mode a member of an unset or undefined object quietly reads as undefined
            // instead of raising.
            if (VM_State().badRefsIgnore) { out->kind = VALUE_UNDEFINED; return true; }
            VM_Raise(f, obj.kind == VALUE_UNSET ? VMErrorKind::ReferenceError : VMErrorKind::TypeError,
                     "Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>", VarName(f, a.scope, id), id,
                     a.index);
            *notSet = false;
            out->kind = VALUE_UNDEFINED;
            return true;
        }
        // For an engine array the key is the element index, and the access's own index plays no
        // part. The element is fetched before the array is released, as that may have been the
        // last reference to it.
        if (a.scope == VM_SCOPE_STACK_OBJECT_KEY && k == VALUE_ARRAY) {
            const bool ok = Array_GetElement(out, &obj, ArrayKeyIndex(key));
            RValue_ReleaseToUndefined(&obj);
            return ok;
        }
        if (k != VALUE_OBJECT && k != VALUE_PTR) {
            // a string, number or bool is read through its wrapper object
            RValue wrapper = RValue::Undefined();
            if (WrapPlainValue(obj, &wrapper)) obj = std::move(wrapper);
        }
        // The kind is read again because obj may by now be the wrapper and no longer the plain
        // value.
        const uint32_t kind = obj.Kind();
        QDObjectBase* o = (kind == VALUE_OBJECT || kind == VALUE_PTR) ? static_cast<QDObjectBase*>(obj.ptr) : nullptr;
        // Null ends here, and so does an array reached by scope -9, since neither has a wrapper
        // object. So does a plain value while the script runtime is not started.
        if (!o) {
            VM_Raise(f, VMErrorKind::TypeError, "unable to convert to object");
            out->kind = VALUE_UNDEFINED;
            return true;
        }
        bool ok = false;
        // In this branch a missing member is not a failure: ok is true from the start, and an out
        // still unset is turned into undefined further down.
        if (JS_RuntimeStarted() && kind == VALUE_OBJECT) {
            // Script objects: the prototypes too, accessors through their getters, keys of any kind.
            ok = true;
            if (a.scope == VM_SCOPE_STACK_OBJECT) {
                if (id >= VARIABLE_SLOT_BASE) JS_ReadMember(o, id - VARIABLE_SLOT_BASE, out);
            } else if (!JS_Object_GetMember(&obj, &key, out) || out->kind == VALUE_UNSET) {
                RValue name = RValue::Undefined();
                if (F_JS_ToString(&name, &key) == JS_DONE) JS_Get(o, out, RValue_GetText(&name) ? RValue_GetText(&name) : "");
            }
        } else if (a.scope == VM_SCOPE_STACK_OBJECT && id >= VARIABLE_SLOT_BASE) {
            RValue* s = o->GetSlot(id - VARIABLE_SLOT_BASE);
            if (s) *out = *s;
            ok = true;
        }
        // This keeps PushVariable's unset check from firing on a member that merely does not
        // exist.
        if (out->kind == VALUE_UNSET) out->kind = VALUE_UNDEFINED;
        RValue_ReleaseToUndefined(&obj);
        return ok;
    }
    case VM_SCOPE_GLOBAL_CHAIN: {
        const bool ok = Variable_GetInChain(id, a.index, out);
        if (out->kind == VALUE_UNSET) out->kind = VALUE_UNDEFINED;
        return ok;
    }
    case VM_SCOPE_ENCLOSING_LOCALS: {
        if (id < VARIABLE_SLOT_BASE) return false;
        QDObjectBase* o = LocalsChainFind(f, id - VARIABLE_SLOT_BASE);
        if (!o) return false;
        return Array_GetElement(out, o->GetSlot(id - VARIABLE_SLOT_BASE), a.index);
    }
    case VM_SCOPE_ARGUMENT: {
        RValue cell;
        // When c is &cell it is an uncounted image of a stack cell, so cell must be marked
        // undefined before it goes out of scope, or the stack's own reference would be released.
        // When c is an enclosing call's element, marking it would wipe the variable, hence the
        // comparison.
        RValue* c = ArgumentCell(id, f, &cell);
        if (!c) return false;
        *out = *c;
        if (c == &cell) cell.kind = VALUE_UNDEFINED;  // the stack cell's content stays where it is
        return true;
    }
    // Succeeds with out still unset; PushVariable exempts this scope from its unset check.
    case VM_SCOPE_NONE: return true;
    default:
        // Scopes from 0 up, and the one for all instances, go through the general lookup; a
        // negative scope not listed above is a failed read.
        if (a.scope >= 0 || a.scope == VM_SCOPE_ALL) return Variable_GetValue(a.scope, id, a.index, out);
        return false;
    }
}

// Picks the message from the flags the failed read left behind, the most specific first: a bad
// array index, then no instance, then the general one. It must run before another access changes
// them.
void ReportReadFailure(VMExecFrame* f, const Access& a) {
    const char* name = VarName(f, a.scope, a.id);
    const int32_t shown = a.scope == VM_SCOPE_SELF ? InstanceIdOf(f->self) : a.scope;
    if (Array_RangeError().flag) {
        // Only the flag is reset; the row, column and limits are still read from the same record
        // for the message.
        Array_ClearRangeErrorFlag();
        VM_Fail(f, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                Array_RangeError().row, Array_RangeError().column, Array_RangeError().rowCount, Array_RangeError().rowLength,
                a.scope, name, a.id, a.index);
    } else if (Variable_NotFound()) {
        // Reset so that a later report does not take this failure for its own.
        Variable_SetNotFound(false);
        const char* obj = Variable_GetTargetObjectName(a.scope);
        VM_Fail(f, "Unable to find any instance for object index '%d' name '%s'", a.scope, obj ? obj : "<undefined>");
    } else {
        VM_Fail(f, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", shown, name, a.id, a.index);
    }
}

uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    Access a;
    sp = const_cast<uint8_t*>(ReadAccess(a, word, operand, sp));
    RValue v;
    // Unset stands for "nothing was read", which the check after the read relies on.
    v.kind = VALUE_UNSET;
    bool checkUnset = true;
    // Both flags are shared by all accesses, so a leftover from an earlier one would give a
    // failure here the wrong message.
    Array_ClearRangeErrorFlag();
    Variable_SetNotFound(false);
    const bool ok = ReadVariable(f, a, &v, sp, &checkUnset);
    if (!ok) {
        // While the collector is on, an unset value passes without an error here, and VM_Pop
        // refuses it when it is about to be stored.
        ReportReadFailure(f, a);
    } else if (checkUnset && v.kind == VALUE_UNSET && a.scope != VM_SCOPE_NONE && !VM_State().generationalGC) {
        const char* obj = Variable_GetTargetObjectName(a.scope == VM_SCOPE_SELF ? InstanceIdOf(f->self) : a.scope);
        VM_Fail(f, "Variable %s.%s(%d, %d) not set before reading it.", obj ? obj : "<unknown>",
                VarName(f, a.scope, a.id), a.id, a.index);
    }
    // The item is pushed after a failed read too, so the stack has the same depth on both paths.
    sp -= 16;
    VMCell_StoreVar(sp, &v);
    return sp;
}
}  // namespace

// Reports on a read that was already done elsewhere, in the same words as PushVariable. The access
// is rebuilt from the instruction alone, so its scope is the immediate one and its index stays
// kWhole; the stack is not touched.
void VM_ReportInstanceBuiltinRead(uint32_t word, const uint8_t* operand, VMExecFrame* f, bool read, const RValue& v) {
    Access a;
    a.scope = int16_t(word & 0xFFFF);
    a.id = int32_t(VM_ReadU32(operand) & VMREF_ID_MASK);
    if (!read) {
        ReportReadFailure(f, a);
    } else if (v.kind == VALUE_UNSET && !VM_State().generationalGC) {
        const char* obj = Variable_GetTargetObjectName(a.scope == VM_SCOPE_SELF ? InstanceIdOf(f->self) : a.scope);
        VM_Fail(f, "Variable %s.%s(%d, %d) not set before reading it.", obj ? obj : "<unknown>",
                VarName(f, a.scope, a.id), a.id, a.index);
    }
}

// Items have different sizes: 8 bytes for a double or long, 4 for an int, float, bool or string,
// 16 for a variable's value. The matching pop has to use the same type, as nothing on the stack
// marks where a plain item ends. An unknown type pushes nothing.
uint8_t* VM_Push(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    const int type = int((word >> 16) & 0xF);
    switch (type) {
    case VMT_DOUBLE: case VMT_LONG:
        sp -= 8;
        std::memcpy(sp, operand, 8);
        return sp;
    case VMT_FLOAT: case VMT_INT: case VMT_BOOL:
        sp -= 4;
        std::memcpy(sp, operand, 4);  // a float constant is 4 bytes
        return sp;
    case VMT_STRING: case VMT_DSTRING: {
        const int32_t index = VM_ReadI32(operand);
        const char* text = nullptr;
        // A debugger string comes from the table of the expression the debugger is evaluating.
        if (type == VMT_STRING) {
            // A negative index is kept from the unsigned lookup, where -1 would become 4294967295;
            // the text then stays null.
            if (index >= 0) text = Strings_Get(uint32_t(index));
        } else {
            text = VM_DebuggerString(index);
        }
        sp -= 4;
        // A string's item is a 4-byte handle and not a pointer, with 0 for no text. TakePopValue
        // turns the handle back into the string.
        VMCell_SetI32(sp, int32_t(text ? VMString_New(RefString_New(text)) : 0u));
        return sp;
    }
    case VMT_IMM:
        sp -= 4;
        // The immediate is signed: 0xFFFF pushes -1.
        VMCell_SetI32(sp, int16_t(word & 0xFFFF));
        return sp;
    case VMT_VAR: return PushVariable(word, sp, operand, f);
    default: return sp;
    }
}

namespace {
// Shared by the local and global short forms. v starts unset, so a missing object, an id below the
// slot base and an unset slot all end in the same error.
uint8_t* PushSlot(QDObjectBase* obj, uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f, bool local) {
    const int32_t id = int32_t(VM_ReadU32(operand) & VMREF_ID_MASK);
    RValue v;
    v.kind = VALUE_UNSET;
    // The slot as the stores write it: the dense slots when the object has them, else its sparse map.
    if (obj && id >= VARIABLE_SLOT_BASE) {
        RValue* s = obj->GetSlot(id - VARIABLE_SLOT_BASE);
        if (s) v = *s;
    }
    // Unlike PushVariable, this complains about an unset variable whether or not the collector is
    // on.
    if (v.kind == VALUE_UNSET) {
        if (local)
            VM_Fail(f, "local variable %s(%d, %d) not set before reading it.", VarName(f, VM_SCOPE_LOCAL, id), id, kWhole);
        else
            VM_Fail(f, "global variable name '%s' index (%d) not set before reading it.", VarName(f, VM_SCOPE_GLOBAL, id), id);
    }
    (void)word;
    sp -= 16;
    VMCell_StoreVar(sp, &v);
    return sp;
}
}  // namespace

uint8_t* VM_DoPushLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    return PushSlot(f->locals, word, sp, operand, f, true);
}

uint8_t* VM_DoPushGlobal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    return PushSlot(Variable_GlobalObject(), word, sp, operand, f, false);
}

uint8_t* VM_DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    const int32_t id = int32_t(VM_ReadU32(operand) & VMREF_ID_MASK);
    RValue v;  // zeroed: the number 0
    // The range test has to stand before the table access. A record without a getter ends in the
    // same error as an id past the end, and the zeroed v is then what gets pushed.
    if (id < BuiltinVariable_Count() && BuiltinVariable_Records()[id].getter) {
        // The getter is called with no instance, so this form suits built-ins that do not depend
        // on one.
        BuiltinVariable_Records()[id].getter(nullptr, kWhole, &v);
    } else {
        VM_Fail(f, "DoPushBuiltin :: variable index is out of range %d max is %d", id, BuiltinVariable_Count());
    }
    sp -= 16;
    VMCell_StoreVar(sp, &v);
    return sp;
}

uint8_t* VM_DoPushI(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame*) {
    sp -= 4;
    VMCell_SetI32(sp, int16_t(word & 0xFFFF));
    return sp;
}

// ---------------------------------------------------------------- pop

namespace {
// Writes the value; false when the write failed (the caller reports). For scopes -9 and -10 the object
// and key are the ones the pop took from the stack.
bool WriteVariable(VMExecFrame* f, const Access& a, RValue* value, RValue& obj, RValue& key, bool* reported) {
    // obj and key were already taken from the stack by VM_Pop, and value stays the caller's to
    // release. *reported is set where an error was raised here, so that VM_Pop does not add its
    // own.
    const int32_t id = a.id;
    switch (a.scope) {
    case VM_SCOPE_SELF: return Variable_SetValue_Direct(f->self, id, a.index, value);
    case VM_SCOPE_OTHER: return Variable_SetValue_Direct(f->other, id, a.index, value);
    case VM_SCOPE_GLOBAL: Variable_SetGlobal(id, a.index, value); return true;
    case VM_SCOPE_BUILTIN: case VM_SCOPE_LOCAL_OR_SELF:
        if (Variable_IsMarkedGlobal(id)) { Variable_SetGlobal(id, a.index, value); return true; }
        return Variable_SetValue_Direct(f->self, id, a.index, value);
    case VM_SCOPE_LOCAL: {
        QDObjectBase* l = f->locals;
        // A call without local storage drops the value and counts it as written; VM_PopLocal does
        // likewise.
        if (!l || (l->slotCount == 0 && !l->slots && !l->slotMap) || id < VARIABLE_SLOT_BASE) return true;
        // The owner tells the collector which object the store goes into, so it must be pushed
        // before the store and popped right after it, on every path.
        GC_PushOwner(l);
        Array_SetValue(l->GetSlot(id - VARIABLE_SLOT_BASE), value, a.index);
        GC_PopOwner();
        // The store itself gives no result here; the range flag, cleared by VM_Pop beforehand,
        // tells whether the index was accepted.
        return !Array_RangeError().flag;
    }
    case VM_SCOPE_STACK_OBJECT: case VM_SCOPE_STACK_OBJECT_KEY: {
        const uint32_t k = obj.Kind();
        if (obj.kind == VALUE_UNSET || k == VALUE_UNDEFINED) {
            VM_Raise(f, VMErrorKind::TypeError,
                     a.scope == VM_SCOPE_STACK_OBJECT ? "Variable %s.%s(%d, %d) cannot be resolved."
                                                      : "Variable %s[%s](%d, %d) cannot be resolved.",
                     "<unknown_object>", VarName(f, a.scope, id), id, a.index);
            *reported = true;
            return false;
        }
        // As in the read, the key is the element index for an engine array, and the array is
        // released only after the store.
        if (a.scope == VM_SCOPE_STACK_OBJECT_KEY && k == VALUE_ARRAY) {
            Array_SetValue(&obj, value, ArrayKeyIndex(key));
            RValue_ReleaseToUndefined(&obj);
            return !Array_RangeError().flag;
        }
        QDObjectBase* o = (k == VALUE_OBJECT || k == VALUE_PTR) ? static_cast<QDObjectBase*>(obj.ptr) : nullptr;
        bool ok = false;
        if (o && JS_RuntimeStarted() && k == VALUE_OBJECT && a.scope == VM_SCOPE_STACK_OBJECT && id >= VARIABLE_SLOT_BASE) {
            JS_WriteMember(o, id - VARIABLE_SLOT_BASE, value);
            ok = true;
        } else if (o && JS_RuntimeStarted() && k == VALUE_OBJECT && a.scope == VM_SCOPE_STACK_OBJECT_KEY) {
            // A keyed store: an Array's whole-number index goes straight to its elements, any other key
            // through [[Put]] with the key's text.
            ok = true;
            if (!JS_ArrayPutIndex(&obj, &key, value)) {
                RValue name = RValue::Undefined();
                if (F_JS_ToString(&name, &key) == JS_DONE) {
                    RValue v(*value);
                    const char* text = RValue_GetText(&name);
                    JS_Put(o, &v, text ? text : "", false);
                }
            }
        } else if (o && a.scope == VM_SCOPE_STACK_OBJECT && id >= VARIABLE_SLOT_BASE) {
            GC_PushOwner(o);
            RValue* slot = o->GetSlot(id - VARIABLE_SLOT_BASE);
            *slot = *value;
            // The slot was assigned without Array_SetValue, so the collector is told separately
            // that an array now lies in it.
            if (slot->Kind() == VALUE_ARRAY) GC_NoteArrayStored();
            GC_PopOwner();
            ok = true;
        }
        RValue_ReleaseToUndefined(&obj);
        return ok;
    }
    case VM_SCOPE_GLOBAL_CHAIN: Variable_SetInChain(id, a.index, value); return true;
    case VM_SCOPE_ENCLOSING_LOCALS: {
        if (id < VARIABLE_SLOT_BASE) return false;
        QDObjectBase* o = LocalsChainFind(f, id - VARIABLE_SLOT_BASE);
        if (!o) return false;
        GC_PushOwner(o);  // an enclosing frame's locals may be older than the value stored
        Array_SetValue(o->GetSlot(id - VARIABLE_SLOT_BASE), value, a.index);
        GC_PopOwner();
        return true;
    }
    case VM_SCOPE_ARGUMENT: {
        const int32_t n = id & 0xFF;
        // An id of 0x0102 means argument 2 of the call one step out, while 0x0002 is argument 2 of
        // the running call, which lives in a stack cell and needs no owner.
        if ((id & 0xFF00) != 0) {
            QDObjectBase* store = nullptr;
            RValue* e = EnclosingArgument(f, id, &store);
            if (!e) {
                VM_Fail(f, "Unable to find any instance for argument scope '%d / %d'", n, (id >> 8) & 0xFF);
                *reported = true;
                return false;
            }
            GC_PushOwner(store);
            *e = *value;
            if (e->Kind() == VALUE_ARRAY) GC_NoteArrayStored();
            GC_PopOwner();
            return true;
        }
        if (!Code_CurrentArgs() || n >= Code_CurrentArgCount()) {
            VM_Fail(f, "Unable to find any instance for argument scope '%d / %d'", n, (id >> 8) & 0xFF);
            *reported = true;
            return false;
        }
        uint8_t* cell = reinterpret_cast<uint8_t*>(Code_CurrentArgs()) + 16 * n;
        // The old content is released before its 16 bytes are overwritten. The cell then gets a
        // counted copy of its own, since VM_Pop releases value after the write.
        VMCell_ReleaseVar(cell);
        RValue copy(*value);
        VMCell_StoreVar(cell, &copy);
        return true;
    }
    case VM_SCOPE_ALL: case VM_SCOPE_NOONE: case VM_SCOPE_NONE:
        VM_Fail(f, "Pop :: Execution Error - Variable references invalid object (%d).%s", a.scope, VarName(f, a.scope, id));
        *reported = true;
        return false;
    default:
        if (a.scope >= 0) return Variable_SetValue(a.scope, id, a.index, value);
        VM_Fail(f, "Pop :: Execution Error - Variable references invalid object (%d).%s", a.scope, VarName(f, a.scope, id));
        *reported = true;
        return false;
    }
}

// Moves the top item under the next n bytes, then shifts sp by m; both counts are signed bytes in
// units of 4. With a 16-byte item and a low byte of 4, n is 16 and the two top values change
// places. A second byte of 1 drops 4 bytes, and 0xFF lowers sp by 4.
uint8_t* Rotate(uint32_t word, uint8_t* sp) {
    const int s = VM_StackSize(int((word >> 20) & 0xF));
    const int n = int(int8_t(word & 0xFF)) * 4;
    const int m = int(int8_t((word >> 8) & 0xFF)) * 4;
    if (s > 0 && n > 0) {
        uint8_t tmp[16];
        std::memcpy(tmp, sp, size_t(s));
        // The two ranges overlap whenever n is larger than the item, which memmove allows and
        // memcpy does not.
        std::memmove(sp, sp + s, size_t(n));
        std::memcpy(sp + n, tmp, size_t(s));
    }
    return sp + m;
}

// Takes the value item of a pop by the value type; false for a type a pop does not accept.
bool TakePopValue(int type, const uint8_t*& p, RValue* out, bool valueOnTop) {
    // Moves p past the item by its own size, and leaves it alone for a refused type. Ints become
    // reals, so 7 is stored as 7.0.
    switch (type) {
    case VMT_DOUBLE: out->kind = VALUE_REAL; out->val = VMCell_F64(p); p += 8; return true;
    case VMT_INT: out->kind = VALUE_REAL; out->val = VMCell_I32(p); p += 4; return true;
    case VMT_LONG:
        // A long on top becomes a real and can lose low digits: 9007199254740993 turns into
        // 9007199254740992. Under the variable items it keeps its 64 bits.
        if (valueOnTop) { out->kind = VALUE_REAL; out->val = double(VMCell_I64(p)); }
        else { out->kind = VALUE_INT64; out->v64 = VMCell_I64(p); }
        p += 8;
        return true;
    case VMT_BOOL: out->kind = VALUE_BOOL; out->val = VMCell_I32(p) ? 1.0 : 0.0; p += 4; return true;
    case VMT_VAR: VMCell_LoadVar(out, p); p += 16; return true;
    case VMT_STRING: out->kind = VALUE_STRING; out->pRefString = VMString_Take(VMCell_U32(p)); p += 4; return true;
    default: return false;
    }
}

// Handles a pop whose value type is none: it deletes instead of storing and pushes a bool that
// tells the outcome. A case that breaks pushes that result, false unless changed; one that returns
// early has raised an error or stopped the frame and pushes nothing.
uint8_t* DeleteForm(VMExecFrame* f, const Access& a, uint8_t* sp) {
    RValue result;
    result.kind = VALUE_BOOL;
    result.val = 0.0;
    // Negative for an id below the slot base, so the cases that use it test for that first.
    const int32_t slot = a.id - VARIABLE_SLOT_BASE;
    switch (a.scope) {
    case VM_SCOPE_LOCAL: {
        QDObjectBase* l = f->locals;
        // A local is not removed: the result only says whether it holds undefined.
        if (l && slot >= 0 && (l->slotCount || l->slots || l->slotMap))
            result.val = l->GetSlot(slot)->Kind() == VALUE_UNDEFINED ? 1.0 : 0.0;
        break;
    }
    case VM_SCOPE_GLOBAL_CHAIN: result.val = Variable_DeleteInChain(a.id, a.index) ? 1.0 : 0.0; break;
    case VM_SCOPE_ENCLOSING_LOCALS: {
        QDObjectBase* o = slot >= 0 ? LocalsChainFind(f, slot) : nullptr;
        if (!o) {
            VM_Fail(f, "Pop :: Execution Error - Variable set failed %s - read only variable?", VarName(f, a.scope, a.id));
            break;
        }
        // s cannot be null here, because LocalsChainFind returns an object only when this slot
        // exists and is set. A slot without the configurable mark keeps its value and the result
        // stays false.
        RValue* s = o->GetSlot(slot);
        if (s->flags & PROPERTY_CONFIGURABLE) {
            RValue_ReleaseToUndefined(s);
            result.val = 1.0;
        }
        break;
    }
    case VM_SCOPE_STACK_OBJECT: case VM_SCOPE_STACK_OBJECT_KEY: {
        RValue obj, key;
        sp = PopObjectAndKey(f, a, sp, &obj, &key);
        if (f->stopped) return sp;
        if (obj.kind == VALUE_UNSET) {
            VM_Raise(f, VMErrorKind::ReferenceError, "Cannot find variable to delete");
            return sp;
        }
        // The object's Delete hook, by the member's name or the key's text; a plain value's wrapper answers
        // for it. Undefined and null have no object; an engine array or pointer has no properties to lose.
        RValue target = RValue::Undefined();
        if (obj.Kind() == VALUE_OBJECT && obj.pObj) {
            target = std::move(obj);
        } else if (obj.Kind() == VALUE_UNDEFINED || obj.Kind() == VALUE_NULL) {
            VM_Raise(f, VMErrorKind::TypeError, "unable to convert to object");
            return sp;
        } else if (!WrapPlainValue(obj, &target)) {
            RValue_ReleaseToUndefined(&obj);
            break;
        }
        RValue name = RValue::Undefined();
        if (a.scope == VM_SCOPE_STACK_OBJECT) {
            // Scope -9 names the member by id, so its name is looked up; scope -10 has a key that
            // must first be turned into text.
            RValue_SetString(&name, VarName(f, a.scope, a.id));
        } else if (F_JS_ToString(&name, &key) != JS_DONE) {
            // The conversion can run script code that throws. If it did, that exception is already
            // on its way to a handler and a second one would replace it.
            if (!VM_State().exception.unwinding)
                VM_Raise(f, VMErrorKind::TypeError, "could not convert array-style access key to a string");
            return sp;
        }
        const char* text = RValue_GetText(&name);
        JS_Delete(target.pObj, &result, text ? text : "", false);
        // The Delete hook may throw as well; the result is then left off the stack.
        if (VM_State().exception.unwinding) return sp;
        result.kind = VALUE_BOOL;
        result.val = result.val != 0.0 ? 1.0 : 0.0;
        break;
    }
    default: break;  // -13 and the rest: false
    }
    sp -= 16;
    VMCell_StoreVar(sp, &result);
    return sp;
}
}  // namespace

uint8_t* VM_Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    // The layout says where the value lies. VMT_INT has it on top, followed by index, scope,
    // object and key; VMT_VAR has those first and the value beneath. With VMT_VAR, a stacked index
    // and scope, scope -9 and a variable's value, the pop takes 4 + 4 + 16 + 16 = 40 bytes.
    const int layout = int((word >> 16) & 0xF), valueType = int((word >> 20) & 0xF);
    if (layout == VMT_IMM) return Rotate(word, sp);
    if (layout != VMT_INT && layout != VMT_VAR) {
        VM_Fail(f, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    Access a;
    RValue value, obj, key;
    // Unset is a meaningful start: a pop of VMT_UNDEF takes no value and leaves it so, and the
    // check before the write looks for it.
    value.kind = VALUE_UNSET;
    obj.kind = VALUE_UNSET;
    key.kind = VALUE_UNDEFINED;
    const uint8_t* p = sp;
    // The object (and key) of scopes -9 and -10 lie right under the scope: above the value when the value
    // lies below the variable items, under everything when it lies on top.
    auto takeObject = [&]() {
        if (a.scope == VM_SCOPE_STACK_OBJECT || a.scope == VM_SCOPE_STACK_OBJECT_KEY)
            p = PopObjectAndKey(f, a, const_cast<uint8_t*>(p), &obj, &key);
        return !f->stopped;
    };
    if (layout == VMT_INT) {
        if (!TakePopValue(valueType, p, &value, true)) {
            VM_Fail(f, "Pop :: Execution Engine");
            return sp;
        }
        // DeleteForm empties an enclosing call's variable only while its slot carries this mark.
        if (operand && (VM_ReadU32(operand) & VMREF_CLEAR_CONFIGURABLE) && (word & VM_WORD_HAS_OPERAND))
            value.flags &= ~uint32_t(PROPERTY_CONFIGURABLE);
        p = ReadAccess(a, word, operand, p);
        if (!takeObject()) return const_cast<uint8_t*>(p);
    } else {
        p = ReadAccess(a, word, operand, p);
        // This has to come before takeObject, as DeleteForm takes the object and key itself.
        if (valueType == VMT_NONE) return DeleteForm(f, a, const_cast<uint8_t*>(p));
        if (valueType == VMT_UNDEF && a.scope == VM_SCOPE_ENCLOSING_LOCALS) {
            if (f->locals && a.id > VARIABLE_SLOT_BASE) RValue_ReleaseToUndefined(f->locals->GetSlot(a.id - VARIABLE_SLOT_BASE));
            return const_cast<uint8_t*>(p);
        }
        if (!takeObject()) return const_cast<uint8_t*>(p);
        // VMT_UNDEF has no value item, so nothing is taken for it. VMT_IMM is refused here along
        // with the types TakePopValue does not know.
        if (valueType != VMT_UNDEF && (valueType == VMT_IMM || !TakePopValue(valueType, p, &value, false))) {
            VM_Fail(f, "Pop :: Execution Engine");
            RValue_ReleaseToUndefined(&obj);
            return const_cast<uint8_t*>(p);
        }
    }
    uint8_t* rest = const_cast<uint8_t*>(p);
    // An unset value (a pop of type 9 stores one) is refused while the collector is on.
    if (value.kind == VALUE_UNSET && VM_State().generationalGC) {
        VM_Raise(f, VMErrorKind::ReferenceError, "Attempting to set variable %s to an invalid value", VarName(f, a.scope, a.id));
        RValue_ReleaseToUndefined(&value);
        RValue_ReleaseToUndefined(&obj);
        return rest;
    }
    bool reported = false;
    // Cleared right before the write, because both WriteVariable and the report below read the
    // flag as this write's outcome.
    Array_ClearRangeErrorFlag();
    const bool ok = WriteVariable(f, a, &value, obj, key, &reported);
    if (!ok && !reported) {
        if (Array_RangeError().flag) {
            Array_ClearRangeErrorFlag();
            VM_Fail(f, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                    Array_RangeError().row, Array_RangeError().column, Array_RangeError().rowCount, Array_RangeError().rowLength,
                    a.scope, VarName(f, a.scope, a.id), a.id, a.index);
        } else {
            VM_Fail(f, "Pop :: Execution Error - Variable set failed %s - read only variable?", VarName(f, a.scope, a.id));
        }
    }
    // The store made its own counted copy, so the reference taken from the stack ends here, after
    // a failed write too.
    RValue_ReleaseToUndefined(&value);
    return rest;
}

// The counterpart of VM_ReportInstanceBuiltinRead for a write done elsewhere, with VM_Pop's two
// messages. The range flag decides between them, so it has to stem from that write and not from an
// earlier access.
void VM_ReportInstanceBuiltinWrite(uint32_t word, const uint8_t* operand, VMExecFrame* f) {
    const int16_t scope = int16_t(word & 0xFFFF);
    const int32_t id = int32_t(VM_ReadU32(operand) & VMREF_ID_MASK);
    if (Array_RangeError().flag) {
        Array_ClearRangeErrorFlag();
        VM_Fail(f, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                Array_RangeError().row, Array_RangeError().column, Array_RangeError().rowCount, Array_RangeError().rowLength, scope,
                VarName(f, scope, id), id, kWhole);
    } else {
        VM_Fail(f, "Pop :: Execution Error - Variable set failed %s - read only variable?", VarName(f, scope, id));
    }
}

// pop.v.v to a local: the compiler's most common store.
uint8_t* VM_PopLocal(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* f) {
    const uint32_t ref = VM_ReadU32(operand);
    int32_t index = kWhole;
    if (!(ref & VMREF_NO_INDEX)) {
        index = VMCell_I32(sp);
        sp += 4;
    }
    // A scope item on the stack is skipped unread, as the target is a local in any case; leaving
    // it there would make its bytes part of the value.
    if (!(ref & VMREF_SCOPE_IMMEDIATE)) sp += 4;
    (void)word;
    const int32_t slot = int32_t(ref & VMREF_ID_MASK) - VARIABLE_SLOT_BASE;
    QDObjectBase* l = f->locals;
    if (l && slot >= 0 && (l->slotCount || l->slots || l->slotMap)) {
        RValue* target = l->GetSlot(slot);
        // The raw copy holds only under all three conditions: an index would need Array_SetValue,
        // a counted value from the stack would need its reference tracked, and one in the target
        // would be overwritten without being released.
        if (index == kWhole && VMCell_Kind(sp) == VALUE_REAL && target->Kind() == VALUE_REAL) {
            // number over number: nothing to count or release; the whole value is replaced (kind marks too)
            std::memcpy(static_cast<void*>(target), sp, 16);
            return sp + 16;
        }
        RValue v;
        VMCell_LoadVar(&v, sp);
        Array_ClearRangeErrorFlag();  // only this write's range error is reported
        GC_PushOwner(l);
        Array_SetValue(target, &v, index);
        GC_PopOwner();
        RValue_ReleaseToUndefined(&v);
        if (Array_RangeError().flag) {
            Array_ClearRangeErrorFlag();
            VM_Fail(f, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                    Array_RangeError().row, Array_RangeError().column, Array_RangeError().rowCount, Array_RangeError().rowLength,
                    VM_SCOPE_LOCAL, VarName(f, VM_SCOPE_LOCAL, slot + VARIABLE_SLOT_BASE), slot + VARIABLE_SLOT_BASE, index);
        }
        return sp + 16;
    }
    // There is no local to store into, but the item still owns a reference that must be given up
    // before sp moves past it.
    VMCell_ReleaseVar(sp);
    return sp + 16;
}

// ---------------------------------------------------------------- dup

uint8_t* VM_DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame* f) {
    // The immediate selects one of three modes. A nonzero high byte with bit 15 clear swaps two
    // groups of values, bit 15 set copies one item from a depth, and a value up to 0xFF copies
    // that many items plus one from the top.
    const int type = int((word >> 16) & 0xF);
    const uint16_t imm = uint16_t(word & 0xFFFF);
    if (imm & 0xFF00 && !(imm & 0x8000)) {
        if (type != VMT_VAR) {
            VM_Fail(f, "Argument type %d currently unhandled by DoDup swap mode", int((word >> 16) & 0xFF));
            return sp;
        }
        // For 0x0121 a is 1 and b is 2: the top two values go under the third, so X Y Z from the
        // top becomes Z X Y. The high byte only selects the mode.
        const int a = imm & 0xF, b = (imm >> 4) & 0xF;
        if (a > 0 && b > 0) {
            // b is four bits wide, so 15 values are the most this has to hold.
            uint8_t tmp[16 * 15];
            std::memcpy(tmp, sp, size_t(16 * b));
            std::memmove(sp, sp + 16 * b, size_t(16 * a));
            std::memcpy(sp + 16 * a, tmp, size_t(16 * b));
        }
        return sp;
    }
    if (type > VMT_STRING) return sp;
    const int size = VM_StackSize(type);
    if (imm & 0x8000) {
        const int depth = imm & 0x7FFF;
        // Worked out before sp is lowered, so the depth counts from the old top: 0 is the top
        // item, and 0x8002 with 16-byte values copies the one at sp + 32.
        uint8_t* src = sp + size_t(size) * size_t(depth);
        sp -= size;
        VMCell_CopyTyped(type, sp, src);
        return sp;
    }
    // An immediate of 0 copies one item and 3 copies four. The high byte is zero in this mode, so
    // 256 items is the limit, which for 16-byte values is 4096 bytes.
    const int count = (imm & 0x7FFF) + 1;
    const int32_t bytes = count * size;
    // A large copy checks for room itself; the loop's margin covers the rest.
    if (sp - f->stackBlock < bytes + VM_STACK_MARGIN) sp = VM_GrowStack(sp, f, bytes + VM_STACK_MARGIN);
    // Taken after the growth, because VM_GrowStack may have moved the stack to another block and
    // given the old one back.
    uint8_t* dst = sp - bytes;
    // The copies end exactly where the originals begin, so the ranges do not overlap and the items
    // keep their order.
    for (int i = 0; i < count; ++i) VMCell_CopyTyped(type, dst + size * i, sp + size * i);
    return dst;
}
