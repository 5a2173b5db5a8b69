// Vertex formats and vertex buffers through their registered names on the null device: element layout,
// the writers of both modes with their refusals, submits as they reach the batch, freezing, and the copies
// to and from byte buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/function_registry.h"
#include "families/buffer_register.h"
#include "gfx/batcher.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "gfx/vertex_buffers.h"
#include "gfx/vertex_formats.h"
#include "io/buffer.h"
#include "platform/gpu/gpu_null.h"
#include "support/builtin_calls.h"

using testsupport::CallByName;

namespace {
// Takes a double, so handles, enum values and colours given as integers all reach the builtins as
// real numbers.
RValue VNum(double d) { return RValue(d); }

// What the tests keep of a BatchDraw, copied because the observer gets it only by reference for
// the length of the call.
struct SeenDraw {
    int kind;
    uint32_t count, stride;
};
// Global because the observer is a plain function with no fixture to write into. SetUp empties it,
// and the submit test empties it again before each of its cases.
std::vector<SeenDraw> g_VDraws;
void ObserveVertexDraw(const BatchDraw& d) { g_VDraws.push_back({d.kind, d.count, d.stride}); }

// Runs the builtins by name on a 64 x 48 null device. Formats, buffers and the writing mode are
// global state, so TearDown puts them back for the next test.
class VertexBuiltins : public ::testing::Test {
protected:
    // Lets a test make a refused call, go on, and compare the message afterwards through Last().
    testsupport::ErrorsReturn errors;
    void SetUp() override {
        int32_t id = -1;
        // The registry outlives a test, so registration happens once per process. One name stands
        // for both vertex families; the id found is not used.
        if (!Function_Find("vertex_begin", &id)) {
            VertexFormatFunctions_Register();
            VertexFunctions_Register();
        }
        if (!Function_Find("buffer_create", &id)) FunctionBuffer_Register();
        GR_Display_ResetState();
        GR_Display_SetClientSize(64, 48);
        // A failure here ends SetUp, and gtest then skips the test body but still runs TearDown.
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
        GR_Batch_SetDrawObserver(ObserveVertexDraw);
        g_VDraws.clear();
    }
    // The order matters: the batch is flushed while the observer is still set, and the buffers are
    // freed before the device closes because a frozen one holds a GPU buffer. The release mode is
    // reset here too, since a failed ASSERT can leave a test before its own reset.
    void TearDown() override {
        GR_Batch_Flush();
        GR_Batch_SetDrawObserver(nullptr);
        VertexFunctions_SetReleaseMode(false);
        VertexBuffer_FreeAll();
        VertexFormat_FreeAll();
        GR_D3D_Close();
    }
    // Gives the result as a number. Tests that need the RValue itself use CallByName directly.
    static double Call(const char* name, std::vector<RValue> args = {}) { return CallByName(name, std::move(args)).val; }
    // A format of the named fixed adds, ended; its id.
    static int32_t Format(std::vector<const char*> adds) {
        // If a format is already open, this begin is refused and the adds below go into the open
        // one.
        Call("vertex_format_begin");
        for (const char* a : adds) Call(a);
        return int32_t(Call("vertex_format_end"));
    }
    // 20 bytes a vertex: position at 0, colour at 8, texture coordinate at 12.
    static int32_t PosColTex() {
        return Format({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    }
    // 12 bytes a vertex: position at 0, colour at 8. The byte counts in the tests below rest on
    // this size.
    static int32_t PosCol() { return Format({"vertex_format_add_position", "vertex_format_add_colour"}); }
    // n vertices of (position, colour) written into a new buffer, ended.
    static int32_t Filled(int32_t format, int n) {
        // The format must have exactly a position and a colour for the vertices to come out whole.
        // Vertex i gets x = i and y = 1, so a test can tell from x which vertex it is looking at.
        // The caller may delete the buffer; otherwise TearDown does.
        const int32_t b = int32_t(Call("vertex_create_buffer"));
        Call("vertex_begin", {VNum(b), VNum(format)});
        for (int i = 0; i < n; ++i) {
            Call("vertex_position", {VNum(b), VNum(i), VNum(1)});
            Call("vertex_colour", {VNum(b), VNum(0xFF), VNum(1)});
        }
        Call("vertex_end", {VNum(b)});
        return b;
    }
    // The message stays until errors.Clear() or the next refusal, so a test that expects a new one
    // clears first.
    std::string Last() const { return errors.Last(); }
};

// Checks that an element's offset is the sum of the sizes before it: a 3D position and a normal
// take 12 bytes each, so the colour after them lies at 24 and the stride is 28.
TEST_F(VertexBuiltins, FormatsLayTheirElementsEndToEnd) {
    struct Case {
        std::vector<const char*> adds;
        std::vector<int32_t> offsets;
        int32_t stride;
        // The element mask has one bit per element: 7 for three, 3 for two. The usage mask has one
        // bit per kind of usage, so two texture coordinates share a bit and give 16, the same bit
        // that is part of the 22 above a position and a colour.
        uint32_t elementMask, usageMask;
    };
    const Case cases[] = {
        {{"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"}, {0, 8, 12}, 20, 7, 22},
        {{"vertex_format_add_position_3d", "vertex_format_add_normal", "vertex_format_add_color"}, {0, 12, 24}, 28, 7, 14},
        {{"vertex_format_add_texcoord", "vertex_format_add_textcoord"}, {0, 8}, 16, 3, 16},
    };
    // The first format must get exactly this id, so formats made by earlier tests may not leave
    // the numbering advanced.
    int32_t expectedId = int32_t(kVertexFormatIdBit);
    for (const Case& c : cases) {
        // This opens the format that Format() then fills: its own begin is refused, and the adds
        // and the end apply to this one. One id is therefore used up per case.
        EXPECT_EQ(Call("vertex_format_begin"), -1);
        const int32_t id = Format(c.adds);
        EXPECT_EQ(id, expectedId++);
        const CVertexFormat* f = VertexFormat_Find(id);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->ElementCount(), int32_t(c.offsets.size()));
        for (size_t i = 0; i < c.offsets.size(); ++i) EXPECT_EQ(f->elements[i].offset, c.offsets[i]);
        EXPECT_EQ(f->stride, c.stride);
        EXPECT_EQ(f->elementMask, c.elementMask);
        EXPECT_EQ(f->usageMask, c.usageMask);
    }
    // Two texture coordinates are semantic indices 0 and 1 of one semantic.
    const CVertexFormat* two = VertexFormat_Find(expectedId - 1);
    EXPECT_STREQ(two->inputElements[1].semantic, "TEXCOORD");
    EXPECT_EQ(two->inputElements[0].semanticIndex, 0u);
    EXPECT_EQ(two->inputElements[1].semanticIndex, 1u);
}

// Covers the element limit of the named adds, the refusals with and without an open format, and
// deletion. One format stays open from the first begin to the end further down.
TEST_F(VertexBuiltins, FormatRefusalsAndLimits) {
    Call("vertex_format_begin");
    for (int i = 0; i < 32; ++i) Call("vertex_format_add_colour");
    EXPECT_EQ(Last(), "");
    // The 33rd element is refused and adds nothing, but the format stays open for the custom add
    // that follows.
    Call("vertex_format_add_normal");
    EXPECT_EQ(Last(), "vertex_format_add_normal(): Too many elements");
    errors.Clear();
    Call("vertex_format_add_custom", {VNum(VTYPE_FLOAT1), VNum(12)});  // no limit here: bit 0
    EXPECT_EQ(Last(), "");
    // A refused begin leaves the open format as it was: the end below still returns all 33
    // elements.
    Call("vertex_format_begin");
    EXPECT_EQ(Last(), "vertex_format_begin(): Can't start a new format, still creating another one.");
    const int32_t id = int32_t(Call("vertex_format_end"));
    const CVertexFormat* f = VertexFormat_Find(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ElementCount(), 33);
    EXPECT_EQ(f->elements[32].bit, 0u);
    // 32 colours and one single float, 4 bytes each, make 132. A normal wrongly let in would have
    // added 12.
    EXPECT_EQ(f->stride, 33 * 4);

    struct Refusal {
        std::vector<RValue> args;
        const char* name;
        const char* message;
    };
    // All of these run with no format open. The custom adds still complain about their type or
    // usage, so those arguments are checked before the missing begin.
    const Refusal refusals[] = {
        {{}, "vertex_format_end", "vertex_format_end(): Can't end format, you haven't started one yet."},
        {{}, "vertex_format_add_texcoord", "vertex_format_add_textcoord(): haven't started a new format."},
        {{VNum(7), VNum(1)}, "vertex_format_add_custom", "vertex_format_add_custom(): illegal types"},
        {{VNum(1), VNum(15)}, "vertex_format_add_custom", "vertex_format_add_custom(): illegal usage"},
        {{VNum(1)}, "vertex_format_begin", "vertex_format_begin(): Illegal argument count"},
    };
    for (const Refusal& r : refusals) {
        errors.Clear();
        const RValue res = CallByName(r.name, r.args);
        EXPECT_EQ(Last(), r.message) << r.name;
        // The refused end returns 0, which cannot be taken for a format id, as those start at
        // kVertexFormatIdBit.
        if (std::string(r.name) == "vertex_format_end") {
            EXPECT_EQ(res.val, 0) << "no id";
        }
    }
    EXPECT_NE(VertexFormat_Find(id), nullptr);  // found, and now in the one-entry cache
    Call("vertex_format_delete", {VNum(id)});
    // Deletion has to clear the one-entry cache as well, or this lookup would hand back a freed
    // format. The pointer f must not be used from here on.
    EXPECT_EQ(VertexFormat_Find(id), nullptr);
    Call("vertex_format_delete", {VNum(id)});  // unknown ids are ignored
    // Still the message of the table's last refusal: neither deletion reported anything.
    EXPECT_EQ(Last(), "vertex_format_begin(): Illegal argument count");
}

// Writes one vertex in reverse order and one in format order, then reads the raw bytes to see that
// both have the same layout.
TEST_F(VertexBuiltins, ValidatingWritersPlaceElementsAtTheirOffsets) {
    const int32_t f = PosColTex();
    const int32_t b = int32_t(Call("vertex_create_buffer"));
    Call("vertex_begin", {VNum(b), VNum(f)});
    // Texture coordinate, colour, position: each lands at its own offset; the third write completes it.
    EXPECT_EQ(Call("vertex_texcoord", {VNum(b), VNum(0.25), VNum(0.5)}), 0);
    Call("vertex_argb", {VNum(b), VNum(0x80112233)});
    // Two of three elements are written, and a vertex counts only when it is whole.
    EXPECT_EQ(Call("vertex_get_number", {VNum(b)}), 0);
    Call("vertex_position", {VNum(b), VNum(3), VNum(4)});
    EXPECT_EQ(Call("vertex_get_number", {VNum(b)}), 1);
    Call("vertex_position", {VNum(b), VNum(5), VNum(6)});
    Call("vertex_colour", {VNum(b), VNum(0x0000FF), VNum(0.5)});
    Call("vertex_texcoord", {VNum(b), VNum(1), VNum(1)});
    Call("vertex_end", {VNum(b)});
    EXPECT_EQ(Last(), "");
    const CVertexBuffer* vb = VertexBuffer_Get(b);
    // Two vertices of 20 bytes. Fatal, because the copies below would otherwise read past the
    // data.
    ASSERT_EQ(vb->used, 40u);
    float pos[2], uv[2];
    uint32_t colour;
    memcpy(pos, vb->data.data(), 8);
    memcpy(&colour, vb->data.data() + 8, 4);
    memcpy(uv, vb->data.data() + 12, 8);
    EXPECT_EQ(pos[0], 3.0f);
    EXPECT_EQ(pos[1], 4.0f);
    EXPECT_EQ(colour, 0x80112233u);
    EXPECT_EQ(uv[1], 0.5f);
    // The second vertex starts at 20 and its colour lies 8 bytes in.
    memcpy(&colour, vb->data.data() + 28, 4);
    EXPECT_EQ(colour, 0x7F0000FFu);  // alpha 0.5 x 255 truncated
}

// Runs short call sequences on a fresh, begun buffer and compares the last message. An empty
// message means that no step was refused.
TEST_F(VertexBuiltins, WriterAndBuilderRefusals) {
    const int32_t f = PosColTex();
    const int32_t twoUv = Format({"vertex_format_add_texcoord", "vertex_format_add_texcoord"});
    struct Step {
        const char* name;
        std::vector<double> args;  // -1 in the first place: the buffer
    };
    struct Case {
        int32_t format;
        std::vector<Step> steps;
        const char* message;
    };
    const Case cases[] = {
        {f, {{"vertex_position", {1, 2}}, {"vertex_position", {3, 4}}},
         "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"},
        {f, {{"vertex_normal", {1, 2, 3}}}, "VERTEX BUILDER: Vertex format does not contain selected type.\n\n"},
        {f, {{"vertex_position", {1}}}, "VERTEX BUILDER: Illegal argument count"},
        {f, {{"vertex_position", {1, 2}}, {"vertex_end", {}}}, "Must finish writing vertex before end."},
        {f, {{"vertex_end", {}}, {"vertex_end", {}}, {"vertex_position", {1, 2}}},
         "VERTEX BUILDER: Must use vertex_begin() before writing to buffer"},
        {twoUv, {{"vertex_texcoord", {1, 2}}, {"vertex_texcoord", {3, 4}}, {"vertex_texcoord", {5, 6}}}, ""},
    };
    // Keeps the buffer of the last case for the check after the loop, so the case with two texture
    // coordinates must stay last in the table.
    int32_t lastBuffer = -1;
    for (const Case& c : cases) {
        errors.Clear();
        const int32_t b = lastBuffer = int32_t(Call("vertex_create_buffer"));
        Call("vertex_begin", {VNum(b), VNum(c.format)});
        for (const Step& s : c.steps) {
            // The buffer handle goes in front of the listed numbers: {1, 2} for vertex_position is
            // called as (b, 1, 2).
            std::vector<RValue> args{VNum(b)};
            for (double v : s.args) args.push_back(VNum(v));
            Call(s.name, args);
        }
        EXPECT_EQ(Last(), c.message) << c.steps.back().name;
    }
    // Two texture coordinates of one format are filled in order.
    const CVertexBuffer* last = VertexBuffer_Get(lastBuffer);
    ASSERT_NE(last, nullptr);
    float uv[4];
    // One vertex of two texture coordinates is 16 bytes, so uv[2] is the x of the second one
    // written. The third write began a second vertex that was never finished, which is why the
    // count stays at 1.
    memcpy(uv, last->data.data(), 16);
    EXPECT_EQ(uv[2], 3.0f);
    EXPECT_EQ(last->vertexCount, 1);

    // Ended twice: the format is gone, and a submit says so.
    errors.Clear();
    const int32_t b = Filled(PosCol(), 3);
    Call("vertex_end", {VNum(b)});
    Call("vertex_submit", {VNum(b), VNum(PRIM_TRIANGLELIST), VNum(-1)});
    EXPECT_EQ(Last(), "vertex_submit: Must finish with vertex_end() before submitting.");
}

// Submits unfrozen buffers and compares the vertex counts the observer saw with those expected.
TEST_F(VertexBuiltins, SubmitsReachTheBatchInWholePrimitives) {
    const int32_t f = PosCol();
    struct Case {
        int kind;
        int vertices;
        // Vertex counts of the expected draws in order; empty if nothing may be drawn.
        std::vector<uint32_t> draws;
    };
    // The fan of 5 vertices becomes 3 triangles, so 9 vertices. Of the 20000, the first chunk
    // takes 16383 (5461 triangles), 3617 remain, and 3615 of those make 1205 triangles.
    const Case cases[] = {
        {PRIM_TRIANGLELIST, 30, {30}},
        {PRIM_TRIANGLEFAN, 5, {9}},               // an unfrozen buffer may be a fan
        {PRIM_LINESTRIP, 20000, {}},              // more than one batch holds, and no list: not drawn
        {PRIM_TRIANGLELIST, 20000, {16383, 3615}},  // chunks of whole triangles; the two left over make none
    };
    for (const Case& c : cases) {
        g_VDraws.clear();
        const int32_t b = Filled(f, c.vertices);
        Call("vertex_submit", {VNum(b), VNum(c.kind), VNum(-1)});
        // Draws may still be waiting in the batch after the submit; the flush brings them to the
        // observer before the counts are read.
        GR_Batch_Flush();
        std::vector<uint32_t> counts;
        for (const SeenDraw& d : g_VDraws) {
            counts.push_back(d.count);
            EXPECT_EQ(d.stride, 12u);
            if (c.kind == PRIM_TRIANGLELIST) {
                EXPECT_EQ(d.count % 3, 0u);
            }
        }
        EXPECT_EQ(counts, c.draws) << c.kind << " " << c.vertices;
        Call("vertex_delete_buffer", {VNum(b)});
    }
    // The line strip that was too long was dropped without a message.
    EXPECT_EQ(Last(), "");
}

// Freezing moves the vertices from the buffer's own memory to the GPU. The vertex count survives,
// although the data it was taken from is gone.
TEST_F(VertexBuiltins, FrozenBuffersDrawFromTheirGpuCopy) {
    auto* dev = static_cast<GpuNullDevice*>(GR_D3D_Device());
    const int32_t b = Filled(PosCol(), 6);
    Call("vertex_freeze", {VNum(b)});
    const CVertexBuffer* vb = VertexBuffer_Get(b);
    ASSERT_TRUE(vb->frozen);
    EXPECT_TRUE(vb->data.empty());
    EXPECT_EQ(Call("vertex_get_number", {VNum(b)}), 6);
    const auto* gpu = static_cast<const GpuNullBuffer*>(vb->gpu);
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->desc.byteWidth, 72u);
    float x;
    memcpy(&x, gpu->bytes.data() + 12, 4);
    EXPECT_EQ(x, 1.0f);  // the second vertex's x
    // Counted as a difference, because the device's counter runs on from earlier draws.
    const uint64_t drawn = dev->verticesDrawn;
    Call("vertex_submit", {VNum(b), VNum(PRIM_TRIANGLELIST), VNum(-1)});
    // No batch flush comes before this check: a frozen buffer is drawn on the device during the
    // submit itself.
    EXPECT_EQ(dev->verticesDrawn - drawn, 6u);
    EXPECT_EQ(dev->bound.vertexBuffer, vb->gpu);
    EXPECT_EQ(Last(), "");
    // Here the fan is refused with a message, while an unfrozen buffer accepts it. In release mode
    // the same call is silent.
    Call("vertex_submit", {VNum(b), VNum(PRIM_TRIANGLEFAN), VNum(-1)});
    EXPECT_EQ(Last(), "vertex_submit: Primitive type error.");
    errors.Clear();
    Call("vertex_freeze", {VNum(b)});
    EXPECT_EQ(Last(), "vertex_freeze: Illegal vertex buffer specified.");
}

// Covers the smallest and default sizes, reuse of a freed handle, growth, and an index beyond the
// buffers made.
TEST_F(VertexBuiltins, BuffersSizesAndHandles) {
    const int32_t a = int32_t(Call("vertex_create_buffer_ext", {VNum(10)}));
    EXPECT_EQ(Call("vertex_get_buffer_size", {VNum(a)}), 256);
    const int32_t b = int32_t(Call("vertex_create_buffer"));
    EXPECT_EQ(Call("vertex_get_buffer_size", {VNum(b)}), 32768);
    EXPECT_EQ(Call("vertex_delete_buffer", {VNum(a)}), -1);
    EXPECT_EQ(Call("vertex_create_buffer"), a);  // the freed handle again
    // Growth keeps whole vertices: 2000 vertices of 12 bytes outgrow 256 bytes.
    const int32_t c = int32_t(Call("vertex_create_buffer_ext", {VNum(0)}));
    const int32_t f = PosCol();
    Call("vertex_begin", {VNum(c), VNum(f)});
    // 256 bytes hold 21 vertices of 12 bytes (252), so the position of the 22nd already crosses
    // the end and forces the buffer to grow in the middle of a vertex.
    for (int i = 0; i < 2000; ++i) {
        Call("vertex_position", {VNum(c), VNum(i), VNum(0)});
        Call("vertex_colour", {VNum(c), VNum(0), VNum(1)});
    }
    Call("vertex_end", {VNum(c)});
    EXPECT_EQ(VertexBuffer_Get(c)->used, 24000u);
    EXPECT_GE(VertexBuffer_Get(c)->capacity, 24000u);
    EXPECT_EQ(Last(), "");
    Call("vertex_get_buffer_size", {VNum(99)});
    EXPECT_EQ(Last(), "Vertex Buffer index is out of range");
}

// In release mode the writers append without checking order or completeness, and refusals give no
// message. What must still hold is that nothing is written beyond the capacity.
TEST_F(VertexBuiltins, ReleaseModeAppendsInCallOrderAndStaysInsideTheBuffer) {
    const int32_t f = PosColTex();
    VertexFunctions_SetReleaseMode(true);
    const int32_t b = int32_t(Call("vertex_create_buffer_ext", {VNum(0)}));
    Call("vertex_begin", {VNum(b), VNum(f)});
    for (int i = 0; i < 100; ++i) {
        Call("vertex_texcoord", {VNum(b), VNum(i), VNum(0)});  // in call order, not at the format's offsets
        Call("vertex_position", {VNum(b), VNum(i), VNum(0)});
        Call("vertex_colour", {VNum(b), VNum(0), VNum(1)});
    }
    const CVertexBuffer* vb = VertexBuffer_Get(b);
    EXPECT_EQ(Call("vertex_get_number", {VNum(b)}), 100);  // while writing: the whole vertices appended
    // 100 vertices of 8 + 8 + 4 bytes.
    EXPECT_EQ(vb->used, 2000u);
    float first;
    memcpy(&first, vb->data.data() + 20, 4);
    EXPECT_EQ(first, 1.0f);  // vertex 1 starts with its texture coordinate
    // Wrong handles, writes without a begin, and writes larger than the format's vertex do no harm.
    Call("vertex_position", {VNum(77), VNum(1), VNum(2)});
    Call("vertex_position", {VNum(-1), VNum(1), VNum(2)});
    Call("vertex_end", {VNum(b)});
    Call("vertex_float4", {VNum(b), VNum(1), VNum(2), VNum(3), VNum(4)});
    const int32_t tiny = Format({"vertex_format_add_colour"});
    Call("vertex_begin", {VNum(b), VNum(tiny)});
    // Every write is 16 bytes although the format's vertex has 4, so room must be made by the size
    // of the write and not by the stride.
    for (int i = 0; i < 500; ++i) Call("vertex_float4", {VNum(b), VNum(1), VNum(2), VNum(3), VNum(4)});
    // 500 x 16 bytes. Nothing is left of the 2000 bytes written before, so the second begin
    // started the buffer again from its beginning.
    EXPECT_EQ(vb->used, 8000u);
    EXPECT_LE(vb->used, vb->capacity);
    Call("vertex_end", {VNum(b)});
    Call("vertex_freeze", {VNum(b)});
    Call("vertex_submit", {VNum(b), VNum(PRIM_TRIANGLEFAN), VNum(-1)});  // a frozen fan: nothing
    Call("vertex_freeze", {VNum(b)});
    // Covers the whole test so far: the wrong handles, the write after the end, the frozen fan and
    // the second freeze all stayed silent.
    EXPECT_EQ(Last(), "");
    // A format deleted while a buffer is written with it: the writes go on inside the buffer, and the
    // count is taken from the elements.
    const int32_t gone = PosCol();
    const int32_t c = int32_t(Call("vertex_create_buffer_ext", {VNum(0)}));
    Call("vertex_begin", {VNum(c), VNum(gone)});
    // Must come after the begin, so that the buffer is being written with a format that can no
    // longer be looked up.
    Call("vertex_format_delete", {VNum(gone)});
    for (int i = 0; i < 300; ++i) Call("vertex_position", {VNum(c), VNum(i), VNum(0)});
    EXPECT_EQ(VertexBuffer_Get(c)->used, 2400u);
    EXPECT_LE(VertexBuffer_Get(c)->used, VertexBuffer_Get(c)->capacity);
    Call("vertex_end", {VNum(c)});
    // 300 writes by the format's 2 elements make 150. Dividing the 2400 bytes by the 12-byte
    // stride would give 200.
    EXPECT_EQ(Call("vertex_get_number", {VNum(c)}), 150);
    // Back in the validating mode, the same wrong handle that passed silently above is reported.
    VertexFunctions_SetReleaseMode(false);
    Call("vertex_position", {VNum(77), VNum(1), VNum(2)});
    EXPECT_EQ(Last(), "VERTEX BUILDER: Illegal vertex buffer specified.");
}

// A format with no elements can be created and begun; it is refused where its vertices are needed.
// A format without a colour fails at the submit alone.
TEST_F(VertexBuiltins, EmptyAndUnsupportedFormatsAreRefused) {
    const int32_t empty = Format({});
    EXPECT_EQ(VertexFormat_Find(empty)->stride, 0);
    const int32_t b = int32_t(Call("vertex_create_buffer"));
    Call("vertex_begin", {VNum(b), VNum(empty)});
    Call("vertex_end", {VNum(b)});
    Call("vertex_submit", {VNum(b), VNum(PRIM_TRIANGLELIST), VNum(-1)});
    EXPECT_EQ(Last(), "vertex_submit: vertex format invalid");
    errors.Clear();
    const int32_t byteBuffer = int32_t(Call("buffer_create", {VNum(64), VNum(eBuffer_Fixed), VNum(1)}));
    Call("vertex_create_buffer_from_buffer", {VNum(byteBuffer), VNum(empty)});
    EXPECT_EQ(Last(), "vertex_create_buffer_from_buffer: specified vertex format has no elements");
    errors.Clear();
    const int32_t c = int32_t(Call("vertex_create_buffer"));
    Call("vertex_begin", {VNum(c), VNum(Format({"vertex_format_add_position", "vertex_format_add_texcoord"}))});
    Call("vertex_position", {VNum(c), VNum(1), VNum(2)});
    Call("vertex_texcoord", {VNum(c), VNum(0), VNum(0)});
    Call("vertex_end", {VNum(c)});
    // Writing and ending a whole vertex of this format is allowed, so the refusal below comes from
    // the submit.
    EXPECT_EQ(Last(), "");
    Call("vertex_submit", {VNum(c), VNum(PRIM_TRIANGLELIST), VNum(-1)});
    EXPECT_EQ(Last(),
              "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position "
              "and colour)");
}

// Takes 4 vertices to a byte buffer and back, whole and in part, then tries ranges that do not fit
// and a frozen source.
TEST_F(VertexBuiltins, CopiesBetweenByteAndVertexBuffers) {
    const int32_t f = PosCol();
    const int32_t vb = Filled(f, 4);
    const int32_t bytes = int32_t(Call("buffer_create_from_vertex_buffer", {VNum(vb), VNum(eBuffer_Fixed), VNum(1)}));
    ASSERT_GE(bytes, 0);
    EXPECT_EQ(Buffer_Get(bytes)->Size(), 48);
    // Back into a vertex buffer, whole and in part.
    Buffer_Get(bytes)->Seek(0, 48);
    const int32_t whole = int32_t(Call("vertex_create_buffer_from_buffer", {VNum(bytes), VNum(f)}));
    ASSERT_NE(VertexBuffer_Get(whole), nullptr);
    // Needs the source buffer unfrozen, since freezing empties its data; that is why the freeze
    // comes last in this test.
    EXPECT_EQ(memcmp(VertexBuffer_Get(whole)->data.data(), VertexBuffer_Get(vb)->data.data(), 48), 0);
    // Offset 24 skips two vertices of 12 bytes, so the two copied are numbers 2 and 3 and the
    // first x is 2.
    const int32_t part = int32_t(Call("vertex_create_buffer_from_buffer_ext", {VNum(bytes), VNum(f), VNum(24), VNum(2)}));
    ASSERT_NE(VertexBuffer_Get(part), nullptr);
    EXPECT_EQ(Call("vertex_get_number", {VNum(part)}), 2);
    float x;
    memcpy(&x, VertexBuffer_Get(part)->data.data(), 4);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(Last(), "");
    // Offsets and counts past the byte buffer are refused.
    struct Case {
        double offset, count;
    };
    // The byte buffer holds 48: one vertex at 40 would end at 52, and five from 0 at 60. A
    // negative offset or count is refused as well.
    for (const Case& c : {Case{40, 1}, Case{-4, 1}, Case{0, 5}, Case{0, -1}}) {
        errors.Clear();
        const RValue r = CallByName("vertex_create_buffer_from_buffer_ext", {VNum(bytes), VNum(f), VNum(c.offset), VNum(c.count)});
        EXPECT_EQ(r.val, -1);
        EXPECT_EQ(Last(), "vertex_create_buffer_from_buffer_ext: specified offset or vertex count out of range");
    }
    errors.Clear();
    Call("vertex_freeze", {VNum(vb)});
    Call("buffer_copy_from_vertex_buffer", {VNum(vb), VNum(0), VNum(1), VNum(bytes), VNum(0)});
    EXPECT_EQ(Last(), "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.");
}
}  // namespace
