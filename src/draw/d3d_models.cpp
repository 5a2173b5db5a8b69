/*
 * Keeps script-built lists of 3D drawing commands under integer indices, converts them to and from
 * text, and turns them into recorder nodes for drawing. Commands arrive from Model_AddPrimitive or
 * from Model_Parse, and Model_IsIntegerField decides for adding, formatting and parsing which
 * member of each value's union is in use. Model_Draw looks for a node recorded with the same
 * texture handle; failing that, it points the primitive builder at a new node, runs the commands
 * through ReplayCommand and clears the target again. The table and the replay counter live in
 * g_Models, which Models_ResetState empties.
 */
#include "draw/d3d_models.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/fresh_state.h"
#include "draw/d3d_primitives.h"
#include "draw/draw_state.h"
#include "gfx/graphics_recorder.h"
#include "gfx/texture_handles.h"
#include "gfx/texture_pages.h"
#include "io/buffer.h"
#include "runner/save_area.h"

namespace {
// The commands are the source and the nodes are recordings derived from them, one per texture
// handle drawn with. Nodes sit behind unique_ptr so that a node's address holds when the vector
// grows.
struct CModel3D {
    std::vector<SModelPrimitive> commands;
    std::vector<std::unique_ptr<CRecorderNode>> nodes;
};

// A null slot is a free index. Models live on the heap, so a pointer to one survives growth of the
// table and ends with Model_Destroy or Models_ResetState.
struct ModelState {
    std::vector<std::unique_ptr<CModel3D>> slots;
    uint64_t replays = 0;
};
ModelState g_Models;

// An index out of range and a freed slot both give null, so callers need a single test.
CModel3D* ModelAt(int32_t index) {
    if (index < 0 || size_t(index) >= g_Models.slots.size()) return nullptr;
    return g_Models.slots[size_t(index)].get();
}

// Nodes go together with the commands, since they hold geometry recorded from them. The swap also
// releases the command storage, which clear() would keep.
void ClearModel(CModel3D& m) {
    std::vector<SModelPrimitive>().swap(m.commands);
    m.nodes.clear();
}

// ---- text -----------------------------------------------------------------------------------------

void ModelPutFloat(std::string& out, float value, int width) {
    // The largest float has 39 digits before the point; with sign, point and four decimals that is
    // 45 characters, so the conversion fits.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, double(value), std::chars_format::fixed, 4);
    const size_t n = r.ec == std::errc() ? size_t(r.ptr - buf) : 0;
    // Pads on the left: 1.5 at width 10 becomes four spaces and "1.5000". Longer numbers are
    // written whole, and width 0 adds nothing.
    if (int(n) < width) out.append(size_t(width) - n, ' ');
    out.append(buf, n);
}

void ModelPutInt(std::string& out, int64_t v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}

struct ModelReader {
    const uint8_t* p;
    const uint8_t* end;
    // Counting the zero byte as a line end lets one reader take both layouts that Model_Format
    // writes.
    static bool Stop(uint8_t c) { return c == '\n' || c == '\r' || c == 0; }
    // The next line (empty runs of line ends skipped); false at the end of the data.
    bool Line(std::string_view* out) {
        while (p < end && Stop(*p)) ++p;
        if (p >= end) return false;
        const uint8_t* s = p;
        while (p < end && !Stop(*p)) ++p;
        *out = std::string_view(reinterpret_cast<const char*>(s), size_t(p - s));
        // Steps over one line end; the rest of a pair such as "\r\n" is skipped by the next call.
        if (p < end) ++p;
        return true;
    }
};

bool ModelIsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// scanf's %d on a view: optional white space and sign, then digits; false when none.
bool ModelScanInt(std::string_view& s, int64_t* out) {
    // Works on an index and shortens the view only on success: "  -12 3" gives -12 and leaves "
    // 3", while "abc" stays untouched.
    size_t i = 0;
    while (i < s.size() && ModelIsSpace(s[i])) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    const size_t digits = i;
    int64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Digits past this bound are consumed but no longer added, so a very long number cannot
        // overflow v.
        if (v < (int64_t(1) << 40)) v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == digits) return false;
    *out = neg ? -v : v;
    s.remove_prefix(i);
    return true;
}

// scanf's %f on a view.
bool ModelScanFloat(std::string_view& s, float* out) {
    size_t i = 0;
    while (i < s.size() && ModelIsSpace(s[i])) ++i;
    size_t start = i;
    // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over here.
    if (i < s.size() && s[i] == '+') start = ++i;
    float v = 0;
    auto r = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (r.ec == std::errc::invalid_argument) return false;
    // A number too large or too small for a float counts as 0. Its characters are still consumed,
    // so the values after it keep their places.
    if (r.ec == std::errc::result_out_of_range) v = 0;
    *out = v;
    s.remove_prefix(size_t(r.ptr - s.data()));
    return true;
}

int32_t ModelTruncate(float f) {
    // The negated test also catches NaN. Inside the range the fraction is dropped: 2.9 gives 2 and
    // -2.9 gives -2.
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
    return int32_t(f);
}

// A script number kept in a 32-bit field (a colour word): whole numbers wrap as a 32-bit word does; NaN and
// numbers beyond 64 bits give 0 instead of an undefined conversion.
int32_t ModelWord(double v) {
    if (!(v > -9.2e18 && v < 9.2e18)) return 0;
    // Going through unsigned types keeps the low 32 bits: 4294967295 becomes -1, the same bit
    // pattern.
    return int32_t(uint32_t(uint64_t(int64_t(v))));
}
}  // namespace

bool Model_IsIntegerField(int32_t code, int k) {
    // A vertex colour follows the position (3 values), then the normal (3) and the texture
    // coordinates (2) if present, hence 3, 5, 6 and 8. For cylinder and cone, 8 is the closed flag
    // and 9 the steps; for the ellipsoid 8 is the steps. ReplayCommand reads these same places as
    // integers, so both must change together.
    switch (code) {
    case MODEL_VERTEX_COLOUR: return k == 3;
    case MODEL_VERTEX_TEXTURE_COLOUR: return k == 5;
    case MODEL_VERTEX_NORMAL_COLOUR: return k == 6;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return k == 8;
    case MODEL_CYLINDER:
    case MODEL_CONE: return k == 8 || k == 9;
    case MODEL_ELLIPSOID: return k == 8;
    default: return false;
    }
}

std::string Model_Format(const std::vector<SModelPrimitive>& commands, bool bufferLayout) {
    std::string out = "100\n";
    // Each line ends in a newline and then a zero byte here; Model_SaveToBuffer cuts the text at
    // those zero bytes.
    if (bufferLayout) out.push_back('\0');
    ModelPutInt(out, int64_t(commands.size()));
    out.push_back('\n');
    if (bufferLayout) out.push_back('\0');
    for (const SModelPrimitive& c : commands) {
        ModelPutInt(out, c.code);
        for (int k = 0; k < 10; ++k) {
            out.push_back(' ');
            // Integer fields are written as decimals too, 255 as "255.0000". A float holds whole
            // numbers exactly up to 16777216, which covers a 24-bit colour.
            const float f = Model_IsIntegerField(c.code, k) ? float(c.values[k].i) : c.values[k].f;
            ModelPutFloat(out, f, bufferLayout ? 0 : 10);
        }
        out.push_back('\n');
        if (bufferLayout) out.push_back('\0');
    }
    return out;
}

bool Model_Parse(const uint8_t* data, size_t size, std::vector<SModelPrimitive>* commands) {
    commands->clear();
    ModelReader r{data, data + size};
    std::string_view line;
    if (!data || !r.Line(&line) || line != "100") return false;
    // A missing or unreadable count line leaves 0, so the result is an empty model and still a
    // success.
    int64_t count = 0;
    if (r.Line(&line) && !ModelScanInt(line, &count)) count = 0;
    // Declared outside the loop so that values carry over: after a line with values 1 2 3, a line
    // with the single value 5 yields 5 2 3.
    float values[10] = {};
    // Stops at the announced count or at the end of the data, whichever comes first; a negative
    // count reads nothing.
    for (int64_t n = 0; n < count && r.Line(&line); ++n) {
        SModelPrimitive c;
        int64_t code = 0;
        if (ModelScanInt(line, &code)) {
            for (float& v : values)
                if (!ModelScanFloat(line, &v)) break;
        }
        c.code = int32_t(code);
        for (int k = 0; k < 10; ++k) {
            // The text holds integer fields as decimals, so they are read as floats and converted
            // back here: "255.0000" gives 255.
            if (Model_IsIntegerField(c.code, k)) c.values[k].i = ModelTruncate(values[k]);
            else c.values[k].f = values[k];
        }
        commands->push_back(c);
    }
    return true;
}

int32_t Model_Create() {
    auto& s = g_Models.slots;
    // Takes the lowest free slot, so the index of a destroyed model is handed out again.
    size_t i = 0;
    while (i < s.size() && s[i]) ++i;
    if (i == s.size()) {
        if (s.size() == s.capacity()) s.reserve(s.size() + 16);
        s.emplace_back();
    }
    s[i] = std::make_unique<CModel3D>();
    return int32_t(i);
}

bool Model_Exists(int32_t index) { return ModelAt(index) != nullptr; }

void Model_Destroy(int32_t index) {
    // Empties the slot without erasing it, because erasing would shift the indices of the models
    // behind it.
    if (ModelAt(index)) g_Models.slots[size_t(index)].reset();
}

void Model_Clear(int32_t index) {
    if (CModel3D* m = ModelAt(index)) ClearModel(*m);
}

void Model_AddPrimitive(int32_t index, int32_t code, std::initializer_list<double> values) {
    CModel3D* m = ModelAt(index);
    if (!m) return;
    SModelPrimitive c;
    c.code = code;
    int k = 0;
    for (double v : values) {
        // Values beyond the tenth are ignored; places not given keep the zero they were
        // initialised with.
        if (k >= 10) break;
        if (Model_IsIntegerField(code, k)) c.values[k].i = ModelWord(v);
        else c.values[k].f = float(v);
        ++k;
    }
    // Capacity starts at 32 and doubles when full: 32, 64, 128.
    if (m->commands.size() == m->commands.capacity()) m->commands.reserve(m->commands.empty() ? 32 : m->commands.size() * 2);
    m->commands.push_back(c);
}

const std::vector<SModelPrimitive>* Model_Commands(int32_t index) {
    CModel3D* m = ModelAt(index);
    return m ? &m->commands : nullptr;
}

int Model_NodeCount(int32_t index) {
    CModel3D* m = ModelAt(index);
    return m ? int(m->nodes.size()) : 0;
}

const CRecorderNode* Model_Node(int32_t index, int i) {
    CModel3D* m = ModelAt(index);
    return m && i >= 0 && size_t(i) < m->nodes.size() ? m->nodes[size_t(i)].get() : nullptr;
}

uint64_t Model_ReplayCount() { return g_Models.replays; }

namespace {
CTexture* ModelGpuTexture(int64_t handle) {
    if (handle == -1) return nullptr;
    // Handles above 0x4000 are looked up as page items, and the texture of the item's page stands
    // for them.
    if (handle > 0x4000) {
        const STexturePageItem* item = TextureHandle_Item(handle);
        return item && GR_Texture_Exists(item->page) ? GR_Texture_GetD3DTexture(item->page) : nullptr;
    }
    // The range test comes before the narrowing, so a handle outside 32 bits cannot wrap round to
    // the index of another texture.
    return handle >= INT32_MIN && handle <= INT32_MAX && GR_Texture_Exists(int32_t(handle))
               ? GR_Texture_GetD3DTexture(int32_t(handle))
               : nullptr;
}

// For a plain texture index, compares the GPU texture it has now with the one noted at recording.
// If the texture was since replaced or removed, the pointers differ and Model_Draw records again.
bool NodeValid(const CRecorderNode& n, int64_t handle) {
    if (handle == -1 || handle > 0x4000) return true;
    // A handle that names no texture was recorded untextured and stays so.
    return ModelGpuTexture(handle) == n.gpuTexture;
}

float ModelValue(const SModelPrimitive& c, int k) { return c.values[k].f; }

// Replays one command into the builder; true when it used the draw colour.
bool ReplayCommand(const SModelPrimitive& c, int64_t texture) {
    // Position is the first three values in each vertex command, so it is filled in ahead of the
    // switch; the begin, end and shape cases do not use it.
    Vertex3DArgs a;
    a.x = ModelValue(c, 0), a.y = ModelValue(c, 1), a.z = ModelValue(c, 2);
    switch (c.code) {
    // The primitive kind is stored as a float, so it is rounded to the nearest whole number before
    // conversion: 3.9999 gives 4, not 3.
    case MODEL_BEGIN: GR_3D_PrimitiveBegin(ModelTruncate(std::nearbyint(ModelValue(c, 0))), texture); return false;
    case MODEL_END: GR_3D_PrimitiveEnd(); return false;
    case MODEL_VERTEX: GR_3D_AddVertex(0, a); return true;
    case MODEL_VERTEX_COLOUR:
        // A vertex with its own colour returns false, as a later change of the draw colour must
        // not count for it.
        a.colour = c.values[3].i, a.alpha = ModelValue(c, 4);
        GR_3D_AddVertex(V3D_COLOUR, a);
        return false;
    case MODEL_VERTEX_TEXTURE:
        a.u = ModelValue(c, 3), a.v = ModelValue(c, 4);
        GR_3D_AddVertex(V3D_TEXTURE, a);
        return true;
    case MODEL_VERTEX_TEXTURE_COLOUR:
        a.u = ModelValue(c, 3), a.v = ModelValue(c, 4), a.colour = c.values[5].i, a.alpha = ModelValue(c, 6);
        GR_3D_AddVertex(V3D_TEXTURE | V3D_COLOUR, a);
        return false;
    case MODEL_VERTEX_NORMAL:
        a.nx = ModelValue(c, 3), a.ny = ModelValue(c, 4), a.nz = ModelValue(c, 5);
        GR_3D_AddVertex(V3D_NORMAL, a);
        return true;
    case MODEL_VERTEX_NORMAL_COLOUR:
        a.nx = ModelValue(c, 3), a.ny = ModelValue(c, 4), a.nz = ModelValue(c, 5), a.colour = c.values[6].i, a.alpha = ModelValue(c, 7);
        GR_3D_AddVertex(V3D_NORMAL | V3D_COLOUR, a);
        return false;
    case MODEL_VERTEX_NORMAL_TEXTURE:
        a.nx = ModelValue(c, 3), a.ny = ModelValue(c, 4), a.nz = ModelValue(c, 5), a.u = ModelValue(c, 6), a.v = ModelValue(c, 7);
        GR_3D_AddVertex(V3D_NORMAL | V3D_TEXTURE, a);
        return true;
    case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
        a.nx = ModelValue(c, 3), a.ny = ModelValue(c, 4), a.nz = ModelValue(c, 5), a.u = ModelValue(c, 6), a.v = ModelValue(c, 7);
        a.colour = c.values[8].i, a.alpha = ModelValue(c, 9);
        GR_3D_AddVertex(V3D_NORMAL | V3D_TEXTURE | V3D_COLOUR, a);
        return false;
    case MODEL_BLOCK:
        // Shapes carry no colour of their own; their vertices take the draw colour, hence true.
        GR_3D_DrawBlock(ModelValue(c, 0), ModelValue(c, 1), ModelValue(c, 2), ModelValue(c, 3), ModelValue(c, 4), ModelValue(c, 5), texture, ModelValue(c, 6), ModelValue(c, 7));
        return true;
    case MODEL_CYLINDER:
        GR_3D_DrawCylinder(ModelValue(c, 0), ModelValue(c, 1), ModelValue(c, 2), ModelValue(c, 3), ModelValue(c, 4), ModelValue(c, 5), texture, ModelValue(c, 6), ModelValue(c, 7),
                           c.values[8].i != 0, c.values[9].i);
        return true;
    case MODEL_CONE:
        GR_3D_DrawCone(ModelValue(c, 0), ModelValue(c, 1), ModelValue(c, 2), ModelValue(c, 3), ModelValue(c, 4), ModelValue(c, 5), texture, ModelValue(c, 6), ModelValue(c, 7),
                       c.values[8].i != 0, c.values[9].i);
        return true;
    case MODEL_ELLIPSOID:
        GR_3D_DrawEllipsoid(ModelValue(c, 0), ModelValue(c, 1), ModelValue(c, 2), ModelValue(c, 3), ModelValue(c, 4), ModelValue(c, 5), texture, ModelValue(c, 6), ModelValue(c, 7),
                            c.values[8].i);
        return true;
    case MODEL_WALL:
        GR_3D_DrawWall(ModelValue(c, 0), ModelValue(c, 1), ModelValue(c, 2), ModelValue(c, 3), ModelValue(c, 4), ModelValue(c, 5), texture, ModelValue(c, 6), ModelValue(c, 7));
        return true;
    case MODEL_FLOOR:
        GR_3D_DrawFloor(ModelValue(c, 0), ModelValue(c, 1), ModelValue(c, 2), ModelValue(c, 3), ModelValue(c, 4), ModelValue(c, 5), texture, ModelValue(c, 6), ModelValue(c, 7));
        return true;
    // An unknown code, possible in loaded text, draws nothing.
    default: return false;
    }
}
}  // namespace

void Model_Draw(int32_t index, float x, float y, float z, int64_t texture) {
    CModel3D* m = ModelAt(index);
    if (!m) return;
    // GR_3D_AddVertex clears the same bit when it stores the draw colour, so this value can be
    // compared with the recorded one.
    const uint32_t drawColour = GR_Draw_GetColour() & ~1u;
    CRecorderNode* node = nullptr;
    for (size_t i = 0; i < m->nodes.size(); ++i) {
        if (m->nodes[i]->texture != texture) continue;
        if (NodeValid(*m->nodes[i], texture)) {
            node = m->nodes[i].get();
            // A changed draw colour is patched into the existing node, which spares a replay.
            // Nodes without draw-colour vertices skip this.
            if (node->tookColour && node->recordedColour != drawColour) GraphicsRecorder_Recolour(node, drawColour);
        } else {
            // Dropping the stale node leaves none for this texture, so the code below records a
            // new one. Leaving the loop after the first match is enough, since a node is added
            // only when none matched.
            m->nodes.erase(m->nodes.begin() + std::ptrdiff_t(i));
        }
        break;
    }
    if (!node) {
        auto fresh = std::make_unique<CRecorderNode>();
        fresh->recordedColour = drawColour;
        fresh->texture = texture;
        fresh->gpuTexture = ModelGpuTexture(texture);
        node = fresh.get();
        m->nodes.push_back(std::move(fresh));
        // From here primitive ends go into the node. The target must return to null after the
        // replay, or later immediate drawing would land in this model.
        GR_3D_SetRecordTarget(node);
        bool tookColour = false;
        // One draw-colour vertex among the commands is enough to mark the node; |= still runs each
        // command, where || could skip some.
        for (const SModelPrimitive& c : m->commands) tookColour |= ReplayCommand(c, texture);
        GR_3D_SetRecordTarget(nullptr);
        node->tookColour = tookColour;
        ++g_Models.replays;
    }
    GraphicsRecorder_Draw(node, x, y, z);
}

bool Model_LoadFromFile(int32_t index, const char* path) {
    CModel3D* m = ModelAt(index);
    if (!m) return false;
    // Clearing comes before the file is looked at, so a failed load leaves the model empty rather
    // than with its old content.
    ClearModel(*m);
    size_t size = 0;
    if (!LoadSave_FileSize(path, &size)) return false;
    std::vector<uint8_t> bytes(size);
    // An empty file skips the read and then fails in Model_Parse, which finds no first line.
    if (size > 0 && !LoadSave_ReadFileBytes(path, bytes.data(), size)) return false;
    return Model_Parse(bytes.data(), bytes.size(), &m->commands);
}

bool Model_LoadFromBuffer(int32_t index, int32_t buffer) {
    CModel3D* m = ModelAt(index);
    if (!m) return false;
    ClearModel(*m);
    IBuffer* b = Buffer_Get(buffer);
    if (!b) return false;
    // Takes the smaller of the two sizes, and a negative result counts as no data.
    const int64_t used = std::min(b->UsedSize(), b->Size());
    return Model_Parse(b->Data(), used > 0 ? size_t(used) : 0, &m->commands);
}

bool Model_SaveToFile(int32_t index, const char* path) {
    CModel3D* m = ModelAt(index);
    if (!m) return false;
    const std::string text = Model_Format(m->commands, false);
    return LoadSave_ReplaceFile(path, text.data(), text.size());
}

bool Model_SaveToBuffer(int32_t index, int32_t buffer) {
    CModel3D* m = ModelAt(index);
    IBuffer* b = Buffer_Get(buffer);
    if (!m || !b) return false;
    const std::string text = Model_Format(m->commands, true);
    // Each line goes in as one string with its zero byte.
    size_t start = 0;
    // Ends because the buffer layout closes its last line with a zero byte, so find succeeds in
    // each round and start reaches the text's size. The file layout must not be passed through
    // here.
    while (start < text.size()) {
        const size_t z = text.find('\0', start);
        b->WriteString(text.c_str() + start);
        start = z + 1;
    }
    b->Seek(0, 0);
    return true;
}

void Models_ResetState() {
    // The builder holds a plain pointer to a node, so it is released before the models that own
    // the nodes are destroyed.
    GR_3D_SetRecordTarget(nullptr);
    g_Models.slots.clear();
    State_MakeFresh(&g_Models);
}
