// What every compiled body of the game stands on: its stack-trace frame, its scratch value, calls of
// built-ins and scripts through the name records, variable access by name record, comparisons with the
// runner's epsilon, conditions (true above 0.5), `with` blocks visited last to first, and array literals
// and elements. Bodies are plain functions; a body is written as
//
//   GAME_EVENT(oDoor, Step_0) {
//       GameFrame frame(kEntry_oDoor_Step_0);
//       frame.Line(3);
//       RValue& s = Game_Scratch(kEntry_oDoor_Step_0);
//       ...
//   }
//
// and a script body opens with GameScriptFrame, which also makes its result the real 0.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/compiled_link.h"
#include "core/ref_array.h"
#include "core/stack_trace_frame.h"
#include "core/value.h"
#include "core/with_iterator.h"
#include "game/game_entries.h"
#include "game/game_names.h"

#define GAME_SCRIPT(s) RValue& tkl_Script_##s(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args)
#define GAME_EVENT(o, e) void tkl_Object_##o##_##e(CInstance* self, CInstance* other)
#define GAME_ROOM_CODE(r, n) void tkl_RoomCC_##r##_##n##_Create(CInstance* self, CInstance* other)

// The compiled function table (kGameEntryCount entries, names as the stack trace shows them): made at
// compile time and never written.
extern const CompiledFunctionEntry kGameEntries[kGameEntryCount];

// ---- entry and exit ----
// Links the body's frame onto the stack-trace list for the body's lifetime; Line sets the statement's
// source line for the error report.
class GameFrame {
public:
    explicit GameFrame(int entry) : frame_{StackTrace_Head(), kGameEntries[entry].name, 0} {
        StackTrace_SetHead(&frame_);
    }
    ~GameFrame() { StackTrace_SetHead(frame_.previous); }
    GameFrame(const GameFrame&) = delete;
    GameFrame& operator=(const GameFrame&) = delete;
    void Line(int32_t line) { frame_.line = line; }

private:
    StackTraceFrame frame_;
};

// A script body's frame: a script that ends without return gives the real 0.
class GameScriptFrame : public GameFrame {
public:
    GameScriptFrame(int entry, RValue& result) : GameFrame(entry) { RValue_SetReal(&result, 0.0); }
};

// ---- scratch values ----
// One per body, alive for the whole run: undefined before the game starts, released at its end.
RValue& Game_Scratch(int entry);
// Releases every scratch value and leaves it undefined (start and end of a run).
void Game_ResetScratch();

// ---- calls ----
// Calls the built-in of name record `fn` (gamefn::) with the arguments by pointer; the result goes to
// `result`, which the call empties first. The arguments stay the caller's.
inline RValue& Game_Call(CInstance* self, CInstance* other, RValue& result, int fn,
                         std::initializer_list<RValue*> args = {}) {
    return Function_CallByIndex(self, other, result, int(args.size()), GameFn_Index(fn),
                                const_cast<RValue**>(args.begin()));
}
// Calls a built-in through its own entry point (the game's direct calls: abs, min, draw_self ...), with
// the same contract: result emptied first, arguments lent, the built-in named in its errors.
RValue& Game_CallDirect(BuiltinHandler handler, const char* name, CInstance* self, CInstance* other,
                        RValue& result, std::initializer_list<RValue*> args = {});
// Calls a script body directly with the caller's self and other.
inline RValue& Game_CallScript(CompiledScriptBody script, CInstance* self, CInstance* other, RValue& result,
                               std::initializer_list<RValue*> args = {}) {
    return script(self, other, result, int(args.size()), const_cast<RValue**>(args.begin()));
}
// A stored result: copied out of the scratch value, which is then released to undefined.
inline void Game_TakeScratch(RValue& scratch, RValue* destination) {
    *destination = scratch;
    RValue_ReleaseToUndefined(&scratch);
}

// ---- variables ----
// The slot of a game variable of the variable list (gamevar::), read from its record's id.
int32_t Game_VarSlot(int var);
// A game variable of self (its slot, allocated when the instance has none yet), and a global variable.
RValue* Game_SelfVar(CInstance* self, int var);
RValue* Game_GlobalVar(int var);
// Writing a slot: a number releases the old content; any other value is copied with reference rules.
inline void Game_SetNumber(RValue* slot, double d) { RValue_SetReal(slot, d); }
inline void Game_Assign(RValue* slot, const RValue& v) { *slot = v; }
// A game variable of another object (its first active instance) or instance id. When there is none,
// out is left undefined, which reads as 0.
void Game_GetOtherVar(int32_t target, int var, RValue* out);
void Game_SetOtherVar(int32_t target, int var, const RValue& value);
// Built-in variables of self, or of an instance whose id a value holds. index: the array index of an
// indexed built-in (view_camera[0]); ARRAY_INDEX_WHOLE for none.
void Game_GetBuiltin(CInstance* self, int var, RValue* out, int32_t index = ARRAY_INDEX_WHOLE);
void Game_SetBuiltin(CInstance* self, int var, const RValue& value, int32_t index = ARRAY_INDEX_WHOLE);
void Game_GetBuiltinOf(const RValue& instanceId, int var, RValue* out, int32_t index = ARRAY_INDEX_WHOLE);

// ---- comparisons and conditions ----
// Numbers compare with the runner's epsilon, read at every comparison.
double Game_Epsilon();
inline bool Game_Eq(double a, double b) { const double d = a - b; return d <= Game_Epsilon() && -d <= Game_Epsilon(); }
inline bool Game_Lt(double a, double b) { return a - b < -Game_Epsilon(); }
inline bool Game_Gt(double a, double b) { return a - b > Game_Epsilon(); }
inline bool Game_Le(double a, double b) { return !Game_Gt(a, b); }
inline bool Game_Ge(double a, double b) { return !Game_Lt(a, b); }
// Two values of any kind: -1, 0 or 1 with the epsilon.
int Game_Compare(const RValue& a, const RValue& b);
// A condition: the value as a real above 0.5. An undefined value is 0 and so false.
inline bool Game_Truth(double d) { return d > 0.5; }
bool Game_Truth(const RValue& v);
// The left operand of && when it is a plain value rather than a comparison: truncated, then above 0.
bool Game_AndOperand(const RValue& v);
// The real of a value (undefined reads as 0).
double Game_Real(const RValue& v);
// Integer division: the left operand truncated to 64 bits, divided toward zero.
int64_t Game_IntDiv(const RValue& a, const RValue& b);

// ---- with ----
// for (GameWith w(self, other, target); w.Next();) { ... }: runs the block once per collected instance,
// from the last collected to the first, with self the visited instance and other the one that was self.
// The destructor puts self and other back.
class GameWith {
public:
    GameWith(CInstance*& self, CInstance*& other, int32_t target);
    ~GameWith();
    GameWith(const GameWith&) = delete;
    GameWith& operator=(const GameWith&) = delete;
    bool Next();

private:
    WithIterator it_{};
    CInstance** self_;
    CInstance** other_;
    int32_t count_;
    bool started_ = false;
};

// ---- arrays ----
// An array literal: a new one-row array of the elements, through the array-literal built-in.
inline RValue& Game_NewArray(CInstance* self, CInstance* other, RValue& result,
                             std::initializer_list<RValue*> elements = {}) {
    return Game_Call(self, other, result, gamefn::NewTKLArray, elements);
}
// Element i of row 0: read (null after a reported bounds error), and the element to write (makes v an
// array, copies a shared one first, grows the row).
inline RValue* Game_ArrayRead(RValue& v, int32_t i) { return v[i]; }
inline RValue* Game_ArrayWrite(RValue& v, int32_t i) { return Array_GetWritableElement(&v, i); }

// ---- numbers ----
// The bodies' short forms for variables read and written as numbers (undefined reads as 0). A body file
// takes them with `using namespace gamenum;`.
namespace gamenum {
inline double Var(CInstance* self, int var) { return Game_Real(*Game_SelfVar(self, var)); }
inline void SetVar(CInstance* self, int var, double d) { Game_SetNumber(Game_SelfVar(self, var), d); }
inline double Builtin(CInstance* self, int var) {
    RValue v;
    Game_GetBuiltin(self, var, &v);
    return Game_Real(v);
}
inline void SetBuiltin(CInstance* self, int var, double d) { Game_SetBuiltin(self, var, RValue(d)); }
// A variable of an object's first instance or of an instance id.
inline double OtherVar(double target, int var) {
    RValue v;
    Game_GetOtherVar(int32_t(target), var, &v);
    return Game_Real(v);
}
// A built-in variable of an object's first instance or of an instance id (0 for none).
inline double BuiltinOf(double target, int var) {
    RValue v;
    Game_GetBuiltinOf(RValue(target), var, &v);
    return Game_Real(v);
}
inline double Sign(double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }
}  // namespace gamenum
