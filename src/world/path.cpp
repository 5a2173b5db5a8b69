/*
 * Turns a path's control points into a measured polyline and answers position queries along it,
 * then keeps the paths in one global table. Edits change the control points and call Compute,
 * which rebuilds the internal points, length and time from scratch; Clear zeroes them itself.
 * GetPosition and DrawVertices read only those derived values, so code that writes the public
 * fields directly, as Path_Load does, must call Compute before anyone queries the path. The table
 * owns its paths and names through raw pointers, and a path's index is its id.
 */
#include "world/path.h"

#include "core/fresh_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/error_report.h"
#include "runner/asset_file.h"
#include "world/geometry.h"

namespace {
// The distance is left 0 here because only the last loop of Compute can know it.
PathInternalPoint Mid(const PathInternalPoint& a, const PathInternalPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2, 0};
}
PathInternalPoint FromControl(const PathPoint& p) { return {p.x, p.y, p.speed, 0}; }
float Dist2(const PathInternalPoint& a, const PathInternalPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// Curve points of one piece, no more than about 4 pixels apart, to at most `depth` levels.
void Subdivide(std::vector<PathInternalPoint>* out, PathInternalPoint s, PathInternalPoint c, PathInternalPoint e,
               int32_t depth) {
    // The loop takes the second half of the curve and the recursion the first, so points come out
    // in order from s to e. Neither s nor e is emitted, and depth 0 emits nothing; depth d gives
    // at most 2^d - 1 points, so 15 for depth 4.
    while (depth > 0) {
        // The point halfway along the quadratic curve: s (0,0), c (10,0), e (10,10) give m (7.5,
        // 2.5). Speed is blended with the same weights.
        const PathInternalPoint m{(s.x + 2 * c.x + e.x) / 4, (s.y + 2 * c.y + e.y) / 4,
                                  (s.speed + 2 * c.speed + e.speed) / 4, 0};
        // Squared distances are compared, so 16 stands for 4 pixels. The first half must be
        // emitted before m, or the distances summed later would run back and forth.
        if (Dist2(s, c) > 16.0f) Subdivide(out, s, Mid(s, c), m, depth - 1);
        out->push_back(m);
        if (Dist2(c, e) <= 16.0f) return;
        s = m;
        c = Mid(c, e);
        --depth;
    }
}
}  // namespace

void CPath::Compute() {
    internal.clear();
    const int32_t n = int32_t(control.size());
    if (kind == 1) {
        if (n > 0) {
            if (!closed) internal.push_back(FromControl(control[0]));
            // A closed path has one piece around each control point, with indexes wrapping: for n
            // = 4 the last piece uses points 3, 0 and 1. An open path has pieces only around its
            // inner points, and its two end points are added as they are.
            const int32_t last = closed ? n : n - 2;
            for (int32_t i = 1; i <= last; ++i) {
                const PathInternalPoint a = FromControl(control[(i - 1) % n]);
                const PathInternalPoint c = FromControl(control[i % n]);
                const PathInternalPoint b = FromControl(control[(i + 1) % n]);
                // Pieces run from midpoint to midpoint, so neighbours meet at a shared point and
                // the curve bends towards the control point without having to pass through it.
                Subdivide(&internal, Mid(a, c), c, Mid(c, b), precision);
            }
            if (closed) {
                // Repeating the first point makes the closing segment count towards the length.
                // With precision 0 a closed curve has no internal points, hence the test.
                if (!internal.empty()) internal.push_back(internal[0]);
            } else {
                internal.push_back(FromControl(control[n - 1]));
            }
        }
    } else {
        for (const PathPoint& p : control) internal.push_back(FromControl(p));
        if (closed && n > 0) internal.push_back(FromControl(control[0]));
    }
    length = 0;
    time = 0;
    if (!internal.empty()) internal[0].distance = 0;
    // Distances are running sums and so never decrease, which the search in GetPosition relies on.
    for (size_t i = 1; i < internal.size(); ++i) {
        const double dx = double(internal[i].x - internal[i - 1].x), dy = double(internal[i].y - internal[i - 1].y);
        const float segment = float(std::sqrt(dx * dx + dy * dy));
        length += segment;
        internal[i].distance = length;
        // Speed is a percentage, averaged over the two ends: 30 pixels between speeds 100 and 50
        // add 30 / 0.75 = 40 to the time.
        time += segment / ((internal[i - 1].speed + internal[i].speed) * 0.5f / 100.0f);
    }
}

int32_t CPath::AddPoint(float x, float y, float speed) {
    control.push_back({x, y, speed});
    Compute();
    return int32_t(control.size()) - 1;
}
// An index equal to the number of points appends; anything beyond that or below 0 is ignored.
void CPath::InsertPoint(int32_t i, float x, float y, float speed) {
    if (i < 0 || i > int32_t(control.size())) return;
    control.insert(control.begin() + i, PathPoint{x, y, speed});
    Compute();
}
void CPath::ChangePoint(int32_t i, float x, float y, float speed) {
    if (i < 0 || i >= int32_t(control.size())) return;
    control[size_t(i)] = {x, y, speed};
    Compute();
}
void CPath::DeletePoint(int32_t i) {
    if (i < 0 || i >= int32_t(control.size())) return;
    control.erase(control.begin() + i);
    Compute();
}
// Kind, closed and precision survive, so points added later are built with the same settings.
void CPath::Clear() {
    control.clear();
    control.shrink_to_fit();
    internal.clear();
    internal.shrink_to_fit();
    length = time = 0;
}
// Only the control points are taken; this path keeps its own kind, closed flag and precision.
void CPath::Append(const CPath& other) {
    if (other.control.empty()) return;
    const std::vector<PathPoint> copy = other.control;  // the other may be this path
    control.insert(control.end(), copy.begin(), copy.end());
    Compute();
}
// The derived points are rebuilt from the copied settings instead of being copied.
void CPath::CopyFrom(const CPath& other) {
    kind = other.kind;
    closed = other.closed;
    precision = other.precision;
    control = other.control;
    Compute();
}
void CPath::Shift(float dx, float dy) {
    for (PathPoint& p : control) {
        p.x += dx;
        p.y += dy;
    }
    Compute();
}
// The centre of the bounding box, not the mean of the points: x values 0, 0 and 30 give 15, not
// 10. Without points the start values cancel out to (0, 0).
void CPath::Centre(float* cx, float* cy) const {
    float l = 100000000.0f, t = 100000000.0f, r = -100000000.0f, b = -100000000.0f;
    for (const PathPoint& p : control) {
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        t = std::min(t, p.y);
        b = std::max(b, p.y);
    }
    *cx = (l + r) / 2;
    *cy = (t + b) / 2;
}
void CPath::Flip() {
    float cx, cy;
    Centre(&cx, &cy);
    // Reflection about the centre line: with cy = 25, a y of 10 becomes 40.
    for (PathPoint& p : control) p.y = 2 * cy - p.y;
    Compute();
}
void CPath::Mirror() {
    float cx, cy;
    Centre(&cx, &cy);
    for (PathPoint& p : control) p.x = 2 * cx - p.x;
    Compute();
}
void CPath::Rescale(float sx, float sy) {
    float cx, cy;
    Centre(&cx, &cy);
    for (PathPoint& p : control) {
        p.x = cx + (p.x - cx) * sx;
        p.y = cy + (p.y - cy) * sy;
    }
    Compute();
}
void CPath::Rotate(float degrees) {
    float cx, cy;
    Centre(&cx, &cy);
    const float a = degrees * kPiSingle / 180.0f, c = std::cos(a), s = std::sin(a);
    for (PathPoint& p : control) {
        // Both offsets are saved first because p.x is overwritten before p.y is worked out. With y
        // growing downwards a positive angle turns counter-clockwise: at 90 degrees a point 10 to
        // the right of the centre moves to 10 above it.
        const float x = p.x - cx, y = p.y - cy;
        p.x = x * c + y * s + cx;
        p.y = y * c - x * s + cy;
    }
    Compute();
}
void CPath::Reverse() {
    if (control.size() < 2) return;
    std::reverse(control.begin(), control.end());
    Compute();
}
void CPath::SetKind(int32_t k) {
    // A kind other than 0 or 1 falls back to straight.
    kind = (k == 0 || k == 1) ? k : 0;
    Compute();
}
void CPath::SetClosed(bool c) {
    closed = c;
    Compute();
}
void CPath::SetPrecision(int32_t p) {
    // Precision is the recursion depth of Subdivide, so the clamp holds a curve piece to at most
    // 255 points.
    precision = std::clamp(p, 0, 8);
    Compute();
}
PathPoint CPath::GetPoint(int32_t i) const {
    if (i < 0 || i >= int32_t(control.size())) return {0, 0, 1};
    return control[size_t(i)];
}

// Position and speed at fraction t of the length, with t clamped to 0..1. A path without internal
// points gives (0, 0) at speed 100.
void CPath::GetPosition(float t, float* x, float* y, float* speed) const {
    const int32_t n = int32_t(internal.size());
    if (n == 0) {
        *x = *y = 0;
        *speed = 100;
        return;
    }
    t = std::clamp(t, 0.0f, 1.0f);
    const PathInternalPoint* p = nullptr;
    if (n == 1 || length == 0 || t <= 0)
        p = &internal[0];
    else if (t >= 1)
        p = &internal[size_t(n - 1)];
    if (p) {
        *x = p->x;
        *y = p->y;
        *speed = p->speed;
        return;
    }
    const float d = length * t;
    // Finds the segment holding d; the bound n - 2 keeps k + 1 a valid index. For distances 0, 10,
    // 30 and t = 0.5, d is 15, k stops at 1 and f is (15 - 10) / 20 = 0.25.
    int32_t k = 0;
    while (k < n - 2 && d >= internal[size_t(k + 1)].distance) ++k;
    const PathInternalPoint& a = internal[size_t(k)];
    const PathInternalPoint& b = internal[size_t(k + 1)];
    const float span = b.distance - a.distance;
    // Two coinciding points have no span to divide by, so the first of them is the answer.
    if (span == 0) {
        *x = a.x;
        *y = a.y;
        *speed = a.speed;
        return;
    }
    const float f = (d - a.distance) / span;
    *x = a.x + (b.x - a.x) * f;
    *y = a.y + (b.y - a.y) * f;
    *speed = a.speed + (b.speed - a.speed) * f;
}

std::vector<float> CPath::DrawVertices(float x, float y, bool absolute) const {
    std::vector<float> out;
    float x0, y0, s;
    GetPosition(0, &x0, &y0, &s);
    // Absolute adds (x, y) to the path's own coordinates; otherwise the path is moved so that its
    // start lies on (x, y).
    const float ox = absolute ? x : x - x0, oy = absolute ? y : y - y0;
    // About one vertex for every 4 pixels: a length of 100 gives 25. A path so short that this
    // rounds to 0 gives no vertices.
    const int32_t m = int32_t(std::lrintf(length * 0.25f));
    if (m == 0) return out;
    const int32_t count = m + (closed ? 1 : 0);
    float t = 0;
    for (int32_t j = 0; j < count; ++j) {
        float px, py;
        GetPosition(t, &px, &py, &s);
        out.push_back(px + ox);
        out.push_back(py + oy);
        t += 1.0f / float(count);
    }
    return out;
}

// ---- the table ----
namespace {
// The path table: the paths and their names by index.
struct PathTable {
    // The two vectors stay equally long, and entry i of both belongs to path i. A null path marks
    // an empty slot.
    std::vector<CPath*> paths;
    std::vector<std::string*> names;
} g_PathTable;
// Takes ownership of the path. Slots are appended and empty ones not refilled, so the default name
// follows the index: the third slot is "__newpath2".
int32_t NewSlot(CPath* path) {
    const int32_t index = int32_t(g_PathTable.paths.size());
    g_PathTable.paths.push_back(path);
    g_PathTable.names.push_back(new std::string("__newpath" + std::to_string(index)));
    return index;
}
}  // namespace

// Deleting null is harmless, so empty slots need no test.
void Path_FreeAll() {
    for (CPath* p : g_PathTable.paths) delete p;
    for (std::string* s : g_PathTable.names) delete s;
    State_MakeFresh(&g_PathTable);
}

// The chunk body holds a count and that many offsets. Each offset counts from the start of the
// file and leads to a 20-byte header (name offset, kind, closed, precision, point count) followed
// by 12 bytes per point. A failure returns at once, leaving the paths read so far in the table for
// Path_FreeAll to release.
bool Path_Load(const ChunkContext& chunk) {
    Path_FreeAll();
    const AssetView file(chunk.file, chunk.fileSize);
    const AssetView body(chunk.body, chunk.length);
    ChunkClaims claims(chunk.length);
    uint32_t count = 0;
    // The sizes are computed in 64 bits so that a huge count cannot wrap round and pass the check.
    if (!body.U32(0, &count) || !body.Holds(4, uint64_t(count) * 4) || !claims.Claim(count + 1ull, 4)) return false;
    g_PathTable.paths.assign(count, nullptr);
    g_PathTable.names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        body.U32(4 + uint64_t(i) * 4, &offset);
        // An offset of 0 leaves the slot null, which keeps the indexes of the later paths
        // unchanged.
        if (offset == 0) continue;
        // The record and its points must lie inside the chunk.
        const uint64_t chunkEnd = uint64_t(chunk.bodyOffset) + chunk.length;
        uint32_t nameOffset = 0, closed = 0, points = 0;
        int32_t kind = 0, precision = 0;
        // The order matters: || stops at the first failure, so the point count has been read
        // before it is used to size the record. Two points need 20 + 24 = 44 bytes.
        if (offset < chunk.bodyOffset || uint64_t(offset) + 20 > chunkEnd || !file.U32(offset, &nameOffset) ||
            !file.I32(offset + 4, &kind) || !file.U32(offset + 8, &closed) || !file.I32(offset + 12, &precision) ||
            !file.U32(offset + 16, &points) || uint64_t(offset) + 20 + uint64_t(points) * 12 > chunkEnd ||
            !claims.Claim(1, 20) || !claims.Claim(points, 12))
            return false;
        const char* name = nullptr;
        if (!file.String(nameOffset, &name)) return false;
        // Allocated only after the last check that can fail, so the early returns leak nothing.
        CPath* p = new CPath;
        p->kind = kind;
        p->closed = closed != 0;
        p->precision = precision;
        p->control.resize(points);
        for (uint32_t k = 0; k < points; ++k) {
            float v[3];
            // memcpy reads the floats without requiring the file data to be aligned.
            std::memcpy(v, chunk.file + offset + 20 + k * 12, sizeof(v));
            p->control[k] = {v[0], v[1], v[2]};
        }
        p->Compute();
        g_PathTable.paths[i] = p;
        g_PathTable.names[i] = new std::string(name ? name : "");
    }
    return true;
}

int32_t Path_Add() { return NewSlot(new CPath); }

// The copy gets a default name from NewSlot, not the name of its source.
int32_t Path_Duplicate(int32_t i) {
    if (!Path_Exists(i)) return -1;
    CPath* p = new CPath;
    p->CopyFrom(*g_PathTable.paths[size_t(i)]);
    return NewSlot(p);
}

bool Path_Assign(int32_t target, int32_t source) {
    if (!Path_Exists(source) || target < 0 || target >= Path_Count()) return false;
    if (target == source) {
        Error_Report("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    // The target may be an empty slot inside the table. Its name stays null then, so Path_Find
    // passes over it and Path_GetName gives "<undefined>".
    if (!g_PathTable.paths[size_t(target)]) g_PathTable.paths[size_t(target)] = new CPath;
    g_PathTable.paths[size_t(target)]->CopyFrom(*g_PathTable.paths[size_t(source)]);
    return true;
}

// The slot itself remains, so other indexes stay valid and Path_Count does not shrink.
bool Path_Delete(int32_t i) {
    if (!Path_Exists(i)) return false;
    delete g_PathTable.paths[size_t(i)];
    delete g_PathTable.names[size_t(i)];
    g_PathTable.paths[size_t(i)] = nullptr;
    g_PathTable.names[size_t(i)] = nullptr;
    return true;
}

// The table keeps ownership; the pointer dies with Path_Delete or Path_FreeAll. Null means out of
// range or empty.
CPath* Path_Get(int32_t i) { return i >= 0 && i < Path_Count() ? g_PathTable.paths[size_t(i)] : nullptr; }
bool Path_Exists(int32_t i) { return Path_Get(i) != nullptr; }
// Exact, case-sensitive match; with duplicate names the lowest index wins. The name must not be
// null.
int32_t Path_Find(const char* name) {
    for (int32_t i = 0; i < Path_Count(); ++i)
        if (g_PathTable.paths[size_t(i)] && g_PathTable.names[size_t(i)] && *g_PathTable.names[size_t(i)] == name) return i;
    return -1;
}
const char* Path_GetName(int32_t i) {
    return Path_Exists(i) && g_PathTable.names[size_t(i)] ? g_PathTable.names[size_t(i)]->c_str() : "<undefined>";
}
int32_t Path_Count() { return int32_t(g_PathTable.paths.size()); }
