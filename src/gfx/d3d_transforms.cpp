/*
 * Builds transforms and hands them to the render layer, which holds the current world, view and
 * projection matrices. g_D3D keeps what that layer does not: two separate matrix stacks, the kind
 * and range of the last projection, and the frustum planes. The legacy stack saves and restores
 * the world matrix itself, while the script stack only changes its own entries. The planes stay as
 * last extracted, so a caller must extract them again after changing the view or projection before
 * testing spheres.
 */
#include "gfx/d3d_transforms.h"

#include <cmath>
#include <cstring>

#include "core/fresh_state.h"
#include "gfx/batcher.h"
#include "gfx/frame.h"
#include "gfx/quads.h"
#include "gfx/render_state.h"

namespace {
// The two depths count differently: legacyDepth is -1 when empty, while matrixDepth 0 still has a
// valid matrix in slot 0. That is why the constructor must build the identity there.
struct D3DTransformState {
    SMatrix legacyStack[kTransformStackSize];
    int legacyDepth = -1;  // index of the top entry, -1 empty
    SMatrix matrixStack[kMatrixStackTop + 1];
    int matrixDepth = 0;
    float planes[6][4];
    bool projectionOrtho = false;
    float projectionNear = 1.0f, projectionFar = 32000.0f;
    D3DTransformState() {
        // Until planes are extracted these values stand in all six, and a sphere of radius 1 at
        // (1, 1, 1) is rejected.
        for (auto& p : planes) p[0] = p[1] = p[2] = -99999.0f, p[3] = 0.0f;
        Matrix_BuildIdentity(&matrixStack[0]);
    }
};
D3DTransformState g_D3D;

constexpr float kTransformPi = 3.1415927f;

// The matrix writes in this code go through here, so that a new matrix cannot be paired with
// culling bounds worked out from the old one.
void SetAndInvalidate(int kind, const SMatrix& m) {
    GR_D3D_SetMatrix(kind, m);
    GR_D3D_InvalidateCullBounds();
}

// The world matrix is not mirrored in g_D3D; this asks the render layer for it and returns a copy.
SMatrix CurrentWorld() {
    SMatrix w;
    GR_D3D_GetMatrix(MATRIX_WORLD, &w);
    return w;
}

// The y axis turned by the angle (radians), as an up vector.
SVec3 UpVector(float a) { return SVec3{float(std::sin(double(a))), float(std::cos(double(a))), 0.0f}; }
}  // namespace

bool GR_D3D_Set3DMode(bool on) {
    if (GR_D3D_Is3D() == on) return true;
    // Vertices already queued belong to the old mode, so they must be drawn before the states
    // change.
    GR_Batch_Flush();
    GR_D3D_Set3D(on);
    GR_D3D_SetPerspective(on);
    GR_D3D_SetHidden(on);
    return true;
}

void GR_D3D_SetDepth(float z, bool newVersion) {
    if (!newVersion && !GR_D3D_Is3D()) {
        GR_Quad_SetDepth(0.0f);
        return;
    }
    // The limits match the orthographic camera below, which sits at z = -16000 with its far plane
    // 32000 away, at z = 16000.
    if (z < -16000.0f) z = -16000.0f;
    if (z > 16000.0f) z = 16000.0f;
    GR_Quad_SetDepth(z);
}

float GR_D3D_GetDepth() { return GR_Quad_Depth(); }

// Replaces the view alone; the projection matrix and the recorded projection kind stay as they
// were.
void GR_D3D_SetProjection(const SVec3& from, const SVec3& to, const SVec3& up) {
    SMatrix view;
    Matrix_BuildLookAt(&view, from, to, up);
    SetAndInvalidate(MATRIX_VIEW, view);
}

void GR_D3D_SetProjectionExt(const SVec3& from, const SVec3& to, const SVec3& up, float angle, float aspect,
                             float znear, float zfar) {
    GR_D3D_SetProjection(from, to, up);
    g_D3D.projectionOrtho = false;
    g_D3D.projectionNear = znear;
    g_D3D.projectionFar = zfar;
    SMatrix proj;
    // The angle arrives in degrees and is turned into radians: 60 becomes about 1.047.
    Matrix_BuildPerspectiveFov(&proj, angle * kTransformPi / 180.0f, aspect, znear, zfar);
    SetAndInvalidate(MATRIX_PROJECTION, proj);
    GR_D3D_SetNoCull(0);
}

void GR_D3D_SetProjectionOrtho(float x, float y, float w, float h, float angle) {
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    // The angle is negated before the up vector is built: 90 degrees gives an up vector of about
    // (-1, 0, 0), and 0 gives (0, 1, 0).
    const float a = angle * -kTransformPi / 180.0f;
    SMatrix view, proj;
    Matrix_BuildLookAt(&view, SVec3{cx, cy, -16000.0f}, SVec3{cx, cy, 0.0f}, UpVector(a));
    SetAndInvalidate(MATRIX_VIEW, view);
    g_D3D.projectionOrtho = true;
    g_D3D.projectionNear = 1.0f;
    g_D3D.projectionFar = 32000.0f;
    // The negative height flips the vertical axis of the picture.
    Matrix_BuildOrtho(&proj, w, -h, 1.0f, 32000.0f);
    SetAndInvalidate(MATRIX_PROJECTION, proj);
    GR_D3D_SetNoCull(1);
}

void GR_D3D_SetProjectionPerspective(float x, float y, float w, float h, float angle) {
    // w / w and h / w are not numbers for a zero width: such a call would leave unusable matrices.
    if (!(std::fabs(w) > 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return;
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    const float a = angle * -0.017453292f;
    SMatrix view, proj;
    // The eye stands w in front of the z = 0 plane. With the near plane at 1 measuring 1 by h / w,
    // the view at distance w is exactly w by h: for 640 x 480, 1 by 0.75 grows to 640 by 480 at z
    // = 0.
    Matrix_BuildLookAt(&view, SVec3{cx, cy, -w}, SVec3{cx, cy, 0.0f}, UpVector(a));
    SetAndInvalidate(MATRIX_VIEW, view);
    g_D3D.projectionOrtho = false;
    g_D3D.projectionNear = 1.0f;
    g_D3D.projectionFar = 32000.0f;
    Matrix_BuildPerspective(&proj, w / w, h / w, 1.0f, 32000.0f);
    SetAndInvalidate(MATRIX_PROJECTION, proj);
    GR_D3D_SetNoCull(0);
}

bool GR_D3D_ProjectionIsOrtho() { return g_D3D.projectionOrtho; }

void GR_D3D_BuildTransform(SMatrix* dst, int kind, float a, float b, float c, float d) {
    switch (kind) {
    case D3DT_TRANSLATION: Matrix_BuildTranslation(dst, a, b, c); break;
    case D3DT_SCALING:
        // Only the diagonal is written below, so the remaining entries must come from the identity
        // first.
        Matrix_BuildIdentity(dst);
        dst->m[0][0] = a;
        dst->m[1][1] = b;
        dst->m[2][2] = c;
        break;
    case D3DT_ROTATION_X: Matrix_BuildRotationX(dst, a); break;
    case D3DT_ROTATION_Y: Matrix_BuildRotationY(dst, a); break;
    case D3DT_ROTATION_Z: Matrix_BuildRotationZ(dst, a); break;
    case D3DT_ROTATION_AXIS: {
        // Negated, so that the axis (1, 0, 0) turns as the rotation about x by the same angle.
        SVec3 axis{a, b, c};
        Matrix_BuildAxisRotation(dst, axis, -d);
        break;
    }
    // An unknown kind has no effect when added, and resets the world transform when set.
    default: Matrix_BuildIdentity(dst); break;
    }
}

void GR_D3D_TransformSet(int kind, float a, float b, float c, float d) {
    SMatrix m;
    GR_D3D_BuildTransform(&m, kind, a, b, c, d);
    SetAndInvalidate(MATRIX_WORLD, m);
}

void GR_D3D_TransformAdd(int kind, float a, float b, float c, float d) {
    SMatrix m, r;
    GR_D3D_BuildTransform(&m, kind, a, b, c, d);
    const SMatrix w = CurrentWorld();
    // Points are row vectors, so the left matrix acts first. After a translation by 10 along x,
    // adding a scale of 2 sends x = 1 to (1 + 10) * 2 = 22.
    Matrix_Multiply(&r, &w, &m);
    SetAndInvalidate(MATRIX_WORLD, r);
}

bool GR_D3D_TransformStackPush() {
    // The last usable index is 50; a push beyond it changes nothing.
    if (g_D3D.legacyDepth >= kTransformStackSize - 1) return false;
    ++g_D3D.legacyDepth;
    g_D3D.legacyStack[g_D3D.legacyDepth] = CurrentWorld();
    return true;
}

// Restores the saved world matrix and drops the entry. TransformStackTop restores without
// dropping, and TransformStackDiscard drops without restoring.
bool GR_D3D_TransformStackPop() {
    if (g_D3D.legacyDepth < 0) return false;
    SetAndInvalidate(MATRIX_WORLD, g_D3D.legacyStack[g_D3D.legacyDepth]);
    --g_D3D.legacyDepth;
    return true;
}

bool GR_D3D_TransformStackTop() {
    if (g_D3D.legacyDepth < 0) return false;
    SetAndInvalidate(MATRIX_WORLD, g_D3D.legacyStack[g_D3D.legacyDepth]);
    return true;
}

bool GR_D3D_TransformStackDiscard() {
    if (g_D3D.legacyDepth < 0) return false;
    --g_D3D.legacyDepth;
    return true;
}

bool GR_D3D_TransformStackEmpty() { return g_D3D.legacyDepth < 0; }
// The world matrix in use stays as it is; only the saved entries are forgotten.
void GR_D3D_TransformStackClear() { g_D3D.legacyDepth = -1; }

void Matrix_TransformPoint(const SMatrix& m, float* x, float* y, float* z) {
    // The inputs are copied first because each output overwrites a coordinate the later sums still
    // need.
    const float px = *x, py = *y, pz = *z;
    *x = px * m.m[0][0] + py * m.m[1][0] + pz * m.m[2][0] + m.m[3][0];
    *y = px * m.m[0][1] + py * m.m[1][1] + pz * m.m[2][1] + m.m[3][1];
    *z = px * m.m[0][2] + py * m.m[1][2] + pz * m.m[2][2] + m.m[3][2];
}

void GR_D3D_TransformVertex(float* x, float* y, float* z) { Matrix_TransformPoint(CurrentWorld(), x, y, z); }

// The scales multiply whole columns, so they act along the output axes after the rotation, and the
// translation row is left unscaled. With az = 90 and xs = 2, the point (0, 1, 0) turns to (1, 0,
// 0) and is then stretched to (2, 0, 0).
SMatrix* Matrix_BuildTransform(SMatrix* d, float x, float y, float z, float ax, float ay, float az, float xs,
                               float ys, float zs) {
    const float rx = -ax * 0.017453292f, ry = -ay * 0.017453292f, rz = -az * 0.017453292f;
    const float sx = float(std::sin(double(rx))), cx = float(std::cos(double(rx)));
    const float sy = float(std::sin(double(ry))), cy = float(std::cos(double(ry)));
    const float sz = float(std::sin(double(rz))), cz = float(std::cos(double(rz)));
    const float m[4][4] = {
        {(cz * cy - sz * sx * sy) * xs, (sz * cy + cz * sx * sy) * ys, -(sy * cx) * zs, 0.0f},
        {-(sz * cx) * xs, cz * cx * ys, sx * zs, 0.0f},
        {(sz * sx * cy + cz * sy) * xs, (sz * sy - cz * sx * cy) * ys, cy * cx * zs, 0.0f},
        {x, y, z, 1.0f},
    };
    memcpy(d->m, m, sizeof m);
    return d;
}

int MatrixStack_Depth() { return g_D3D.matrixDepth; }
// The reference points into the stack itself, so copy the matrix if it must outlast later stack
// calls.
const SMatrix& MatrixStack_Top() { return g_D3D.matrixStack[g_D3D.matrixDepth]; }

bool MatrixStack_Push(const SMatrix* m) {
    if (g_D3D.matrixDepth >= kMatrixStackTop) return false;
    const int d = g_D3D.matrixDepth;
    // The product goes into the slot above, leaving the old top intact for a later pop. A point
    // passes through m first and then through the old top.
    if (m) Matrix_Multiply(&g_D3D.matrixStack[d + 1], m, &g_D3D.matrixStack[d]);
    else g_D3D.matrixStack[d + 1] = g_D3D.matrixStack[d];
    g_D3D.matrixDepth = d + 1;
    return true;
}

void MatrixStack_Pop() {
    // Popping at level 0 brings the depth to -1, and the clear puts it back to 0 with an identity.
    // This also discards a matrix that MatrixStack_Set had placed on level 0.
    if (--g_D3D.matrixDepth < 0) MatrixStack_Clear();
}

void MatrixStack_Set(const SMatrix& m) { g_D3D.matrixStack[g_D3D.matrixDepth] = m; }

void MatrixStack_Clear() {
    g_D3D.matrixDepth = 0;
    // Higher slots need no reset, since a push writes its slot before it can be read.
    Matrix_BuildIdentity(&g_D3D.matrixStack[0]);
}

void Frustum_ExtractPlanes(const SMatrix& mm) {
    const auto& m = mm.m;
    // A point's clip coordinates are its products with the matrix columns, so each plane is a sum
    // or difference of columns: x + w, w - x, w - y, y + w, z and w - z, each at least 0 inside.
    // Near is z alone because Direct3D depth runs from 0 to w.
    const float p[6][4] = {
        {m[0][0] + m[0][3], m[1][0] + m[1][3], m[2][0] + m[2][3], m[3][0] + m[3][3]},
        {m[0][3] - m[0][0], m[1][3] - m[1][0], m[2][3] - m[2][0], m[3][3] - m[3][0]},
        {m[0][3] - m[0][1], m[1][3] - m[1][1], m[2][3] - m[2][1], m[3][3] - m[3][1]},
        {m[0][1] + m[0][3], m[1][1] + m[1][3], m[2][1] + m[2][3], m[3][1] + m[3][3]},
        {m[0][2], m[1][2], m[2][2], m[3][2]},
        {m[0][3] - m[0][2], m[1][3] - m[1][2], m[2][3] - m[2][2], m[3][3] - m[3][2]},
    };
    for (int i = 0; i < 6; ++i) {
        // Dividing by the normal's length makes each plane give a true distance, which the sphere
        // test can compare with a radius.
        const float len = float(std::sqrt(double(p[i][0] * p[i][0] + p[i][1] * p[i][1] + p[i][2] * p[i][2])));
        // A degenerate plane (a projection of zero size) is kept as it is rather than turned into NaN.
        for (int k = 0; k < 4; ++k) g_D3D.planes[i][k] = len > 0.0f ? p[i][k] / len : p[i][k];
    }
}

// Rejects a sphere only when it lies wholly behind one plane. Touching counts as visible, and a
// sphere just outside a corner can still pass.
bool Frustum_TestSphere(float x, float y, float z, float r) {
    for (const auto& p : g_D3D.planes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] + r < 0.0f) return false;
    return true;
}

// Covers g_D3D alone; the matrices held by the render layer are not part of it.
void D3DTransforms_ResetState() { State_MakeFresh(&g_D3D); }
