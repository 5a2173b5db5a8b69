/*
 * Builds the shader table from a chunk of the loaded file and lets script functions select a
 * shader and write its uniforms. Shader_Load reads each entry and passes it to Shader_Prepare,
 * which parses the two blobs, creates the program and looks up the built-in handles. Selection has
 * two steps: a pending shader is recorded, then Shader_ApplyPending flushes the batch, makes it
 * current and writes its matrices and lights. Uniform writes reach the current shader only, so the
 * script functions apply a pending one first. The blobs are pointers into the file's bytes, not
 * copies.
 */
#include "gfx/shader_assets.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/fresh_state.h"
#include "core/function_registry.h"
#include "gfx/batcher.h"
#include "gfx/lights.h"
#include "gfx/shader_programs.h"
#include "gfx/state_manager.h"
#include "gfx/texture_pages.h"
#include "gfx/textures.h"
#include "gfx/texture_handles.h"
#include "gfx/vertex_buffers.h"

namespace {
// The table owns the shaders, each in its own allocation, so pending and current stay valid while
// the vector grows. Pending is what the script chose, current is what has been applied, and
// differs says that an apply is still due.
struct ShaderState {
    std::vector<std::unique_ptr<CShader>> table;
    CShader* pending = nullptr;
    CShader* current = nullptr;
    bool differs = false;
};
ShaderState g_Shaders;

constexpr const char kInvalid[] = "Invalid shader";

// Bounds-checked reads of the chunk: entry words inside the chunk, texts inside the file.
struct ShaderChunkReader {
    // Borrowed, not owned. Offsets count from the start of the file, not from the start of the
    // chunk.
    const uint8_t* file;
    uint64_t fileSize, start, end;  // the chunk body is [start, end) of the file
    bool Word(uint64_t off, uint32_t* v) const {
        // Testing off > end first keeps end - off from wrapping. With end at 100, offset 96 is
        // accepted and 97 refused.
        if (off < start || off > end || end - off < 4) return false;
        // Copied bytewise because the offset need not be aligned to four.
        memcpy(v, file + off, 4);
        return true;
    }
    bool Text(uint32_t off, std::string* out) const {
        if (off == 0 || off >= fileSize) return false;
        // The search stops at the end of the file, so a text without a terminator is refused
        // instead of being read past the data.
        const void* z = memchr(file + off, 0, size_t(fileSize - off));
        if (!z) return false;
        out->assign(reinterpret_cast<const char*>(file + off), size_t(static_cast<const uint8_t*>(z) - (file + off)));
        return true;
    }
    // A blob offset inside the chunk: its start, with the bytes it may use (to the end of the chunk).
    bool Blob(uint32_t off, const uint8_t** at, uint64_t* size) const {
        *at = nullptr;
        *size = 0;
        // Zero means that there is no blob, which is not an error here: the outputs stay null and
        // 0, and Shader_Prepare decides what that means.
        if (off == 0) return true;
        if (off < start || off >= end) return false;
        *at = file + off;
        *size = end - off;
        return true;
    }
};

// Marks the shader as failed but leaves it in the table; the text is reported when the shader is
// applied. Stage 0 is the vertex half, 1 the pixel half.
void ShaderSetError(CShader* s, const char* text, int stage) {
    s->hasError = true;
    s->errorText = text;
    s->errorStage = stage;
}

// Reads the entry at `off` into s; false when any of its words, texts or blobs does not lie where it must.
bool ReadEntry(const ShaderChunkReader& r, uint64_t off, CShader* s) {
    // The fixed part is 11 words: name, type with a flag bit, six further values, the two blob
    // offsets and the attribute count.
    uint32_t w[11];
    for (int i = 0; i < 11; ++i)
        if (!r.Word(off + 4u * uint32_t(i), &w[i])) return false;
    if (!r.Text(w[0], &s->name)) return false;
    // The top bit only says that a version block follows the attributes: 0x80000001 is type 1 with
    // such a block.
    s->type = int32_t(w[1] & 0x7FFFFFFFu);
    for (int i = 0; i < 6; ++i) s->otherTargets[i] = w[2 + i];
    if (!r.Blob(w[8], &s->vertexBlob, &s->vertexBlobSize) || !r.Blob(w[9], &s->pixelBlob, &s->pixelBlobSize))
        return false;
    const uint32_t n = w[10];
    // Each attribute takes one word, so a count above the number of words in the chunk cannot be
    // right; a damaged count is refused before the loop starts.
    if (n > (r.end - r.start) / 4) return false;
    // The attribute name offsets follow the 11 fixed words, 11 * 4 = 44 bytes in.
    uint64_t at = off + 44;
    for (uint32_t i = 0; i < n; ++i, at += 4) {
        uint32_t nameOff;
        std::string name;
        if (!r.Word(at, &nameOff) || !r.Text(nameOff, &name)) return false;
        s->attributes.push_back(std::move(name));
    }
    // Each version adds to the one before: 0 has no further words, 1 adds otherPairs, and 2 adds
    // four more words of which the first and third are kept.
    if (w[1] & 0x80000000u) {
        uint32_t version;
        if (!r.Word(at, &version)) return false;
        at += 4;
        if (version >= 1) {
            for (uint32_t& v : s->otherPairs)
                if (!r.Word(at, &v)) return false;
                else at += 4;
        }
        if (version >= 2) {
            uint32_t unused;
            if (!r.Word(at, &s->furtherOffsets[0]) || !r.Word(at + 4, &unused) || !r.Word(at + 8, &s->furtherOffsets[1]) ||
                !r.Word(at + 12, &unused))
                return false;
        }
    }
    return true;
}

CShader* CurrentShader() { return g_Shaders.current; }

// A null shader gives a null program, so callers need to test only the result.
SShaderProgram* ProgramOf(const CShader* s) { return s ? ShaderProgram_Get(s->program) : nullptr; }

// Makes the pending shader current before a uniform write or a change.
void FlushAndApply() {
    // Flushing first lets the vertices gathered so far be drawn with the uniform values they were
    // meant for.
    GR_Batch_Flush();
    if (g_Shaders.differs) Shader_ApplyPending();
}

bool WriteCurrent(int32_t uniform, const void* data, uint32_t length) {
    CShader* s = CurrentShader();
    SShaderProgram* p = ProgramOf(s);
    // A handle of -1 from a failed lookup ends here quietly, so callers can pass handles on
    // unchecked. A program also implies a shader, which makes s->type valid below.
    if (uniform < 0 || !p || size_t(uniform) >= p->uniforms.size()) return false;
    return ShaderProgram_WriteUniform(p, uniform, data, length, s->type);
}
}  // namespace

bool Shader_Load(const uint8_t* file, uint32_t fileSize, uint32_t bodyOffset, uint32_t length) {
    // The old table goes first, so a chunk that cannot be read leaves an empty table. Each path
    // returns true: bad data costs shaders, not the load.
    Shader_FreeAll();
    // The sum is formed in 64 bits so that a large offset and length cannot wrap below fileSize.
    if (!file || uint64_t(bodyOffset) + length > fileSize) return true;
    const ShaderChunkReader r{file, fileSize, bodyOffset, uint64_t(bodyOffset) + length};
    uint32_t count = 0;
    if (!r.Word(bodyOffset, &count)) return true;
    // The successful read above proves that length is at least 4, so the subtraction cannot wrap.
    // A length of 20 has room for (20 - 4) / 4 = 4 offsets.
    if (count > (length - 4) / 4) {
        MainConsole()->Output("%s chunk: %u entries do not fit\n", kInvalid, count);
        return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t off = 0;
        // The result can be ignored because the count check already placed this word inside the
        // chunk.
        r.Word(uint64_t(bodyOffset) + 4 + 4ull * i, &off);
        // A zero offset takes no place in the table, so offsets A, 0, B yield indices 0 and 1, not
        // 0 and 2.
        if (off == 0) continue;
        auto s = std::make_unique<CShader>();
        s->index = int32_t(g_Shaders.table.size());
        CShader* shader = s.get();
        // Stored before it is read, so an entry that fails still takes its index and those after
        // it do not move.
        g_Shaders.table.push_back(std::move(s));
        if (!ReadEntry(r, off, shader)) {
            *shader = CShader{};
            // Clearing the half-read shader also cleared its index, which is the last place in the
            // table.
            shader->index = int32_t(g_Shaders.table.size()) - 1;
            ShaderSetError(shader, kInvalid, 0);
            continue;
        }
        // Without an error of its own, a failed prepare means that both blobs were absent, so the
        // general text is filled in.
        if (!Shader_Prepare(shader) && !shader->hasError) {
            MainConsole()->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                  shader->name.c_str());
            ShaderSetError(shader, kInvalid, 0);
        }
    }
    return true;
}

int32_t Shader_Count() { return int32_t(g_Shaders.table.size()); }
CShader* Shader_Get(int32_t index) {
    return index >= 0 && index < Shader_Count() ? g_Shaders.table[size_t(index)].get() : nullptr;
}
bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }
int32_t Shader_Find(const char* name) {
    if (!name) return -1;
    // Compares exact names in table order, so the first of two equal names wins.
    for (const auto& s : g_Shaders.table)
        if (s->name == name) return s->index;
    return -1;
}

// Leaves the shader either with a program and its handles or with false returned. An error is
// recorded with each failure except when there is no blob at all, where the caller supplies the
// text.
bool Shader_Prepare(CShader* s) {
    if (s->vertexBlob && s->pixelBlob) {
        SShaderReflection vertex, pixel;
        if (!ShaderReflection_Parse(s->vertexBlob, s->vertexBlobSize, &vertex)) {
            ShaderSetError(s, kInvalid, 0);
            return false;
        }
        if (!ShaderReflection_Parse(s->pixelBlob, s->pixelBlobSize, &pixel)) {
            ShaderSetError(s, kInvalid, 1);
            return false;
        }
        const int index = ShaderProgram_Create(vertex, pixel);
        if (index < 0) {
            s->program = -1;
            // The creation result tells the halves apart: -1 blames the vertex shader, any other
            // negative value the pixel shader.
            if (index == -1) ShaderSetError(s, "Vertex shader not compatible with this device", 0);
            else ShaderSetError(s, "Pixel shader not compatible with this device", 1);
            return false;
        }
        // Has to be set before the lookups below, which reach the samplers and uniforms through
        // s->program.
        s->program = index;
        // The order must follow the SHADER_ handle constants, since h indexes both arrays. Only
        // the first name is a sampler, so the uniform loop starts at 1.
        static const char* const kNames[SHADER_HANDLES] = {"tk_BaseTexture", "tk_Matrices", "tk_Lights_Direction",
                                                           "tk_Lights_PosRange", "tk_Lights_Colour", "tk_AmbientColour",
                                                           "tk_LightingEnabled"};
        s->handles[SHADER_BASE_TEXTURE] = Shader_FindSampler(s, kNames[0]);
        for (int h = 1; h < SHADER_HANDLES; ++h) s->handles[h] = Shader_FindUniform(s, kNames[h]);
        return true;
    }
    // One blob alone carries the compiler's message as its text.
    const uint8_t* blob = s->vertexBlob ? s->vertexBlob : s->pixelBlob;
    if (!blob) return false;
    const uint64_t size = s->vertexBlob ? s->vertexBlobSize : s->pixelBlobSize;
    const void* z = memchr(blob, 0, size_t(size));
    // Without a terminator the whole blob is taken as the message.
    const size_t len = z ? size_t(static_cast<const uint8_t*>(z) - blob) : size_t(size);
    s->hasError = true;
    s->errorText.assign(reinterpret_cast<const char*>(blob), len);
    s->errorStage = s->vertexBlob ? 0 : 1;
    return false;
}

int32_t Shader_FindSampler(const CShader* s, const char* name) {
    const SShaderProgram* p = ProgramOf(s);
    if (!p || !name) return -1;
    const std::string prefixed = std::string("sampler__") + name;
    // Either spelling matches, so "tk_BaseTexture" also finds "sampler__tk_BaseTexture". The
    // result is the sampler's slot, not its place in the list.
    for (const SShaderSampler& smp : p->samplers)
        if (smp.name == name || smp.name == prefixed) return int32_t(smp.slot);
    return -1;
}

int32_t Shader_FindUniform(const CShader* s, const char* name) {
    const SShaderProgram* p = ProgramOf(s);
    if (!p || !name) return -1;
    const std::string prefixed = std::string("_") + name;
    // Unlike the sampler lookup this returns the place in the list, which is the index
    // WriteCurrent checks and writes with.
    for (size_t i = 0; i < p->uniforms.size(); ++i)
        if (p->uniforms[i].name == name || p->uniforms[i].name == prefixed) return int32_t(i);
    return -1;
}

void Shader_SetPending(CShader* s) {
    if (s == g_Shaders.pending) return;
    g_Shaders.pending = s;
    // Compared afresh so that going back to the current shader cancels the change: with A current,
    // choosing B and then A leaves nothing to apply.
    g_Shaders.differs = g_Shaders.pending != g_Shaders.current;
}

void Shader_Set(int32_t index) {
    CShader* s = nullptr;
    if (index != -1) {
        s = Shader_Get(index);
        // An unknown index is reported and the earlier selection stays; only -1 selects no shader.
        if (!s) {
            Error_Report("Illegal shader handle", false);
            return;
        }
    }
    Shader_SetPending(s);
    // Applies at once, whereas Shader_SetPending leaves that to a later call.
    if (g_Shaders.differs) Shader_ApplyPending();
}

void Shader_WriteMatrices() {
    CShader* s = CurrentShader();
    if (!s || s->handles[SHADER_MATRICES] < 0) return;
    WriteCurrent(s->handles[SHADER_MATRICES], GR_StateManager().matrices, sizeof GR_StateManager().matrices);
}

void Shader_ApplyPending() {
    // Must precede the switch, or vertices already gathered would be drawn with the new shader.
    GR_Batch_Flush();
    // The writes below go through WriteCurrent, so the new shader has to be current before them.
    g_Shaders.current = g_Shaders.pending;
    g_Shaders.differs = false;
    CShader* s = g_Shaders.current;
    // A failed shader still becomes current. Its stored text is reported at each apply, with the
    // shader named in the error context, and the previous context is put back afterwards.
    if (s && s->hasError) {
        ErrorEventContext context;
        context.objectIndex = -1;
        context.eventType = -1;
        context.shaderKind = s->errorStage;
        context.shaderName = s->name.c_str();
        const ErrorEventContext saved = Error_EnterContext(context);
        Error_Report(s->errorText.c_str(), false);
        Error_LeaveContext(saved);
    }
    if (!s) {
        GR_Batch_SetTextureStage(0);
        return;
    }
    Shader_WriteMatrices();
    const int32_t stage = s->handles[SHADER_BASE_TEXTURE];
    // A shader without the base texture sampler has -1 here and uses stage 0, as does one whose
    // slot is 8 or more.
    GR_Batch_SetTextureStage(stage >= 0 && stage < 8 ? stage : 0);
    // User shaders see the light table's own form (negated unit directions, the ambient colour's alpha byte,
    // colours scaled by their enable factor) and the lighting switch, not the built-in shaders' buffer.
    float ambient[4];
    const uint32_t packed = Light_GetAmbient();
    // Unpacks the lowest byte first: 0xFF804020 gives about 0.125, 0.251, 0.502 and 1.0.
    for (int k = 0; k < 4; ++k) ambient[k] = float((packed >> (8 * k)) & 0xFF) / 255.0f;
    WriteCurrent(s->handles[SHADER_AMBIENT_COLOUR], ambient, sizeof ambient);
    float direction[kLightCount][4], posRange[kLightCount][4], colour[kLightCount][4];
    for (int i = 0; i < kLightCount; ++i) {
        const SShaderLight& l = Light_Get(i);
        for (int k = 0; k < 4; ++k) {
            direction[i][k] = l.direction[k];
            posRange[i][k] = l.posRange[k];
            colour[i][k] = l.colour[k] * l.enable;
        }
    }
    WriteCurrent(s->handles[SHADER_LIGHTS_DIRECTION], direction, sizeof direction);
    WriteCurrent(s->handles[SHADER_LIGHTS_COLOUR], colour, sizeof colour);
    WriteCurrent(s->handles[SHADER_LIGHTS_POS_RANGE], posRange, sizeof posRange);
    const int32_t lighting = Light_GetLighting() ? 1 : 0;
    WriteCurrent(s->handles[SHADER_LIGHTING_ENABLED], &lighting, sizeof lighting);
}

// Looks at the pending shader, so it answers true as soon as one is chosen, even before it is
// applied.
bool Shader_AnySet() { return g_Shaders.pending != nullptr; }

SShaderProgram* Shader_CurrentProgram() {
    SShaderProgram* p = ProgramOf(CurrentShader());
    // A program lacking either half counts as none, so callers never get one with only a vertex or
    // only a pixel shader.
    return p && p->vs && p->ps ? p : nullptr;
}

bool Shader_SetUniformF(int32_t uniform, int count, const double* values) {
    float v[4] = {};
    // The local array holds four values, so a larger count is cut to four and a negative one
    // becomes 0.
    count = std::clamp(count, 0, 4);
    for (int i = 0; i < count; ++i) v[i] = float(values[i]);
    return WriteCurrent(uniform, v, uint32_t(count) * 4);
}

bool Shader_SetUniformI(int32_t uniform, int count, const double* values) {
    int32_t v[4] = {};
    count = std::clamp(count, 0, 4);
    for (int i = 0; i < count; ++i) {
        const double d = values[i];
        // Converting a double outside the int32_t range is undefined in C++, so such values become
        // 0, as does NaN, which fails both comparisons. The bounds are exclusive because the cast
        // truncates: -2147483648.5 still fits.
        v[i] = d > -2147483649.0 && d < 2147483648.0 ? int32_t(d) : 0;
    }
    return WriteCurrent(uniform, v, uint32_t(count) * 4);
}

bool Shader_SetUniformFArray(int32_t uniform, int count, const float* values) {
    // Refusing counts below 1 also keeps a negative one from turning into a huge unsigned length.
    return count > 0 && WriteCurrent(uniform, values, uint32_t(count) * 4);
}
bool Shader_SetUniformIArray(int32_t uniform, int count, const int32_t* values) {
    return count > 0 && WriteCurrent(uniform, values, uint32_t(count) * 4);
}
bool Shader_SetUniformMatrix(int32_t uniform, int count, const float* matrices) {
    // One matrix is 16 floats, so 64 bytes.
    return count > 0 && WriteCurrent(uniform, matrices, uint32_t(count) * 64);
}

void Shader_FreeAll() {
    // Shaders hold their programs by index, so the table is emptied together with the programs;
    // otherwise an index could name a freed or later program.
    State_MakeFresh(&g_Shaders);
    ShaderProgram_FreeAll();
    GR_Batch_SetTextureStage(0);
}

// ---- built-ins ---------------------------------------------------------------------------------

namespace {
QD_BUILTIN(F_ShaderSet) { Shader_Set(BuiltinArgs{args, argc}.Int()); }

QD_BUILTIN(F_ShaderGetName) {
    const int32_t index = BuiltinArgs{args, argc}.Int();
    const CShader* s = Shader_Get(index);
    if (!s) {
        Error_Fatal("Illegal shader index %d", index);
        return;
    }
    RValue_SetString(&result, s->name.c_str());
}

QD_BUILTIN(F_ShaderReset) {
    (void)args;
    (void)argc;
    // Flushes even when no shader is set, unlike Shader_Set(-1), which flushes only when there is
    // a change to apply.
    GR_Batch_Flush();
    if (g_Shaders.pending) {
        g_Shaders.pending = nullptr;
        // If the pending shader was never applied and none is current, dropping it leaves nothing
        // to do.
        g_Shaders.differs = g_Shaders.current != nullptr;
    }
    if (g_Shaders.differs) Shader_ApplyPending();
}

QD_BUILTIN(F_ShaderCurrent) {
    (void)args;
    (void)argc;
    RValue_SetReal(&result, g_Shaders.pending ? g_Shaders.pending->index : -1);
}

// The shader of the first argument; null after "Illegal shader handle", the result -1 either way.
const CShader* ShaderOfFirstArgument(RValue& result, BuiltinArgs& a) {
    RValue_SetReal(&result, -1);
    // Reading the index moves the caller's argument reader on, so its next read takes the name in
    // the second argument.
    const CShader* s = Shader_Get(a.Int());
    if (!s) Error_Report("Illegal shader handle", false);
    return s;
}
QD_BUILTIN(F_ShaderGetUniform) {
    BuiltinArgs a{args, argc};
    if (const CShader* s = ShaderOfFirstArgument(result, a)) RValue_SetReal(&result, Shader_FindUniform(s, a.TextOrEmpty()));
}
QD_BUILTIN(F_ShaderGetSamplerIndex) {
    BuiltinArgs a{args, argc};
    if (const CShader* s = ShaderOfFirstArgument(result, a)) RValue_SetReal(&result, Shader_FindSampler(s, a.TextOrEmpty()));
}

// (handle, 1 to 4 values): the handle and the values' count, with the batch flushed for the write; -1 after
// reporting more or fewer values, which are then not written.
int UniformValues(RValue* args, int argc, int32_t* handle, double values[4]) {
    // The values array has four places, so with the handle at most five arguments are accepted.
    if (argc < 2 || argc > 5) {
        Error_Report("Illegal argument count", false);
        return -1;
    }
    BuiltinArgs a{args, argc};
    *handle = a.Int();
    for (int i = 0; i < argc - 1; ++i) values[i] = a.Real();
    // Done after the count check, so a refused call neither flushes the batch nor applies a
    // pending shader.
    FlushAndApply();
    return argc - 1;
}
QD_BUILTIN(F_ShaderSetUniformI) {
    int32_t handle = 0;
    double v[4];
    if (const int n = UniformValues(args, argc, &handle, v); n > 0) Shader_SetUniformI(handle, n, v);
}
QD_BUILTIN(F_ShaderSetUniformF) {
    int32_t handle = 0;
    double v[4];
    if (const int n = UniformValues(args, argc, &handle, v); n > 0) Shader_SetUniformF(handle, n, v);
}

// The first row of an array argument, or null after "Illegal argument type" / "Illegal array count"
// (fewer than `minimum` cells).
const ArrayRow* FirstRow(const RValue* args, int argc, int minimum) {
    if (argc < 2 || (args[1].kind & KIND_MASK) != VALUE_ARRAY || !args[1].pRefArray) {
        Error_Report("Illegal argument type", false);
        return nullptr;
    }
    const RefArray* a = args[1].pRefArray;
    // The minimum is one whole group, so a matrix array with fewer than 16 cells is refused here.
    if (a->rowCount < 1 || !a->rows || a->rows[0].length < minimum) {
        Error_Report("Illegal array count", false);
        return nullptr;
    }
    return &a->rows[0];
}

// The array forms: the uniform, then a one-row array of at least `group` values read as T (int32_t or
// float), whole groups of them set.
template <typename T, typename Set>
void SetUniformArray(RValue* args, int argc, int32_t group, Set set) {
    const ArrayRow* row = FirstRow(args, argc, group);
    if (!row) return;
    const int32_t handle = BuiltinArgs{args, argc}.Int();
    // Rounds down to whole groups: 35 cells in groups of 16 give 35 / 16 * 16 = 32, so two
    // matrices are set and the last three cells ignored. FirstRow guarantees at least one group.
    const int32_t n = row->length / group * group;
    std::vector<T> v(static_cast<size_t>(n));
    // Wrapping the cells as arguments makes them convert to numbers the same way as directly
    // passed values.
    BuiltinArgs cells{row->cells, row->length};
    for (int32_t i = 0; i < n; ++i) {
        if constexpr (std::is_same_v<T, float>) v[size_t(i)] = cells.At(i).Float();
        else v[size_t(i)] = cells.At(i).Int();
    }
    FlushAndApply();
    set(handle, n / group, v.data());
}

QD_BUILTIN(F_ShaderSetUniformIArray) { SetUniformArray<int32_t>(args, argc, 1, Shader_SetUniformIArray); }
QD_BUILTIN(F_ShaderSetUniformFArray) { SetUniformArray<float>(args, argc, 1, Shader_SetUniformFArray); }

QD_BUILTIN(F_ShaderSetUniformMatrix) {
    const int32_t handle = BuiltinArgs{args, argc}.Int();
    FlushAndApply();
    // Takes no matrix from the script: the state manager's present world matrix is written, as a
    // single matrix.
    Shader_SetUniformMatrix(handle, 1, &GR_StateManager().matrices[MATRIX_WORLD].m[0][0]);
}

// With groups of 16 the count handed on is a number of matrices, not of floats.
QD_BUILTIN(F_ShaderSetUniformMatrixArray) { SetUniformArray<float>(args, argc, 16, Shader_SetUniformMatrix); }

QD_BUILTIN(F_ShaderIsCompiled) {
    const CShader* s = Shader_Get(BuiltinArgs{args, argc}.Int());
    RValue_SetReal(&result, 0);
    if (!s) {
        Error_Report("Illegal shader handle", false);
        return;
    }
    RValue_SetReal(&result, s->hasError ? 0 : 1);
}

QD_BUILTIN(F_ShadersAreSupported) {
    (void)args;
    (void)argc;
    RValue_SetReal(&result, 1);
}

QD_BUILTIN(F_TextureSetStage) {
    BuiltinArgs a{args, argc};
    const int32_t stage = a.Int();
    // Read as 64 bits because the argument may be a texture index or the handle of a page item.
    const int64_t value = a.Ptr();
    GR_Batch_Flush();
    // The range test comes before the narrowing cast, which could otherwise turn a large handle
    // into the index of some existing texture.
    if (value >= INT32_MIN && value <= INT32_MAX && GR_Texture_Exists(int32_t(value))) {
        GR_D3D_SetTexture(stage, GR_Texture_GetD3DTexture(int32_t(value)));
        return;
    }
    // These values clear the stage: -1, an index within the table that has no texture, and
    // anything that is not a page item.
    if (value == -1 || (value >= 0 && value < GR_Texture_Count()) || !TextureHandle_Item(value)) {
        GR_D3D_SetTexture(stage, nullptr);
        return;
    }
    // A page item whose page is not a valid texture leaves the stage as it is.
    if (CTexture* t = GR_Texture_FromArgument(value)) GR_D3D_SetTexture(stage, t);
}

double TexelSize(RValue* args, int argc, bool width) {
    const CTexture* t = GR_Texture_FromArgument(BuiltinArgs{args, argc}.Ptr());
    const int32_t n = t ? (width ? t->width : t->height) : 0;
    // A missing texture or a size of 0 gives 1.0, which avoids dividing by zero; a width of 256
    // gives 0.00390625.
    return n > 0 ? 1.0 / n : 1.0;
}
QD_BUILTIN(F_TextureGetTexelWidth) { RValue_SetReal(&result, TexelSize(args, argc, true)); }
QD_BUILTIN(F_TextureGetTexelHeight) { RValue_SetReal(&result, TexelSize(args, argc, false)); }

// The last column is the argument count. The two rows with -1 take a handle and one to four
// values, and UniformValues checks their count.
const BuiltinRow kShaderRows[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_get_name", F_ShaderGetName, 1},
    {"shader_reset", F_ShaderReset, 1},
    {"shader_current", F_ShaderCurrent, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};
}  // namespace

void ShaderFunctions_Register() { Function_AddRows(kShaderRows); }
