/*
 * Connects the compiled bodies to the runner: variable records become slots or built-in ids,
 * values become numbers or conditions, and built-in handlers are called directly. Game variables
 * pass through Game_VarSlot, while built-in variables keep their full id. Truth tests and integer
 * division rest on a few conversions that treat fractions differently, so they are not
 * interchangeable. The scratch values are shared by all runs of a body and are emptied together by
 * Game_ResetScratch.
 */
#include "game/game_code.h"

#include <alloca.h>

#include <cstring>

#include "core/error_report.h"
#include "core/instance_fwd.h"
#include "core/script_object.h"
#include "core/value_convert.h"
#include "core/value_ops.h"
#include "core/variable_ids.h"
#include "core/vm_exec.h"
#include "lib/ds_compare.h"

namespace {
RValue g_Scratch[kGameEntryCount];
}

RValue& Game_Scratch(int entry) { return g_Scratch[entry]; }

void Game_ResetScratch() {
    // Released, then the number 0 each, as at process start.
    for (RValue& v : g_Scratch) {
        RValue_ReleaseToUndefined(&v);
        v = RValue();
    }
}

// Ids from VARIABLE_SLOT_BASE upward lose the base, so base + 7 becomes slot 7; a lower id is
// taken as a slot already.
int32_t Game_VarSlot(int var) {
    const int32_t id = GameVar_Id(var);
    return id >= VARIABLE_SLOT_BASE ? id - VARIABLE_SLOT_BASE : id;
}

RValue* Game_SelfVar(CInstance* self, int var) {
    return Instance_World()->AsObject(self)->GetSlot(Game_VarSlot(var));
}

RValue* Game_GlobalVar(int var) { return Variable_GlobalObject()->GetSlot(Game_VarSlot(var)); }

void Game_GetOtherVar(int32_t target, int var, RValue* out) {
    Variable_GetInstanceValue(target, Game_VarSlot(var), ARRAY_INDEX_WHOLE, out);
}

void Game_SetOtherVar(int32_t target, int var, const RValue& value) {
    Variable_SetInstanceValue(target, Game_VarSlot(var), ARRAY_INDEX_WHOLE, const_cast<RValue*>(&value));
}

void Game_GetBuiltin(CInstance* self, int var, RValue* out, int32_t index) {
    Variable_GetValue_Direct(self, GameVar_Id(var), index, out);
}

void Game_SetBuiltin(CInstance* self, int var, const RValue& value, int32_t index) {
    Variable_SetValue_Direct(self, GameVar_Id(var), index, const_cast<RValue*>(&value));
}

void Game_GetBuiltinOf(const RValue& instanceId, int var, RValue* out, int32_t index) {
    Variable_GetValue(RValue_ToInt32(&instanceId), GameVar_Id(var), index, out);
}

// The result is emptied before the arguments are copied, so it must not be one of the arguments,
// which would then arrive undefined.
RValue& Game_CallDirect(BuiltinHandler handler, const char* name, CInstance* self, CInstance* other,
                        RValue& result, std::initializer_list<RValue*> args) {
    RValue_ReleaseToUndefined(&result);
    // The handler gets the values themselves, bitwise, in raw storage that no destructor releases: it
    // reads them and must not release them.
    const int argc = int(args.size());
    RValue* argv = argc ? static_cast<RValue*>(alloca(sizeof(RValue) * size_t(argc))) : nullptr;
    for (int i = 0; i < argc; ++i) memcpy(static_cast<void*>(&argv[i]), args.begin()[i], sizeof(RValue));
    // The name and the string scratch mark are saved because a handler may run inside another
    // built-in, whose own name and strings must still hold afterwards.
    const char* saved = Builtin_CurrentName();
    const size_t scratch = QDGetString_ScratchMark();
    Builtin_SetCurrentName(name);
    handler(result, self, other, argc, argv);
    Builtin_SetCurrentName(saved);
    QDGetString_ReleaseScratchTo(scratch);
    return result;
}

double Game_Epsilon() { return VM_CompareEpsilon(); }

int Game_Compare(const RValue& a, const RValue& b) { return RValue_Compare(a, b, VM_CompareEpsilon()); }

double Game_Real(const RValue& v) {
    return v.Kind() == VALUE_UNDEFINED || v.Kind() == VALUE_UNSET ? 0.0 : RValue_ToReal(&v);
}

bool Game_Truth(const RValue& v) { return Game_Truth(Game_Real(v)); }

// Truncation makes this stricter than Game_Truth for fractions: 0.7 is true there, but becomes 0
// and is false here.
bool Game_AndOperand(const RValue& v) { return Double_ToInt64(Game_Real(v)) > 0; }

int64_t Game_IntDiv(const RValue& a, const RValue& b) {
    // Both operands are truncated before the zero test, so 7.9 by 2.9 gives 7 / 2 = 3, and a
    // divisor of 0.5 counts as zero.
    const int64_t l = RValue_ToInt64(&a), r = RValue_ToInt64(&b);
    if (r == 0) {
        Error_Fatal("DoDiv :: Divide by zero");  // as the value operators report it
        return 0;
    }
    return Int64_Div(l, r);
}

// Keeps the addresses of the caller's self and other, since the iterator rewrites those variables;
// they must outlive this object.
GameWith::GameWith(CInstance*& self, CInstance*& other, int32_t target) : self_(&self), other_(&other) {
    count_ = WithIterator_Begin(&it_, self_, other_, target);
}

GameWith::~GameWith() { WithIterator_End(&it_, self_, other_); }

// The first call only sets started_, as advancing there would skip an instance. With three
// collected, the second and third calls advance.
bool GameWith::Next() {
    if (count_ <= 0) return false;
    if (!started_) {
        started_ = true;
        return true;  // Begin made the last collected instance self
    }
    return WithIterator_Next(&it_, self_);
}
