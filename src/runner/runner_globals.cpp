#include "runner/runner_globals.h"

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"

namespace {
void (*g_Exit[GLOBAL_COUNT])() = {};
bool g_Exited = false;

const char* const kNames[GLOBAL_COUNT] = {
    "instance table", "object table", "collector generations", "built-in variable slots",
    "compiled variable tables", "physics fixtures", "sprite names", "layer element pools",
    "pending instance lists", "persistent instances", "main and debug consoles", "room copies",
    "frame timer", "extension functions", "render-state cache", "camera manager", "surfaces",
    "quiet console", "game random", "room table", "legacy sounds", "audio arrays", "camera slots",
    "high-score texts", "gesture lists", "render targets", "physics joints", "graphics defaults",
    "vertex formats", "physics contacts", "audio initialiser"};

void ExitObjectTable() {
    QDObjectBase_DeleteFreeList();
    QD_FREE(Object_Table().items);
    Object_Table() = {nullptr, 0, 0, 0};
}
// Consoles become the bare silent interface: nothing prints through them after this point.
void ExitConsoles() { Console_ResetAtExit(); }

void InstallOwn() {
    g_Exit[GLOBAL_OBJECT_TABLE] = ExitObjectTable;
    g_Exit[GLOBAL_BUILTIN_VARIABLE_SLOTS] = BuiltinVariable_FreeAll;
    g_Exit[GLOBAL_COMPILED_VARIABLE_TABLES] = Variable_FreeTables;
    g_Exit[GLOBAL_MAIN_DEBUG_CONSOLES] = ExitConsoles;
    g_Exit[GLOBAL_QUIET_CONSOLE] = ExitConsoles;
    // The frame timer, the game random generator and the high-score texts need nothing at exit.
}
bool g_Installed = (InstallOwn(), true);
}  // namespace

void RunnerGlobals_SetExit(RunnerGlobal global, void (*fn)()) {
    if (global >= 0 && global < GLOBAL_COUNT) g_Exit[global] = fn;
}
const char* RunnerGlobals_Name(RunnerGlobal global) {
    return global >= 0 && global < GLOBAL_COUNT ? kNames[global] : "";
}

void RunnerGlobals_Exit() {
    if (g_Exited) return;
    g_Exited = true;
    for (int i = GLOBAL_COUNT - 1; i >= 0; --i)
        if (g_Exit[i]) g_Exit[i]();
}
bool RunnerGlobals_Exited() { return g_Exited; }

void RunnerGlobals_ResetForTests() {
    for (auto& f : g_Exit) f = nullptr;
    InstallOwn();
    g_Exited = false;
}
