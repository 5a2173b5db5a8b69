#include "core/script.h"

#include <cstdio>
#include <cstring>

#include "core/code.h"
#include "core/compiled_link.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/value.h"
#include "core/variable_ids.h"

bool g_ScriptRunBodiesAtPrepare = false;

namespace {
CScript** g_Scripts = nullptr;
char** g_ScriptNames = nullptr;
int32_t g_ScriptCount = 0;
int32_t* g_GlobInit = nullptr;
int32_t g_GlobInitCount = 0;

uint32_t ReadLE32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
const char* TextAt(const uint8_t* file, size_t fileLength, uint32_t offset) {
    if (offset >= fileLength) return nullptr;
    return memchr(file + offset, 0, fileLength - offset) ? reinterpret_cast<const char*>(file + offset) : nullptr;
}
}  // namespace

void* CScript::operator new(size_t size) { return QD_ALLOC(size, true); }
void CScript::operator delete(void* p) { QD_FREE(p); }

CScript::~CScript() {
    delete code;
    QD_FREE(text);
}

bool CScript::Load(const uint8_t* file, size_t fileLength, uint32_t entry) {
    if (entry > fileLength || fileLength - entry < 8) return false;
    const char* n = TextAt(file, fileLength, ReadLE32(file + entry));
    if (!n) return false;
    uint32_t second = ReadLE32(file + entry + 4);
    const char* src = nullptr;
    if (!(g_CodeChunk || g_CompiledMode)) {
        src = TextAt(file, fileLength, second);
        if (!src) return false;
    }
    name = n;
    delete code;
    code = nullptr;
    QD_FREE(text);
    text = nullptr;
    if (g_CodeChunk || g_CompiledMode)
        codeIndex = static_cast<int32_t>(second);
    else
        text = String_Duplicate(src);
    return true;
}

bool CScript::Prepare() {
    if (g_CompiledMode) {
        compiledEntry = CompiledLink_GetEntry(codeIndex);
        return true;
    }
    if (g_CodeChunk) {
        delete code;
        code = new CCode(codeIndex, 0);
        return true;
    }
    return false;
}

char* CScript::GetText() const { return String_Duplicate(text ? text : ""); }

bool Script_Load(const uint8_t* body, size_t length, const uint8_t* file, size_t fileLength) {
    if (length < 4) return false;
    uint32_t n = ReadLE32(body);
    if (n > (length - 4) / 4) return false;
    // Read every entry first, so a broken chunk leaves the table as it was.
    auto** scripts = static_cast<CScript**>(QD_ALLOC(sizeof(CScript*) * (n ? n : 1), true));
    auto** names = static_cast<char**>(QD_ALLOC(sizeof(char*) * (n ? n : 1), true));
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; ++i) {
        uint32_t off = ReadLE32(body + 4 + 4 * i);
        if (off == 0) continue;
        auto* s = new CScript();
        if (!s->Load(file, fileLength, off)) {
            delete s;
            ok = false;
            break;
        }
        scripts[i] = s;
        names[i] = String_Duplicate(s->name);
    }
    if (!ok) {
        for (uint32_t i = 0; i < n; ++i) {
            delete scripts[i];
            QD_FREE(names[i]);
        }
        QD_FREE(scripts);
        QD_FREE(names);
        return false;
    }
    Script_FreeAll();
    g_Scripts = scripts;
    g_ScriptNames = names;
    g_ScriptCount = static_cast<int32_t>(n);
    return true;
}

void Script_SetGlobalInitCodes(const int32_t* codeIndices, int32_t count) {
    QD_FREE(g_GlobInit);
    g_GlobInit = nullptr;
    g_GlobInitCount = 0;
    if (count <= 0) return;
    g_GlobInit = static_cast<int32_t*>(QD_ALLOC(sizeof(int32_t) * count, false));
    memcpy(g_GlobInit, codeIndices, sizeof(int32_t) * count);
    g_GlobInitCount = count;
}

bool Script_Prepare() {
    for (int32_t i = 0; i < g_ScriptCount; ++i) {
        CScript* s = g_Scripts[i];
        if (!s) continue;
        if (!s->Prepare()) {
            char text[1024];
            const char* last = Error_LastText();
            snprintf(text, sizeof text, "COMPILATION ERROR in Script: %s\n%s", s->name ? s->name : "",
                     last ? last : "");
            Error_Show(text, true);
            return false;
        }
    }
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    for (int32_t i = 0; i < g_GlobInitCount; ++i) {
        auto* c = new CCode(g_GlobInit[i], 0);
        RValue result;
        Code_ExecuteChecked(global, global, c, &result, 0);
        RValue_ReleaseToUndefined(&result);
        delete c;
    }
    if (g_ScriptRunBodiesAtPrepare) {
        for (int32_t i = 0; i < g_ScriptCount; ++i) {
            CScript* s = g_Scripts[i];
            if (s && s->code && s->code->startOffset == 0) {
                RValue result;
                Script_Perform(i, global, global, 0, &result, nullptr);
                RValue_ReleaseToUndefined(&result);
            }
        }
    }
    return true;
}

bool CScript_Run(CScript* s, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args) {
    RValue* savedArgs = g_CurrentArgs;
    int32_t savedCount = g_CurrentArgCount;
    if (!s) return false;
    if ((s->code && s->code->compiledEntry) || (s->code && s->code->codeLength == 0)) return true;
    if (!args) argc = 0;
    g_CurrentArgs = args;
    g_CurrentArgCount = argc;
    if (!s->code) {
        if (s->compiledEntry && s->compiledEntry->function) {
            RValue** ptrs = argc > 0 ? static_cast<RValue**>(alloca(sizeof(RValue*) * argc)) : nullptr;
            for (int32_t i = 0; i < argc; ++i) ptrs[i] = &args[i];
            s->compiledEntry->Script()(self, other, *result, argc, ptrs);
        }
    } else {
        Code_ExecuteOrError(self, other, s->code, result, argc);
    }
    for (int32_t i = 0; i < argc; ++i) RValue_ReleaseToUndefined(&args[i]);
    g_CurrentArgs = savedArgs;
    g_CurrentArgCount = savedCount;
    return true;
}

bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args) {
    if (index < 0 || index >= g_ScriptCount || !g_Scripts[index]) return false;
    return CScript_Run(g_Scripts[index], self, other, argc, result, args);
}

CScript* Script_Get(int32_t index) {
    return index >= 0 && index < g_ScriptCount ? g_Scripts[index] : nullptr;
}
bool Script_Exists(int32_t index) { return Script_Get(index) != nullptr; }

int32_t Script_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = g_ScriptCount - 1; i >= 0; --i)
        if (g_Scripts[i] && g_ScriptNames[i] && strcmp(g_ScriptNames[i], name) == 0) return i;
    return -1;
}

const char* Script_GetName(int32_t index) {
    CScript* s = Script_Get(index);
    return s && g_ScriptNames[index] ? g_ScriptNames[index] : "<undefined>";
}

int32_t Script_GetCount() { return g_ScriptCount; }

CScript* Script_FindCodeOwner(const char* name) {
    CScript* found = Script_Get(Script_Find(name));
    if (!found || !found->code || !found->code->codeData) return nullptr;
    for (int32_t i = g_ScriptCount - 1; i >= 0; --i) {
        CScript* s = g_Scripts[i];
        if (s && s->code && s->code->startOffset == 0 && s->code->codeData == found->code->codeData) return s;
    }
    return nullptr;
}

void Script_FreeAll() {
    for (int32_t i = 0; i < g_ScriptCount; ++i) {
        delete g_Scripts[i];
        QD_FREE(g_ScriptNames[i]);
    }
    QD_FREE(g_Scripts);
    QD_FREE(g_ScriptNames);
    g_Scripts = nullptr;
    g_ScriptNames = nullptr;
    g_ScriptCount = 0;
}
