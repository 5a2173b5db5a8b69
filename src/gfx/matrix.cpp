/*
 * Fills caller-owned 4 x 4 matrices for placing, viewing and projecting geometry. Each builder
 * overwrites all sixteen cells, so the destination needs no preparation and nothing is kept
 * between calls. Points are row vectors, so in a product a x b the effect of a comes first. The
 * projections map depth zn..zf to 0..1 and fall back to the identity when a size, angle or depth
 * range would make them divide by zero.
 */
#include "gfx/matrix.h"
#include <cmath>
#include <cstring>

namespace {
constexpr float kDegToRad = 0.017453292f;

void Zero(SMatrix* d) { memset(d, 0, sizeof *d); }

// A zero-length vector stays zero rather than turning every element into NaN.
SVec3 Normalise(SVec3 v) {
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0.0f) return v;
    return {v.x / len, v.y / len, v.z / len};
}
SVec3 Cross(const SVec3& a, const SVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const SVec3& a, const SVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Cos(float r) { return float(std::cos(double(r))); }
float Sin(float r) { return float(std::sin(double(r))); }
}  // namespace

void Matrix_BuildIdentity(SMatrix* d) {
    Zero(d);
    d->m[0][0] = d->m[1][1] = d->m[2][2] = d->m[3][3] = 1.0f;
}

void Matrix_BuildTranslation(SMatrix* d, float x, float y, float z) {
    Matrix_BuildIdentity(d);
    d->m[3][0] = x;
    d->m[3][1] = y;
    d->m[3][2] = z;
}

// Each cell is stored as soon as it is summed. With d equal to a, m[0][0] would already be
// replaced when the sum for m[0][1] reads it, hence the ban on overlap.
SMatrix* Matrix_Multiply(SMatrix* d, const SMatrix* a, const SMatrix* b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a->m[i][k] * b->m[k][j];
            d->m[i][j] = s;
        }
    return d;
}

// With zn 1 and zf 101 the scale is 0.01 and the offset -0.01, so z = 1 gives 0 and z = 101 gives
// 1.
void Matrix_BuildOrtho(SMatrix* d, float w, float h, float zn, float zf) {
    if (w == 0.0f || h == 0.0f || zn == zf) { Matrix_BuildIdentity(d); return; }
    Zero(d);
    d->m[0][0] = 2.0f / w;
    d->m[1][1] = 2.0f / h;
    d->m[2][2] = 1.0f / (zf - zn);
    d->m[3][2] = zn / (zn - zf);
    d->m[3][3] = 1.0f;
}

// w and h are the size of the view volume at the near plane: x = w / 2 at z = zn becomes zn, and
// the divide by w turns it into 1.
void Matrix_BuildPerspective(SMatrix* d, float w, float h, float zn, float zf) {
    if (w == 0.0f || h == 0.0f || zn == zf) { Matrix_BuildIdentity(d); return; }
    Zero(d);
    d->m[0][0] = 2.0f * zn / w;
    d->m[1][1] = 2.0f * zn / h;
    d->m[2][2] = zf / (zf - zn);
    // Copies view z into the output w, which makes the later divide shrink distant points.
    d->m[2][3] = 1.0f;
    d->m[3][2] = -zn * zf / (zf - zn);
}

void Matrix_BuildPerspectiveFov(SMatrix* d, float fov, float aspect, float zn, float zf) {
    if (fov == 0.0f || aspect == 0.0f || zn == zf) { Matrix_BuildIdentity(d); return; }
    Zero(d);
    // The angle is the vertical one, and aspect is width over height. A fov of pi / 2 gives y = 1,
    // and an aspect of 2 then gives 0.5 for x.
    float y = 1.0f / float(std::tan(double(fov / 2.0f)));
    d->m[1][1] = y;
    d->m[0][0] = y / aspect;
    d->m[2][2] = zf / (zf - zn);
    d->m[2][3] = 1.0f;
    d->m[3][2] = -zn * zf / (zf - zn);
}

// The view axes become the columns and the last row moves the eye to the origin. From eye (0, 0,
// -10) towards the origin with up (0, 1, 0), the axes are the world's own and the last row is (0,
// 0, 10, 1).
void Matrix_BuildLookAt(SMatrix* d, const SVec3& eye, const SVec3& at, const SVec3& up) {
    SVec3 f = Normalise({at.x - eye.x, at.y - eye.y, at.z - eye.z});
    SVec3 s = Normalise(Cross(Normalise(up), f));
    SVec3 u = Normalise(Cross(f, s));
    float r[4][4] = {{s.x, u.x, f.x, 0}, {s.y, u.y, f.y, 0}, {s.z, u.z, f.z, 0},
                     {-Dot(s, eye), -Dot(u, eye), -Dot(f, eye), 1}};
    memcpy(d->m, r, sizeof r);
}

// A positive angle turns +y towards -z. All three single-axis builders turn the opposite way to
// Matrix_BuildAxisRotation about the same positive axis.
void Matrix_BuildRotationX(SMatrix* d, float degrees) {
    Matrix_BuildIdentity(d);
    float r = degrees * kDegToRad, c = Cos(r), s = Sin(r);
    d->m[1][1] = c; d->m[1][2] = -s; d->m[2][1] = s; d->m[2][2] = c;
}

void Matrix_BuildRotationY(SMatrix* d, float degrees) {
    Matrix_BuildIdentity(d);
    float r = degrees * kDegToRad, c = Cos(r), s = Sin(r);
    d->m[0][0] = c; d->m[0][2] = s; d->m[2][0] = -s; d->m[2][2] = c;
}

void Matrix_BuildRotationZ(SMatrix* d, float degrees) {
    Matrix_BuildIdentity(d);
    float r = degrees * kDegToRad, c = Cos(r), s = Sin(r);
    d->m[0][0] = c; d->m[0][1] = -s; d->m[1][0] = s; d->m[1][1] = c;
}

// About (0, 0, 1), 90 degrees takes +x to +y, where Matrix_BuildRotationZ takes it to -y; swapping
// one for the other needs the angle negated.
void Matrix_BuildAxisRotation(SMatrix* d, SVec3& axis, float degrees) {
    axis = Normalise(axis);
    float x = axis.x, y = axis.y, z = axis.z;
    float r = degrees * kDegToRad, c = Cos(r), s = Sin(r), t = 1.0f - c;
    float m[4][4] = {{x * t * x + c, x * t * y + s * z, x * t * z - s * y, 0},
                     {x * t * y - s * z, y * t * y + c, t * y * z + x * s, 0},
                     {x * t * z + s * y, t * y * z - x * s, z * t * z + c, 0},
                     {0, 0, 0, 1}};
    memcpy(d->m, m, sizeof m);
}
