/*
 * Routes the interpreter's extension calls and name lookups to the extension module.
 */
#include "app/extension_install.h"

#include "core/vm_exec.h"
#include "io/extensions.h"

void App_InstallExtensions() {
    // Editing a copy of the current hooks keeps the stack overflow handler that App_Install set
    // earlier.
    VMHooks h = VM_GetHooks();
    h.extensionCall = Extension_Call;
    h.extensionFind = Extension_FindFunction;
    VM_SetHooks(h);
}
