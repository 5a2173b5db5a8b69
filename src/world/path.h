// Paths: control points with speed factors, followed as a polyline or a smoothed curve, the table of
// paths with their names, the PATH chunk reader, position at a fraction of the length, and the
// transforms the path built-ins and motion planning use.
#pragma once
#include <cstdint>
#include <vector>

struct ChunkContext;

struct PathPoint {
    float x, y, speed;  // speed: a percentage, 100 the speed the path was started with
};
struct PathInternalPoint {
    float x, y, speed, distance;  // distance along the polyline from the first internal point
};

class CPath {
public:
    std::vector<PathPoint> control;
    std::vector<PathInternalPoint> internal;
    int32_t kind = 0;  // 1 smooth, else straight
    bool closed = true;
    int32_t precision = 4;
    float length = 0;
    float time = 0;

    void Compute();
    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t i, float x, float y, float speed);
    void ChangePoint(int32_t i, float x, float y, float speed);
    void DeletePoint(int32_t i);
    void Clear();
    void Append(const CPath& other);
    void CopyFrom(const CPath& other);
    void Shift(float dx, float dy);
    void Flip();
    void Mirror();
    void Rescale(float sx, float sy);
    void Rotate(float degrees);
    void Reverse();
    void SetKind(int32_t k);
    void SetClosed(bool c);
    void SetPrecision(int32_t p);
    PathPoint GetPoint(int32_t i) const;
    void GetPosition(float t, float* x, float* y, float* speed) const;
    // The vertices Path_Draw hands to the batcher as one line strip, offset as it places them.
    std::vector<float> DrawVertices(float x, float y, bool absolute) const;

private:
    void Centre(float* cx, float* cy) const;
};

// ---- the table ----
bool Path_Load(const ChunkContext& chunk);  // false when a count or offset lies outside the chunk or file
void Path_FreeAll();
int32_t Path_Add();
int32_t Path_Duplicate(int32_t i);
bool Path_Assign(int32_t target, int32_t source);
bool Path_Delete(int32_t i);
CPath* Path_Get(int32_t i);
bool Path_Exists(int32_t i);
int32_t Path_Find(const char* name);
const char* Path_GetName(int32_t i);
int32_t Path_Count();
