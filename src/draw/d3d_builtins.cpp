/*
 * Turns the argument lists of the script's 3-D calls into calls of the graphics, model, light and
 * matrix routines, and packs their answers into the result value. Handlers mostly walk the
 * arguments with a BuiltinArgs cursor, so the order of the read statements is the argument order
 * and must not be shuffled. Shared readers for vectors, vertices, shapes and matrices feed both
 * the immediate drawing calls and the calls that record into a model. Nothing is kept here between
 * calls: switches, transforms, lights, models and the matrix stack belong to the routines called.
 * Matrices cross to and from scripts as 16 numbers, row after row.
 */
#include "draw/d3d_builtins.h"

#include <cmath>
#include <string>

#include "core/console.h"
#include "core/error_report.h"
#include "draw/builtin_call.h"
#include "draw/d3d_models.h"
#include "draw/d3d_primitives.h"
#include "draw/fn_graphic.h"
#include "gfx/batcher.h"
#include "gfx/d3d_transforms.h"
#include "gfx/frame.h"
#include "gfx/lights.h"
#include "gfx/render_state.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"

namespace {
// Yes-or-no answers leave as the reals 1 and 0.
void D3DSetBool(RValue& result, bool b) { RValue_SetReal(&result, b ? 1.0 : 0.0); }

// Element i comes from row i / 4, column i % 4, so i = 6 is m[1][2]. ReadMatrix uses the same
// mapping, so a matrix handed out and passed back lands in the same cells.
void ReturnMatrix(RValue& result, const SMatrix& m) {
    double v[16];
    for (int i = 0; i < 16; ++i) v[i] = double(m.m[i / 4][i % 4]);
    MakeRealArrayResult(result, 16, v);
}

// Array results are built from doubles; each float widens without loss.
void ReturnVec3(RValue& result, float x, float y, float z) {
    const double v[3] = {x, y, z};
    MakeRealArrayResult(result, 3, v);
}

// The kind is masked first, so bits outside KIND_MASK do not keep an array from being recognised.
bool IsArrayValue(const RValue& v) { return (v.kind & KIND_MASK) == VALUE_ARRAY; }

// The first row of an array value, or null; its length in *n.
const ArrayRow* ArrayFirstRow(const RValue& v) {
    // The tests run from the outside in: pRefArray is looked at only once the kind says array, and
    // followed only once it is not null. An array with no rows also gives null, so callers have
    // one failure to test for. The length is not passed back; callers read row->length.
    if (!IsArrayValue(v) || !v.pRefArray || v.pRefArray->rowCount < 1 || !v.pRefArray->rows) return nullptr;
    return &v.pRefArray->rows[0];
}

// A matrix from an array value whose first row holds at least 16 values; false otherwise.
bool ReadMatrix(const RValue& v, SMatrix* m) {
    const ArrayRow* row = ArrayFirstRow(v);
    // A longer row is accepted and its tail ignored; callers that need exactly 16 ask HasSixteen
    // as well. On false *m has not been written, so it must not be used.
    if (!row || row->length < 16 || !row->cells) return false;
    for (int i = 0; i < 16; ++i) {
        const RValue& c = row->cells[i];
        // A real is taken straight from val, other kinds go through RValue_ToReal. The number is
        // then narrowed to float, so 0.1 is kept as the nearest float.
        const double d = (c.kind & KIND_MASK) == VALUE_REAL ? c.val : RValue_ToReal(&c);
        m->m[i / 4][i % 4] = float(d);
    }
    return true;
}

// Exactly 16, where ReadMatrix alone takes 16 or more. The cells pointer is not looked at here, so
// the answer of ReadMatrix still has to be tested.
bool HasSixteen(const RValue& v) {
    const ArrayRow* row = ArrayFirstRow(v);
    return row && row->length == 16;
}

SVec3 ReadVec3(BuiltinArgs& a) {
    // Separate declarators are initialised left to right. Written as three reads inside one
    // function call, their order would be unspecified and the coordinates could be swapped.
    const float x = a.Float(), y = a.Float(), z = a.Float();
    return SVec3{x, y, z};
}

// n is how many arguments the kind takes: 3 for translation and scaling, 1 for a rotation about X,
// Y or Z, 4 for the axis rotation. It must not pass 4, the size of v. Slots that are not read stay
// 0, so a rotation by 30 passes 30, 0, 0, 0.
void TransformSetArgs(RValue&, RValue* args, int argc, int kind, int n) {
    BuiltinArgs a{args, argc};
    float v[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) v[i] = a.Float();
    GR_D3D_TransformSet(kind, v[0], v[1], v[2], v[3]);
}

// Reads as TransformSetArgs does, with the same limit on n, but hands the values to the Add
// routine.
void TransformAddArgs(RValue&, RValue* args, int argc, int kind, int n) {
    BuiltinArgs a{args, argc};
    float v[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) v[i] = a.Float();
    GR_D3D_TransformAdd(kind, v[0], v[1], v[2], v[3]);
}

// Reads a vertex's arguments in their order: position, then normal, texture and colour as the flags say.
Vertex3DArgs ReadVertex(BuiltinArgs& a, int flags) {
    Vertex3DArgs v;
    v.x = a.Float(), v.y = a.Float(), v.z = a.Float();
    // Each group is read only if its flag is set, so the flags decide how many arguments are used:
    // 3 with none, 7 for texture and colour, 10 with all three. The commas keep a group one
    // statement, so the if governs all of it.
    if (flags & V3D_NORMAL) v.nx = a.Float(), v.ny = a.Float(), v.nz = a.Float();
    if (flags & V3D_TEXTURE) v.u = a.Float(), v.v = a.Float();
    if (flags & V3D_COLOUR) v.colour = a.Int(), v.alpha = a.Float();
    return v;
}

// The same flags go to the reader and to GR_3D_AddVertex, which is thereby told which groups were
// filled in.
void AddVertexArgs(RValue* args, int argc, int flags) {
    BuiltinArgs a{args, argc};
    GR_3D_AddVertex(flags, ReadVertex(a, flags));
}

// The arguments that all shapes have in common: two corner points, the texture, then h and v.
// Closed flags and step counts are left to the caller.
struct ShapeArgs {
    float x1, y1, z1, x2, y2, z2;
    int64_t texture;
    float h, v;
};
// Uses nine arguments with a texture and eight without. The cursor is left just after v, where the
// caller reads on.
ShapeArgs ReadShape(BuiltinArgs& a, bool texture) {
    ShapeArgs s;
    s.x1 = a.Float(), s.y1 = a.Float(), s.z1 = a.Float(), s.x2 = a.Float(), s.y2 = a.Float(), s.z2 = a.Float();
    // The texture sits between z2 and h. Without one nothing may be read here, or h would be taken
    // for it; -1 is also what F_D3DPrimitiveBegin passes when it has no texture.
    s.texture = texture ? int64_t(a.Ptr()) : -1;
    s.h = a.Float(), s.v = a.Float();
    return s;
}

// A model vertex command: the index, then the arguments of the immediate vertex in command order
// (position, normal, texture, colour and alpha).
void AddModelVertex(RValue* args, int argc, int code, int flags) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    // flags must describe the layout that code stands for, because only code travels on to the
    // model with the values.
    const Vertex3DArgs v = ReadVertex(a, flags);
    // Ten slots fit the widest vertex: 3 + 3 + 2 + 2 values. They are packed without gaps, so a
    // slot's meaning depends on the command: u is slot 3 in a textured vertex but slot 6 when a
    // normal comes before it.
    double vals[10];
    int n = 0;
    vals[n++] = v.x, vals[n++] = v.y, vals[n++] = v.z;
    if (flags & V3D_NORMAL) vals[n++] = v.nx, vals[n++] = v.ny, vals[n++] = v.nz;
    if (flags & V3D_TEXTURE) vals[n++] = v.u, vals[n++] = v.v;
    if (flags & V3D_COLOUR) vals[n++] = v.colour, vals[n++] = v.alpha;
    // All ten slots are passed whatever the flags, so the unused ones must be set. A bare position
    // leaves n at 3 and clears slots 3 to 9.
    for (int i = n; i < 10; ++i) vals[i] = 0;
    Model_AddPrimitive(index, code,
                       {vals[0], vals[1], vals[2], vals[3], vals[4], vals[5], vals[6], vals[7], vals[8], vals[9]});
}

// extra is the number of arguments after v: 0 for block, wall and floor, 1 for the ellipsoid, 2
// for cylinder and cone.
void AddModelShape(RValue* args, int argc, int code, int extra) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    // A recorded shape has no texture argument; F_D3DModelDraw takes one when the model is drawn.
    const ShapeArgs s = ReadShape(a, false);
    double closed = 0, steps = 0;
    if (extra == 2) {
        closed = a.Bool() ? 1 : 0;
        steps = a.Int();
    } else if (extra == 1) {
        closed = a.Int();  // an ellipsoid's steps take the place of a cylinder's closed flag
    }
    // The values have fixed places: h and v in slots 6 and 7, closed in 8, steps in 9. An
    // ellipsoid of 24 steps therefore has 24 in slot 8 and 0 in slot 9.
    Model_AddPrimitive(index, code, {s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.h, s.v, closed, steps});
}

// Callers return at once on false, so a bad index is reported and no light routine is called.
bool CheckLightIndex(int32_t index) {
    if (index >= 0 && index <= 7) return true;
    Error_Report("Light index out of range - must be between 0 and 7 (inclusive)", false);
    return false;
}

// Tested before a kind is handed to GR_D3D_GetMatrix or GR_D3D_SetMatrix, so from here these
// receive only 0, 1 or 2.
bool CheckMatrixKind(int32_t kind) {
    if (kind >= 0 && kind <= 2) return true;
    Error_Report("Illegal matrix type", true);
    return false;
}
}  // namespace

// ---- legacy 3-D mode, switches, projection and world transform ---------------------------------------

QD_BUILTIN(F_D3DStart) { D3DSetBool(result, GR_D3D_Set3DMode(true)); }
// Start and end share one routine, and both answer what it returns.
QD_BUILTIN(F_D3DEnd) { D3DSetBool(result, GR_D3D_Set3DMode(false)); }
QD_BUILTIN(F_D3DSetPerspective) { GR_D3D_SetPerspective(BuiltinArgs{args, argc}.Bool()); }
QD_BUILTIN(F_D3DSetHidden) { GR_D3D_SetHidden(BuiltinArgs{args, argc}.Bool()); }
// Runner_NewerMode is asked at each call, not remembered, and its answer goes along with the
// depth.
QD_BUILTIN(F_D3DSetDepth) { GR_D3D_SetDepth(BuiltinArgs{args, argc}.Float(), Runner_NewerMode()); }
QD_BUILTIN(F_D3DSetShading) { GR_D3D_SetShading(BuiltinArgs{args, argc}.Bool()); }
QD_BUILTIN(F_D3DSetCulling) { GR_D3D_SetCulling(BuiltinArgs{args, argc}.Bool()); }
QD_BUILTIN(F_D3DSetZWriteEnable) { GR_D3D_SetZWriteEnable(BuiltinArgs{args, argc}.Bool()); }

QD_BUILTIN(F_D3DSetProjection) {
    BuiltinArgs a{args, argc};
    // Each ReadVec3 uses three arguments, left to right: 0 to 2 are from, 3 to 5 are to, 6 to 8
    // are up.
    const SVec3 from = ReadVec3(a), to = ReadVec3(a), up = ReadVec3(a);
    GR_D3D_SetProjection(from, to, up);
}

QD_BUILTIN(F_D3DSetProjectionExt) {
    BuiltinArgs a{args, argc};
    const SVec3 from = ReadVec3(a), to = ReadVec3(a), up = ReadVec3(a);
    // Arguments 9 to 12, after the three vectors.
    const float angle = a.Float(), aspect = a.Float(), zn = a.Float(), zf = a.Float();
    GR_D3D_SetProjectionExt(from, to, up, angle, aspect, zn, zf);
}

// The arguments read follow from the routine's own parameter list, so changing that signature
// changes what the script call expects.
QD_BUILTIN(F_D3DSetProjectionOrtho) { Draw_CallWithArgs<GR_D3D_SetProjectionOrtho>(args, argc); }

QD_BUILTIN(F_D3DSetProjectionPerspective) { Draw_CallWithArgs<GR_D3D_SetProjectionPerspective>(args, argc); }

// Identity needs no values, so no argument is read and only the kind is passed.
QD_BUILTIN(F_D3DTransformSetIdentity) { GR_D3D_TransformSet(D3DT_IDENTITY); }
QD_BUILTIN(F_D3DTransformSetTranslation) { TransformSetArgs(result, args, argc, D3DT_TRANSLATION, 3); }
QD_BUILTIN(F_D3DTransformSetScaling) { TransformSetArgs(result, args, argc, D3DT_SCALING, 3); }
QD_BUILTIN(F_D3DTransformSetRotationX) { TransformSetArgs(result, args, argc, D3DT_ROTATION_X, 1); }
QD_BUILTIN(F_D3DTransformSetRotationY) { TransformSetArgs(result, args, argc, D3DT_ROTATION_Y, 1); }
QD_BUILTIN(F_D3DTransformSetRotationZ) { TransformSetArgs(result, args, argc, D3DT_ROTATION_Z, 1); }
QD_BUILTIN(F_D3DTransformSetRotationAxis) { TransformSetArgs(result, args, argc, D3DT_ROTATION_AXIS, 4); }
QD_BUILTIN(F_D3DTransformAddTranslation) { TransformAddArgs(result, args, argc, D3DT_TRANSLATION, 3); }
QD_BUILTIN(F_D3DTransformAddScaling) { TransformAddArgs(result, args, argc, D3DT_SCALING, 3); }
QD_BUILTIN(F_D3DTransformAddRotationX) { TransformAddArgs(result, args, argc, D3DT_ROTATION_X, 1); }
QD_BUILTIN(F_D3DTransformAddRotationY) { TransformAddArgs(result, args, argc, D3DT_ROTATION_Y, 1); }
QD_BUILTIN(F_D3DTransformAddRotationZ) { TransformAddArgs(result, args, argc, D3DT_ROTATION_Z, 1); }
QD_BUILTIN(F_D3DTransformAddRotationAxis) { TransformAddArgs(result, args, argc, D3DT_ROTATION_AXIS, 4); }
QD_BUILTIN(F_D3DTransformStackClear) { GR_D3D_TransformStackClear(); }
QD_BUILTIN(F_D3DTransformStackEmpty) { D3DSetBool(result, GR_D3D_TransformStackEmpty()); }
QD_BUILTIN(F_D3DTransformStackPush) { D3DSetBool(result, GR_D3D_TransformStackPush()); }
QD_BUILTIN(F_D3DTransformStackPop) { D3DSetBool(result, GR_D3D_TransformStackPop()); }
QD_BUILTIN(F_D3DTransformStackTop) { D3DSetBool(result, GR_D3D_TransformStackTop()); }
QD_BUILTIN(F_D3DTransformStackDiscard) { D3DSetBool(result, GR_D3D_TransformStackDiscard()); }

QD_BUILTIN(F_D3DTransformVertex) {
    BuiltinArgs a{args, argc};
    float x = a.Float(), y = a.Float(), z = a.Float();
    // The routine replaces the three coordinates in place, which is why they are not const.
    GR_D3D_TransformVertex(&x, &y, &z);
    ReturnVec3(result, x, y, z);
}

// ---- primitives and shapes ----------------------------------------------------------------------

QD_BUILTIN(F_D3DPrimitiveBegin) { GR_3D_PrimitiveBegin(BuiltinArgs{args, argc}.Int(), -1); }
QD_BUILTIN(F_D3DPrimitiveBeginTexture) {
    BuiltinArgs a{args, argc};
    // Read into a local first: with both reads inside the call, the texture could be taken from
    // the first argument.
    const int32_t kind = a.Int();
    GR_3D_PrimitiveBegin(kind, int64_t(a.Ptr()));
}
QD_BUILTIN(F_D3DPrimitiveEnd) { GR_3D_PrimitiveEnd(); }
QD_BUILTIN(F_D3DVertex) { AddVertexArgs(args, argc, 0); }
QD_BUILTIN(F_D3DVertexColour) { AddVertexArgs(args, argc, V3D_COLOUR); }
QD_BUILTIN(F_D3DVertexTexture) { AddVertexArgs(args, argc, V3D_TEXTURE); }
QD_BUILTIN(F_D3DVertexTextureColour) { AddVertexArgs(args, argc, V3D_TEXTURE | V3D_COLOUR); }
QD_BUILTIN(F_D3DVertexNormal) { AddVertexArgs(args, argc, V3D_NORMAL); }
QD_BUILTIN(F_D3DVertexNormalColour) { AddVertexArgs(args, argc, V3D_NORMAL | V3D_COLOUR); }
QD_BUILTIN(F_D3DVertexNormalTexture) { AddVertexArgs(args, argc, V3D_NORMAL | V3D_TEXTURE); }
QD_BUILTIN(F_D3DVertexNormalTextureColour) { AddVertexArgs(args, argc, V3D_NORMAL | V3D_TEXTURE | V3D_COLOUR); }

QD_BUILTIN(F_D3DDrawBlock) {
    BuiltinArgs a{args, argc};
    const ShapeArgs s = ReadShape(a, true);
    GR_3D_DrawBlock(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v);
}
QD_BUILTIN(F_D3DDrawCylinder) {
    BuiltinArgs a{args, argc};
    const ShapeArgs s = ReadShape(a, true);
    // Closed comes before steps in the argument list. Reading it here leaves one read inside the
    // call, so no order is left to the compiler.
    const bool closed = a.Bool();
    GR_3D_DrawCylinder(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v, closed, a.Int());
}
QD_BUILTIN(F_D3DDrawCone) {
    BuiltinArgs a{args, argc};
    const ShapeArgs s = ReadShape(a, true);
    const bool closed = a.Bool();
    GR_3D_DrawCone(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v, closed, a.Int());
}
QD_BUILTIN(F_D3DDrawEllipsoid) {
    BuiltinArgs a{args, argc};
    const ShapeArgs s = ReadShape(a, true);
    // An ellipsoid has no closed flag; the argument after v is already the step count.
    GR_3D_DrawEllipsoid(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v, a.Int());
}
QD_BUILTIN(F_D3DDrawWall) {
    BuiltinArgs a{args, argc};
    const ShapeArgs s = ReadShape(a, true);
    GR_3D_DrawWall(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v);
}
QD_BUILTIN(F_D3DDrawFloor) {
    BuiltinArgs a{args, argc};
    const ShapeArgs s = ReadShape(a, true);
    GR_3D_DrawFloor(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v);
}

// ---- models -------------------------------------------------------------------------------------

QD_BUILTIN(F_D3DModelCreate) { RValue_SetReal(&result, Model_Create()); }
QD_BUILTIN(F_D3DModelDestroy) { Model_Destroy(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_D3DModelClear) { Model_Clear(BuiltinArgs{args, argc}.Int()); }

QD_BUILTIN(F_D3DModelLoad) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    const char* name = a.TextOrEmpty();
    std::string path;
    bool found = false;
    // The save area is asked first, so a file there hides a bundled one of the same name. If the
    // saved file exists but its path cannot be resolved, the bundle is not tried and the call
    // counts as not found.
    if (LoadSave_SaveFileExists(name)) found = LoadSave_ResolveSavePath(name, &path);
    else if (LoadSave_BundleFileExists(name)) found = LoadSave_ResolveBundlePath(name, &path);
    if (!found) {
        DebugConsole()->Output("d3d_model_load - unable to find file %s\n", name);
        D3DSetBool(result, false);
        return;
    }
    // 1 means that a file was found. It is set before loading, and the outcome of the load does
    // not change it.
    D3DSetBool(result, true);
    Model_LoadFromFile(index, path.c_str());
}

QD_BUILTIN(F_D3DModelSave) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    std::string path;
    // Saving goes to the save area only; when the name cannot be resolved there, nothing is
    // written and the script gets no message.
    if (LoadSave_ResolveSavePath(a.TextOrEmpty(), &path)) Model_SaveToFile(index, path.c_str());
}

QD_BUILTIN(F_D3DModelLoadBuffer) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int(), buffer = a.Int();
    DebugConsole()->Output("Calling d3d_model_load_buffer\n");
    Model_LoadFromBuffer(index, buffer);
}

QD_BUILTIN(F_D3DModelSaveBuffer) { Draw_CallWithArgs<Model_SaveToBuffer>(args, argc); }

QD_BUILTIN(F_D3DModelDraw) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    const float x = a.Float(), y = a.Float(), z = a.Float();
    Model_Draw(index, x, y, z, int64_t(a.Ptr()));
}

QD_BUILTIN(F_D3DModelPrimitiveBegin) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    // Model commands carry their values as doubles, which hold every int32_t exactly.
    Model_AddPrimitive(index, MODEL_BEGIN, {double(a.Int())});
}
QD_BUILTIN(F_D3DModelPrimitiveEnd) { Model_AddPrimitive(BuiltinArgs{args, argc}.Int(), MODEL_END, {}); }
// For all the vertex forms below, the command code and the flags have to name the same groups, as
// AddModelVertex packs by the flags.
QD_BUILTIN(F_D3DModelVertex) { AddModelVertex(args, argc, MODEL_VERTEX, 0); }
QD_BUILTIN(F_D3DModelVertexColour) { AddModelVertex(args, argc, MODEL_VERTEX_COLOUR, V3D_COLOUR); }
QD_BUILTIN(F_D3DModelVertexTexture) { AddModelVertex(args, argc, MODEL_VERTEX_TEXTURE, V3D_TEXTURE); }
QD_BUILTIN(F_D3DModelVertexTextureColour) {
    AddModelVertex(args, argc, MODEL_VERTEX_TEXTURE_COLOUR, V3D_TEXTURE | V3D_COLOUR);
}
QD_BUILTIN(F_D3DModelVertexNormal) { AddModelVertex(args, argc, MODEL_VERTEX_NORMAL, V3D_NORMAL); }
QD_BUILTIN(F_D3DModelVertexNormalColour) {
    AddModelVertex(args, argc, MODEL_VERTEX_NORMAL_COLOUR, V3D_NORMAL | V3D_COLOUR);
}
QD_BUILTIN(F_D3DModelVertexNormalTexture) {
    AddModelVertex(args, argc, MODEL_VERTEX_NORMAL_TEXTURE, V3D_NORMAL | V3D_TEXTURE);
}
QD_BUILTIN(F_D3DModelVertexNormalTextureColour) {
    AddModelVertex(args, argc, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, V3D_NORMAL | V3D_TEXTURE | V3D_COLOUR);
}
QD_BUILTIN(F_D3DModelBlock) { AddModelShape(args, argc, MODEL_BLOCK, 0); }
QD_BUILTIN(F_D3DModelCylinder) { AddModelShape(args, argc, MODEL_CYLINDER, 2); }
QD_BUILTIN(F_D3DModelCone) { AddModelShape(args, argc, MODEL_CONE, 2); }
QD_BUILTIN(F_D3DModelEllipsoid) { AddModelShape(args, argc, MODEL_ELLIPSOID, 1); }
QD_BUILTIN(F_D3DModelWall) { AddModelShape(args, argc, MODEL_WALL, 0); }
QD_BUILTIN(F_D3DModelFloor) { AddModelShape(args, argc, MODEL_FLOOR, 0); }

// ---- fog and lights -----------------------------------------------------------------------------

QD_BUILTIN(F_D3DSetFog) {
    BuiltinArgs a{args, argc};
    const bool on = a.Bool();
    // Read as a real because a colour with its top bit set, such as 4294967295, is beyond int32_t.
    // A fraction is rounded to a whole number before the range test.
    const double colour = std::nearbyint(a.Real());
    const int32_t start = a.Int(), end = a.Int();
    // Takes whatever fits a signed or an unsigned 32-bit integer. Going through int64_t makes -1
    // wrap to 4294967295; converting a negative double straight to uint32_t would be undefined.
    // Values outside the range, and NaN, which fails the comparison, give 0.
    const uint32_t c = colour > -2147483649.0 && colour < 4294967296.0 ? uint32_t(int64_t(colour)) : 0u;
    GR_D3D_SetFog(on, c, start, end);
}

QD_BUILTIN(F_LightDefineAmbient) { Light_SetAmbient(BuiltinArgs{args, argc}.Uint()); }

QD_BUILTIN(F_LightDefineDirection) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    // Checked before the remaining arguments are read, so a bad index ends the call with its own
    // message.
    if (!CheckLightIndex(index)) return;
    const float x = a.Float(), y = a.Float(), z = a.Float();
    Light_DefineDirection(index, x, y, z, a.Uint());
}

QD_BUILTIN(F_LightDefinePoint) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    if (!CheckLightIndex(index)) return;
    // The range stands between the position and the colour, which is read last, inside the call.
    const float x = a.Float(), y = a.Float(), z = a.Float(), range = a.Float();
    Light_DefinePoint(index, x, y, z, range, a.Uint());
}

QD_BUILTIN(F_LightEnable) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    if (!CheckLightIndex(index)) return;
    Light_Enable(index, a.Bool());
}

QD_BUILTIN(F_SetLighting) { Light_SetLighting(BuiltinArgs{args, argc}.Bool()); }
QD_BUILTIN(F_GetLighting) { D3DSetBool(result, Light_GetLighting()); }
QD_BUILTIN(F_LightGetAmbient) { RValue_SetReal(&result, double(Light_GetAmbient())); }

QD_BUILTIN(F_LightGet) {
    if (argc != 1) {
        Error_Report("draw_light_get() - wrong number of arguments - should take light index", false);
        return;
    }
    const int32_t index = BuiltinArgs{args, argc}.Int();
    // Written out instead of using CheckLightIndex because the message names this call. The result
    // is left unset on this path.
    if (index < 0 || index > 7) {
        Error_Report("draw_light_get() - light index out of range", false);
        return;
    }
    const SShaderLight& l = Light_Get(index);
    // The four middle numbers come from direction for kind 0 and from posRange for any other kind,
    // so a script has to look at the kind in slot 1 before it can interpret slots 2 to 5.
    const float* abcd = l.kind == 0 ? l.direction : l.posRange;
    const double v[7] = {l.enable, double(l.kind), abcd[0], abcd[1], abcd[2], abcd[3],
                         double(Light_PackedColour(index))};
    MakeRealArrayResult(result, 7, v);
}

// ---- matrices -----------------------------------------------------------------------------------

QD_BUILTIN(F_MatrixGet) {
    const int32_t kind = BuiltinArgs{args, argc}.Int();
    if (!CheckMatrixKind(kind)) return;
    SMatrix m;
    GR_D3D_GetMatrix(kind, &m);
    ReturnMatrix(result, m);
}

QD_BUILTIN(F_MatrixSet) {
    BuiltinArgs a{args, argc};
    const int32_t kind = a.Int();
    if (!CheckMatrixKind(kind)) return;
    SMatrix m;
    // Anything but an array of 16 values (too few arguments, not an array, a short row) is refused
    // rather than read past.
    if (argc < 2 || !HasSixteen(args[1]) || !ReadMatrix(args[1], &m)) {
        Error_Report("Illegal matrix", true);
        return;
    }
    // Only a new world matrix drops the cull bounds. This comes after the checks, so a refused
    // matrix leaves both the bounds and the current matrix as they were.
    if (kind == MATRIX_WORLD) GR_D3D_InvalidateCullBounds();
    GR_D3D_SetMatrix(kind, m);
}

QD_BUILTIN(F_MatrixBuildIdentity) {
    SMatrix m;
    Matrix_BuildIdentity(&m);
    ReturnMatrix(result, m);
}

QD_BUILTIN(F_MatrixBuild) {
    // Exactly nine numbers are required; extra arguments are refused too, not ignored.
    if (argc != 9) {
        Error_Fatal("Illegal argument count or type");
        return;
    }
    BuiltinArgs a{args, argc};
    float v[9];
    for (float& f : v) f = a.Float();
    SMatrix m;
    ReturnMatrix(result, *Matrix_BuildTransform(&m, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
}

QD_BUILTIN(F_MatrixBuildLookAt) {
    BuiltinArgs a{args, argc};
    const SVec3 from = ReadVec3(a), to = ReadVec3(a), up = ReadVec3(a);
    SMatrix m;
    Matrix_BuildLookAt(&m, from, to, up);
    ReturnMatrix(result, m);
}

namespace {
// The matrix_build_projection_ forms read four numbers and answer the matrix `build` makes of them; the
// perspective forms refuse a zero among the first two (fatal `zeroMessage`; the orthographic form has none).
template <typename Build>
void BuildProjection(RValue& result, RValue* args, int argc, Build build, const char* zeroMessage) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), zn = a.Float(), zf = a.Float();
    // Width and height, or field of view and aspect, end up as divisors in a perspective matrix,
    // so zero would give infinities. Only exact zero is caught; negative values pass. A null
    // message turns the test off.
    if (zeroMessage && (x == 0.0f || y == 0.0f)) {
        Error_Fatal("%s", zeroMessage);
        return;
    }
    SMatrix m;
    build(&m, x, y, zn, zf);
    ReturnMatrix(result, m);
}
}  // namespace

QD_BUILTIN(F_MatrixBuildProjectionOrtho) { BuildProjection(result, args, argc, Matrix_BuildOrtho, nullptr); }

QD_BUILTIN(F_MatrixBuildProjectionPerspective) {
    BuildProjection(result, args, argc, Matrix_BuildPerspective,
                    "matrix_build_projection_perspective() - can't have width or height of zero");
}

// The field of view is given in degrees.
QD_BUILTIN(F_MatrixBuildProjectionPerspectiveFov) {
    BuildProjection(
        result, args, argc,
        [](SMatrix* m, float fov, float aspect, float zn, float zf) {
            // For example 90 becomes about 1.5708 radians. The zero test in BuildProjection has
            // already run on the value in degrees.
            Matrix_BuildPerspectiveFov(m, fov * 3.1415927f / 180.0f, aspect, zn, zf);
        },
        "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
}

QD_BUILTIN(F_MatrixMultiply) {
    if (argc != 2) {
        Error_Fatal("Illegal argument count expected 2 got %d", argc);
        return;
    }
    if (args[0].kind != VALUE_ARRAY || args[1].kind != VALUE_ARRAY) {
        Error_Fatal("Illegal argument type expected array");
        return;
    }
    SMatrix x, y, r;
    // Both arrays must have exactly 16 values, and both are copied into locals before the
    // multiplication starts.
    if (!HasSixteen(args[0]) || !HasSixteen(args[1]) || !ReadMatrix(args[0], &x) || !ReadMatrix(args[1], &y)) {
        Error_Fatal("Illegal matrix expected array with 16 elements");
        return;
    }
    // The first argument is the left factor. Matrix products depend on the order, so x and y must
    // not be exchanged.
    ReturnMatrix(result, *Matrix_Multiply(&r, &x, &y));
}

QD_BUILTIN(F_MatrixTransformVertex) {
    // HasSixteen is not asked here, so a row longer than 16 is accepted and its first 16 values
    // are used.
    SMatrix m;
    // A row of fewer than 16 values is refused as a wrong argument rather than read past.
    if (argc < 1 || !ReadMatrix(args[0], &m)) {
        Error_Fatal("Illegal argument type");
        return;
    }
    BuiltinArgs a{args, argc};
    // The matrix was read directly from args[0], so the cursor has to be moved past it before the
    // coordinates are read.
    a.At(1);
    float x = a.Float(), y = a.Float(), z = a.Float();
    Matrix_TransformPoint(m, &x, &y, &z);
    ReturnVec3(result, x, y, z);
}

QD_BUILTIN(F_FrustumBuild) {
    SMatrix view, proj, vp;
    GR_D3D_GetMatrix(MATRIX_VIEW, &view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &proj);
    // The planes come from view times projection as both stand at this call. The view is the left
    // factor, because a point goes through it first.
    Frustum_ExtractPlanes(*Matrix_Multiply(&vp, &view, &proj));
    RValue_SetReal(&result, 0);
}

QD_BUILTIN(F_FrustumTestSphere) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float(), z = a.Float(), r = a.Float();
    // Only the sphere is passed, so the planes must have been set up beforehand, as F_FrustumBuild
    // does.
    D3DSetBool(result, Frustum_TestSphere(x, y, z, r));
}

QD_BUILTIN(F_MatrixStackPush) {
    // Tested before the argument is looked at, so a full stack is reported even if the argument is
    // bad too.
    if (MatrixStack_Depth() >= kMatrixStackTop) {
        Error_Fatal("matrix_stack_push() - stack is full");
        return;
    }
    if (argc < 1) {
        // Without an argument there is no matrix to copy, and null tells the routine so.
        MatrixStack_Push(nullptr);
        return;
    }
    if (!IsArrayValue(args[0])) {
        Error_Report("matrix_stack_push() - argument must be matrix", false);
        return;
    }
    SMatrix m;
    // Something that is not an array was only reported above; an array that does not hold 16
    // values is fatal.
    if (!HasSixteen(args[0]) || !ReadMatrix(args[0], &m)) {
        Error_Fatal("matrix_stack_multiply() - matrix not valid");
        return;
    }
    MatrixStack_Push(&m);
}

QD_BUILTIN(F_MatrixStackPop) { MatrixStack_Pop(); }

QD_BUILTIN(F_MatrixStackSet) {
    // Unlike the push, this needs its argument: there is no form without a matrix.
    if (argc != 1 || !IsArrayValue(args[0])) {
        Error_Report("matrix_stack_set() - expects matrix", false);
        return;
    }
    SMatrix m;
    if (!HasSixteen(args[0]) || !ReadMatrix(args[0], &m)) {
        Error_Fatal("matrix_stack_set() - Illegal matrix");
        return;
    }
    MatrixStack_Set(m);
}

QD_BUILTIN(F_MatrixStackClear) { MatrixStack_Clear(); }
// The script gets the 16 numbers in an array of its own; changing that array does not change the
// stack.
QD_BUILTIN(F_MatrixStackTop) { ReturnMatrix(result, MatrixStack_Top()); }
QD_BUILTIN(F_MatrixStackIsEmpty) { D3DSetBool(result, MatrixStack_Depth() == 0); }

// Resets the recorded models and the primitive builder through their own routines; lights,
// transforms and the matrix stack are not touched from here.
void D3DDraw_ResetState() {
    Models_ResetState();
    Primitives3D_ResetState();
}
