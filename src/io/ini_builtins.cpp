/*
 * Gives scripts their INI calls over one shared document, held in g_ini. Opening closes the
 * previous document and parses new text, the read, write and delete calls act on whatever is open,
 * and closing returns the text. Arguments are taken in order through BuiltinArgs, and the document
 * is then fetched through Reading or Changing, which report an error and return null when none is
 * open.
 */
#include "io/ini_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value_text.h"
#include "runner/ini_file.h"
#include "runner/save_area.h"

namespace {
IniFile* g_ini = nullptr;

// Flushes (writing a changed, named document) and deletes the open document; its text.
std::string CloseDocument() {
    if (!g_ini) return "";
    // Flush needs the live document, so it runs before the delete. Its text is copied and then
    // freed here, and a null text becomes an empty string.
    char* text = g_ini->Flush();
    std::string out = text ? text : "";
    MemoryManager_Free(text);
    delete g_ini;
    g_ini = nullptr;
    return out;
}

IniFile* Reading() {
    if (!g_ini) Error_Report("Trying to read from undefined INI file", false);
    return g_ini;
}
IniFile* Changing() {
    if (!g_ini) Error_Report("Trying to change undefined INI file", false);
    return g_ini;
}

// The converted text is freed here and the caller gets its own string, so c_str() on the result is
// valid only while that string lives.
std::string ValueText(const RValue& v) {
    char* text = RValue_ToNewText(&v);
    std::string out = text ? text : "";
    MemoryManager_Free(text);
    return out;
}
}  // namespace

void IniBuiltins_ResetState() {
    delete g_ini;
    g_ini = nullptr;
}

QD_BUILTIN(F_IniOpen) {
    const char* name = BuiltinArgs{args, argc}.Text();
    RValue_SetUndefined(&result);
    // Without a name the call ends before CloseDocument, so the document already open stays open.
    if (!name) return;
    CloseDocument();
    uint32_t size = 0;
    uint8_t* block = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size) : LoadSave_ReadBundleFile(name, &size);
    g_ini = new IniFile();
    // The block is a counted run of bytes, and the temporary string adds the terminator
    // OpenFromString needs. A file found in neither place opens as an empty document.
    g_ini->OpenFromString(block ? std::string(reinterpret_cast<const char*>(block), size).c_str() : "");
    if (block) QD_FREE(block);
    // Written back to the save path only; a name the save area refuses is never written.
    std::string path;
    if (LoadSave_ResolveSavePath(name, &path)) g_ini->m_fileName = String_Duplicate(path.c_str());
}

QD_BUILTIN(F_IniOpenFromString) {
    const char* text = BuiltinArgs{args, argc}.Text();
    RValue_SetUndefined(&result);
    CloseDocument();
    g_ini = new IniFile();
    g_ini->OpenFromString(text ? text : "");
}

QD_BUILTIN(F_IniClose) { RValue_SetString(&result, CloseDocument().c_str()); }

QD_BUILTIN(F_IniReadString) {
    BuiltinArgs a{args, argc};
    const char* section = a.Text();
    const char* key = a.Text();
    IniFile* ini = Reading();
    if (!ini) return;
    // A missing section or key name skips the lookup and falls through to the default.
    IniKey* k = section && key ? ini->FindKey(section, key) : nullptr;
    if (k) return RValue_SetString(&result, k->value);
    RValue_SetString(&result, argc > 2 ? ValueText(args[2]).c_str() : "");
}

QD_BUILTIN(F_IniReadReal) {
    BuiltinArgs a{args, argc};
    const char* section = a.Text();
    const char* key = a.Text();
    const double def = a.Real(0.0);
    // The default is set before the document check, so it is also the result when nothing is open.
    RValue_SetReal(&result, def);
    IniFile* ini = Reading();
    if (!ini) return;
    IniKey* k = section && key ? ini->FindKey(section, key) : nullptr;
    // The default covers only a missing key: a stored "abc" reads as 0, and "12px" as 12.
    if (k) RValue_SetReal(&result, std::atof(k->value));
}

QD_BUILTIN(F_IniWriteString) {
    BuiltinArgs a{args, argc};
    const char* section = a.Text();
    const char* key = a.Text();
    RValue_SetUndefined(&result);
    IniFile* ini = Reading();
    if (!ini) return;
    const std::string value = argc > 2 ? ValueText(args[2]) : "";
    ini->WriteString(section, key, value.c_str());
}

QD_BUILTIN(F_IniWriteReal) {
    BuiltinArgs a{args, argc};
    const char* section = a.Text();
    const char* key = a.Text();
    const double value = a.Real();
    RValue_SetUndefined(&result);
    IniFile* ini = Reading();
    if (!ini) return;
    char text[256];
    // Numbers are stored with six decimals, so 2.5 becomes "2.500000" and 0.0000001 becomes
    // "0.000000".
    std::snprintf(text, sizeof text, "%f", value);
    ini->WriteString(section, key, text);
}

QD_BUILTIN(F_IniKeyExists) {
    BuiltinArgs a{args, argc};
    const char* section = a.Text();
    const char* key = a.Text();
    IniFile* ini = Reading();
    if (ini) RValue_SetReal(&result, section && key && ini->FindKey(section, key) ? 1 : 0);
}

QD_BUILTIN(F_IniSectionExists) {
    const char* section = BuiltinArgs{args, argc}.Text();
    IniFile* ini = Reading();
    if (ini) RValue_SetReal(&result, section && ini->FindSection(section) ? 1 : 0);
}

QD_BUILTIN(F_IniKeyDelete) {
    BuiltinArgs a{args, argc};
    const char* section = a.Text();
    const char* key = a.Text();
    RValue_SetUndefined(&result);
    if (IniFile* ini = Changing()) ini->DeleteKey(section, key);
}

QD_BUILTIN(F_IniSectionDelete) {
    const char* section = BuiltinArgs{args, argc}.Text();
    RValue_SetUndefined(&result);
    if (IniFile* ini = Changing()) ini->DeleteSection(section);
}
