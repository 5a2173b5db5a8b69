// 4 x 4 float matrices in the row-vector convention: a point is a row vector multiplied on the left,
// translation sits in row 3, coordinates are left-handed. m[row][column], element 4 * row + column.
#pragma once

struct SMatrix {
    float m[4][4];
};
struct SVec3 {
    float x, y, z;
};

// Matrix kinds of the back end: 0 view, 1 projection, 2 world, 3 world x view, 4 world x view x projection.
enum { MATRIX_VIEW = 0, MATRIX_PROJECTION = 1, MATRIX_WORLD = 2, MATRIX_WORLD_VIEW = 3, MATRIX_WORLD_VIEW_PROJECTION = 4 };

void Matrix_BuildIdentity(SMatrix* dst);
// The identity with (x, y, z) in the first three cells of the last row.
void Matrix_BuildTranslation(SMatrix* dst, float x, float y, float z);
// dst = a x b; dst must not overlap a or b.
SMatrix* Matrix_Multiply(SMatrix* dst, const SMatrix* a, const SMatrix* b);
void Matrix_BuildOrtho(SMatrix* dst, float w, float h, float zn, float zf);
void Matrix_BuildPerspective(SMatrix* dst, float w, float h, float zn, float zf);
void Matrix_BuildPerspectiveFov(SMatrix* dst, float fov, float aspect, float zn, float zf);  // fov in radians
void Matrix_BuildLookAt(SMatrix* dst, const SVec3& eye, const SVec3& at, const SVec3& up);
void Matrix_BuildRotationX(SMatrix* dst, float degrees);
void Matrix_BuildRotationY(SMatrix* dst, float degrees);
void Matrix_BuildRotationZ(SMatrix* dst, float degrees);
// Normalises axis in place (the caller sees the unit vector).
void Matrix_BuildAxisRotation(SMatrix* dst, SVec3& axis, float degrees);
