#include "runner/runner_globals.h"

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/object_table.h"
#include "core/script_object.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"

namespace {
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
    QDObjectTable::Release();
}
// Consoles become the bare silent interface: nothing prints through them after this point.
void ExitConsoles() { Console_ResetAtExit(); }

}  // namespace

const char* RunnerGlobals_Name(RunnerGlobal global) {
    return global >= 0 && global < GLOBAL_COUNT ? kNames[global] : "";
}

void RunnerGlobals_Exit() {
    if (g_Exited) return;
    g_Exited = true;
    // From the last table made to the first (the quiet console's and the main and debug consoles'
    // steps are one); the frame timer, the game random generator and the high-score texts need
    // nothing at exit.
    ExitConsoles();
    Variable_FreeTables();
    BuiltinVariable_FreeAll();
    ExitObjectTable();
}
bool RunnerGlobals_Exited() { return g_Exited; }

void RunnerGlobals_ResetForTests() { g_Exited = false; }
