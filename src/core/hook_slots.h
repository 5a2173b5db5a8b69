// Hooks structs: the calls a lower layer makes up into the program (or into the back end chosen at
// start-up), filled in one place by the program's start-up. Each struct lists its slots once, in a list
// macro whose entries say whether the program can run with the slot empty (in code each line of the
// list but the last ends in a backslash):
//
//     #define QD_LOADER_HOOKS(X)
//         X(required, void, setDrawColour, (uint32_t colour)) /* OPTN's draw colour */
//         X(optional, bool, soundPrepare, ())                 /* empty: no sounds */
//     struct LoaderHooks {
//         QD_HOOK_SLOTS(LoaderHooks, QD_LOADER_HOOKS)
//     };
//     LoaderHooks g_LoaderHooks;
//     QD_HOOKS_TABLE(g_LoaderHooks);   // in the one source that defines the struct's instance
//
// required: start-up stops with a message naming the slot when it is left empty. Until it is filled the
// slot holds a stand-in that does nothing and gives a zero value (code run without the program's start-up,
// as the tests run it), so callers call it without a check;
// optional: an empty slot is null and does nothing, and the declaration says what the caller does then.
// QD_HOOK_SLOTS declares the slots (each null until filled) and a VisitSlots member; QD_HOOKS_TABLE
// lists the instance among the program's hook tables, which Hooks_AllSlots reads.
#pragma once
#include <functional>
#include <string>
#include <vector>

enum class HookNeed { required, optional };

struct HookSlot {
    const char* table;  // the struct's name
    const char* name;
    HookNeed need;
    bool filled;
};

// The stand-in of a required slot of type F.
template <typename F>
struct HookStandIn;
template <typename R, typename... A>
struct HookStandIn<R(A...)> {
    static R Call(A...) { return R(); }
};

#define QD_HOOK_DECLARE_required_(ret, name, params) ret(*name) params = &HookStandIn<ret params>::Call;
#define QD_HOOK_DECLARE_optional_(ret, name, params) ret(*name) params = nullptr;
#define QD_HOOK_DECLARE_(need, ret, name, params) QD_HOOK_DECLARE_##need##_(ret, name, params)
#define QD_HOOK_STAND_IN_required_(ret, params) if (!slot) slot = &HookStandIn<ret params>::Call;
#define QD_HOOK_STAND_IN_optional_(ret, params) (void)slot;
#define QD_HOOK_STAND_IN_(need, ret, name, params) \
    {                                              \
        auto& slot = name;                         \
        QD_HOOK_STAND_IN_##need##_(ret, params)    \
    }
#define QD_HOOK_VISIT_(need, ret, name, params)                         \
    visit(HookSlot{kHookTableName, #name, HookNeed::need,               \
                   name != nullptr && name != &HookStandIn<ret params>::Call});
// KeepStandIns: a required slot handed over empty gets its stand-in back (a setter calls it), so an
// empty required slot is never called as null.
#define QD_HOOK_SLOTS(Type, LIST)                                 \
    LIST(QD_HOOK_DECLARE_)                                        \
    static constexpr const char* kHookTableName = #Type;          \
    template <typename Visit>                                     \
    void VisitSlots(Visit&& visit) const {                        \
        LIST(QD_HOOK_VISIT_)                                      \
    }                                                             \
    Type& KeepStandIns() {                                        \
        LIST(QD_HOOK_STAND_IN_)                                   \
        return *this;                                             \
    }

// One table of the program: its slots as they stand, read through its declaration.
struct HookTable {
    std::function<std::vector<HookSlot>()> slots;
    const HookTable* next;
};
// Lists `table` (at static initialisation, by QD_HOOKS_TABLE).
const HookTable* Hooks_List(HookTable* table);

#define QD_HOOKS_TABLE_CAT2_(a, b) a##b
#define QD_HOOKS_TABLE_CAT_(a, b) QD_HOOKS_TABLE_CAT2_(a, b)
#define QD_HOOKS_TABLE(instance)                                                                        \
    [[maybe_unused]] static const HookTable* const QD_HOOKS_TABLE_CAT_(kHookTable_, __COUNTER__) = [] {   \
        static HookTable t{[] {                                                                         \
                               std::vector<HookSlot> slots;                                             \
                               (instance).VisitSlots([&](const HookSlot& s) { slots.push_back(s); });   \
                               return slots;                                                            \
                           },                                                                           \
                           nullptr};                                                                    \
        return Hooks_List(&t);                                                                          \
    }()

// Every slot of every listed table, table by table in the order they were listed.
std::vector<HookSlot> Hooks_AllSlots();
// A line ("The start-up left the hook T.name empty") for each required slot left empty.
std::vector<std::string> Hooks_EmptyRequired();
