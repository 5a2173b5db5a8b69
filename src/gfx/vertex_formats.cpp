/*
 * Builds vertex formats in three stages and keeps the finished ones: a begin makes the open
 * format, adds append to it, and an end works out its shader inputs, gives it an id and moves it
 * into the table. All of it works on the one g_Formats state, so an add needs a begin before it,
 * and a second begin is refused until the end. Lookups go through a one-entry cache that points
 * into the table. The built-ins at the bottom are thin wrappers over these operations.
 */
#include "gfx/vertex_formats.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "core/error_report.h"
#include "core/fresh_state.h"
#include "core/function_registry.h"
#include "gfx/batcher.h"

namespace {
// The open format, the next element bit, the id counter, the finished formats by id and the one-entry
// lookup cache (the batcher asks for the same format at every request).
struct FormatState {
    std::unique_ptr<CVertexFormat> open;
    // 0 means there is no bit to give: before a begin, after an end, and once 32 elements have
    // shifted it out.
    uint32_t nextBit = 0;
    int32_t counter = 0;
    std::unordered_map<int32_t, std::unique_ptr<CVertexFormat>> table;
    // Not owned: it points at a format held by the table, or is null after a failed lookup.
    CVertexFormat* cache = nullptr;
};
FormatState g_Formats;

// Indexed by usage code, so the order is fixed: 1 gives POSITION, 4 gives TEXCOORD, 14 gives
// SAMPLE.
constexpr const char* kSemantics[] = {"INVALID",  "POSITION", "COLOR",      "NORMAL",    "TEXCOORD",
                                      "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                      "TESSFACTOR", "POSITIONT", "FOG", "DEPTH", "SAMPLE"};
}  // namespace

int32_t VertexElement_Size(int32_t type) {
    switch (type) {
    case VTYPE_FLOAT1: return 4;
    case VTYPE_FLOAT2: return 8;
    case VTYPE_FLOAT3: return 12;
    case VTYPE_FLOAT4: return 16;
    case VTYPE_COLOUR: return 4;
    case VTYPE_UBYTE4: return 4;
    default: return 0;
    }
}

// Must agree with VertexElement_Size, since the offsets come from the sizes and the shader reads
// by these formats. Colour and ubyte4 both take 4 bytes, but a colour reaches the shader scaled to
// 0..1 and a ubyte4 as whole numbers.
GpuFormat VertexElement_GpuFormat(int32_t type) {
    switch (type) {
    case VTYPE_FLOAT1: return GpuFormat::R32_Float;
    case VTYPE_FLOAT2: return GpuFormat::R32G32_Float;
    case VTYPE_FLOAT3: return GpuFormat::R32G32B32_Float;
    case VTYPE_FLOAT4: return GpuFormat::R32G32B32A32_Float;
    case VTYPE_COLOUR: return GpuFormat::R8G8B8A8_UNorm;
    case VTYPE_UBYTE4: return GpuFormat::R8G8B8A8_UInt;
    default: return GpuFormat::Unknown;
    }
}

const char* VertexUsage_Semantic(int32_t usage) {
    return usage >= 0 && usage < int32_t(std::size(kSemantics)) ? kSemantics[usage] : kSemantics[0];
}

// The new element starts where the earlier ones end, with no padding. Float2 position, colour and
// float2 texture coordinate get offsets 0, 8 and 12 and stride 20; with bits 1, 2 and 4
// elementMask becomes 7, and usageMask is 2 + 4 + 16 = 22.
void CVertexFormat::AddElement(int32_t type, int32_t usage, uint32_t bit) {
    int32_t offset = 0;
    for (const SVertexElement& e : elements) offset += VertexElement_Size(e.type);
    elements.push_back(SVertexElement{offset, type, usage, bit});
    elementMask |= bit;
    stride = offset + VertexElement_Size(type);
    usageMask |= 1u << (usage & 31);
}

CVertexFormat* VertexFormat_Find(int32_t id) {
    if (g_Formats.cache && g_Formats.cache->id == id) return g_Formats.cache;
    auto it = g_Formats.table.find(id);
    // An unknown id empties the cache, so the next call searches the table again.
    g_Formats.cache = it == g_Formats.table.end() ? nullptr : it->second.get();
    return g_Formats.cache;
}

void VertexFormat_Begin() {
    if (g_Formats.open) {
        Error_Report("vertex_format_begin(): Can't start a new format, still creating another one.", false);
        return;
    }
    g_Formats.open = std::make_unique<CVertexFormat>();
    g_Formats.nextBit = 1;
}

void VertexFormat_AddFixed(int32_t type, int32_t usage, const char* name) {
    char message[160];
    if (!g_Formats.open) {
        snprintf(message, sizeof message, "%s(): haven't started a new format.", name);
        Error_Report(message, false);
        return;
    }
    // The 32nd element shifts the bit from 1 << 31 to 0, so a 33rd fixed element is refused here.
    if (g_Formats.nextBit == 0) {
        snprintf(message, sizeof message, "%s(): Too many elements", name);
        Error_Report(message, false);
        return;
    }
    g_Formats.open->AddElement(type, usage, g_Formats.nextBit);
    g_Formats.nextBit <<= 1;
}

// The arguments are checked before the open format, so a bad type or usage is reported even when
// no format is open.
void VertexFormat_AddCustom(int32_t type, int32_t usage) {
    if (type < VTYPE_FLOAT1 || type > VTYPE_UBYTE4) {
        Error_Report("vertex_format_add_custom(): illegal types", false);
        return;
    }
    if (usage < VUSAGE_POSITION || usage > VUSAGE_LAST) {
        Error_Report("vertex_format_add_custom(): illegal usage", false);
        return;
    }
    // With no open format there is nothing to add to (the other adds say so; this one has no message).
    if (!g_Formats.open) return;
    g_Formats.open->AddElement(type, usage, g_Formats.nextBit);
    g_Formats.nextBit <<= 1;
}

int32_t VertexFormat_End() {
    if (!g_Formats.open) {
        Error_Report("vertex_format_end(): Can't end format, you haven't started one yet.", false);
        return -1;
    }
    std::unique_ptr<CVertexFormat> f = std::move(g_Formats.open);
    // Deleting a format doesn't lower the counter, so ids go 0x1000000, 0x1000001 and on through
    // the run.
    f->id = int32_t(kVertexFormatIdBit) | g_Formats.counter++;
    // One input element per element; the semantic index counts the earlier elements of its usage.
    for (size_t i = 0; i < f->elements.size(); ++i) {
        const SVertexElement& e = f->elements[i];
        uint32_t index = 0;
        // For position, texcoord, colour, texcoord the last element finds one earlier texcoord and
        // becomes TEXCOORD 1.
        for (size_t j = 0; j < i; ++j) index += f->elements[j].usage == e.usage;
        f->inputElements.push_back(
            GpuInputElement{VertexUsage_Semantic(e.usage), index, VertexElement_GpuFormat(e.type), uint32_t(e.offset)});
    }
    const int32_t id = f->id;
    g_Formats.table.emplace(id, std::move(f));
    g_Formats.nextBit = 0;
    return id;
}

void VertexFormat_Delete(int32_t id) {
    // Pending batches may still use the format, so they are drawn before it goes.
    GR_Batch_Flush();
    auto it = g_Formats.table.find(id);
    if (it == g_Formats.table.end()) return;
    // Cleared before the erase, which frees the object the cache points at.
    if (g_Formats.cache == it->second.get()) g_Formats.cache = nullptr;
    g_Formats.table.erase(it);
}

void VertexFormat_FreeAll() {
    GR_Batch_Flush();
    State_MakeFresh(&g_Formats);
}

namespace {
QD_BUILTIN(F_VertexFormatBegin) {
    (void)args;
    RValue_SetReal(&result, -1);
    if (argc != 0) {
        Error_Report("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    VertexFormat_Begin();
}

QD_BUILTIN(F_VertexFormatAddPosition) { VertexFormat_AddFixed(VTYPE_FLOAT2, VUSAGE_POSITION, "vertex_format_add_position"); }
QD_BUILTIN(F_VertexFormatAddPosition3d) {
    VertexFormat_AddFixed(VTYPE_FLOAT3, VUSAGE_POSITION, "vertex_format_add_position_3d");
}
QD_BUILTIN(F_VertexFormatAddColour) { VertexFormat_AddFixed(VTYPE_COLOUR, VUSAGE_COLOUR, "vertex_format_add_colour"); }
QD_BUILTIN(F_VertexFormatAddNormal) { VertexFormat_AddFixed(VTYPE_FLOAT3, VUSAGE_NORMAL, "vertex_format_add_normal"); }
QD_BUILTIN(F_VertexFormatAddTexcoord) {
    VertexFormat_AddFixed(VTYPE_FLOAT2, VUSAGE_TEXCOORD, "vertex_format_add_textcoord");
}
QD_BUILTIN(F_VertexFormatAddCustom) {
    BuiltinArgs a{args, argc};
    // Each Int() takes the next argument, so type has to be read before usage.
    const int32_t type = a.Int(), usage = a.Int();
    VertexFormat_AddCustom(type, usage);
}
QD_BUILTIN(F_VertexFormatEnd) {
    const int32_t id = VertexFormat_End();
    if (id != -1) RValue_SetReal(&result, id);
}
QD_BUILTIN(F_VertexFormatDelete) { VertexFormat_Delete(BuiltinArgs{args, argc}.Int()); }

const BuiltinRow kVertexFormatRows[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0},
    {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0},
    {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
    {"vertex_format_add_color", F_VertexFormatAddColour, 0},
    {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0},
    {"vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
    {"vertex_format_end", F_VertexFormatEnd, 0},
    {"vertex_format_delete", F_VertexFormatDelete, 1},
};
}  // namespace

void VertexFormatFunctions_Register() { Function_AddRows(kVertexFormatRows); }
