// The three-dimensional transforms scripts drive: the legacy 3-D mode and drawing depth, the four ways of
// setting the view and projection, the world transform set or extended step by step with its own stack,
// the script matrix stack of newer games, script-built transform matrices and the viewing frustum.
// Every routine that replaces the world, view or projection matrix marks the culling bounds stale.
// Main thread only.
#pragma once
#include "gfx/matrix.h"

// Turns the legacy 3-D mode on or off together with perspective, hidden surfaces and depth testing;
// nothing when it already is so. Always true.
bool GR_D3D_Set3DMode(bool on);
// The z of two-dimensional drawing: clamped to -16000..16000 in newer games or in 3-D mode, else 0.
void GR_D3D_SetDepth(float z, bool newVersion);
float GR_D3D_GetDepth();

void GR_D3D_SetProjection(const SVec3& from, const SVec3& to, const SVec3& up);
void GR_D3D_SetProjectionExt(const SVec3& from, const SVec3& to, const SVec3& up, float angle, float aspect,
                             float znear, float zfar);
void GR_D3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
// A width of 0 (or not a number) gives no usable matrices: the call changes nothing.
void GR_D3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);
// The projection set last was orthographic, with its near and far planes.
bool GR_D3D_ProjectionIsOrtho();

// The world transform: the set forms replace it, the add forms apply the new transform after it.
enum D3DTransformKind { D3DT_IDENTITY, D3DT_TRANSLATION, D3DT_SCALING, D3DT_ROTATION_X, D3DT_ROTATION_Y,
                        D3DT_ROTATION_Z, D3DT_ROTATION_AXIS };
// a, b, c, d are the kind's values: (x, y, z) for translation and scaling, (angle) for the rotations,
// (xa, ya, za, angle) for the axis rotation.
void GR_D3D_BuildTransform(SMatrix* dst, int kind, float a, float b, float c, float d);
void GR_D3D_TransformSet(int kind, float a = 0, float b = 0, float c = 0, float d = 0);
void GR_D3D_TransformAdd(int kind, float a = 0, float b = 0, float c = 0, float d = 0);

// The legacy transform stack: 51 entries.
constexpr int kTransformStackSize = 51;
bool GR_D3D_TransformStackPush();
bool GR_D3D_TransformStackPop();
bool GR_D3D_TransformStackTop();
bool GR_D3D_TransformStackDiscard();
bool GR_D3D_TransformStackEmpty();
void GR_D3D_TransformStackClear();
void GR_D3D_TransformVertex(float* x, float* y, float* z);

// Translation, rotation (degrees, applied about x, y and then z as scripts expect) and scaling in one.
SMatrix* Matrix_BuildTransform(SMatrix* dst, float x, float y, float z, float ax, float ay, float az, float xs,
                               float ys, float zs);
// (x, y, z) through m as a point: the fourth row adds.
void Matrix_TransformPoint(const SMatrix& m, float* x, float* y, float* z);

// The script matrix stack: levels 0..50, level 0 counts as empty.
constexpr int kMatrixStackTop = 50;
int MatrixStack_Depth();
const SMatrix& MatrixStack_Top();
// false (nothing changes) when full. With m: the new top is m x the old top; without: a copy of it.
bool MatrixStack_Push(const SMatrix* m);
void MatrixStack_Pop();
void MatrixStack_Set(const SMatrix& m);
void MatrixStack_Clear();

// Six planes from view x projection, normalised; the test of a sphere against them.
void Frustum_ExtractPlanes(const SMatrix& m);
bool Frustum_TestSphere(float x, float y, float z, float r);

void D3DTransforms_ResetState();
