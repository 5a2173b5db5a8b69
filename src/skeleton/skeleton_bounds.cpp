/*
 * Works out where an attachment's vertices lie in the world and tests points and segments against
 * the polygons of a skeleton's bounding boxes. SkBounds::Update copies world positions into
 * m_polygons, and the queries read only that copy, so it must run again after the pose changes.
 * Polygons are kept and refilled from one Update to the next, with m_count telling how many are
 * current.
 */
#include "skeleton/skeleton_bounds.h"

#include <algorithm>
#include <cmath>

void SkVertices_WorldVertices(const SkAttachment& a, const SkSlot& slot, const SkSkeleton& skeleton, float* out) {
    // Deform offsets count only while the slot shows this very attachment and their number
    // matches; otherwise the plain vertices are used. `out` must have room for 2 * vertexCount
    // floats.
    const bool deformed = slot.attachment == &a && slot.deform.size() == size_t(a.deformLength);
    const float* deform = deformed ? slot.deform.data() : nullptr;
    const std::vector<SkBone>& bones = skeleton.Bones();
    if (!a.Weighted()) {
        const SkBone& bone = bones[size_t(slot.bone)];
        for (int32_t i = 0; i < a.vertexCount * 2; i += 2) {
            float x = a.vertices[size_t(i)], y = a.vertices[size_t(i) + 1];
            if (deform) x += deform[i], y += deform[i + 1];
            bone.LocalToWorld(x, y, &out[i], &out[i + 1]);
        }
        return;
    }
    // Weighted: each vertex is the weighted sum of its position in each of its bones.
    size_t b = 0, v = 0;
    for (int32_t i = 0; i < a.vertexCount; ++i) {
        // `bones` holds, for each vertex, a count and then that many bone indices; `vertices`
        // holds x, y and weight for each of those bones. With bones 2, 4, 7, 1, 4 the first vertex
        // hangs on bones 4 and 7 and the second on bone 4.
        const int32_t count = a.bones[b++];
        float wx = 0, wy = 0;
        for (int32_t k = 0; k < count; ++k, ++b, v += 3) {
            const SkBone& bone = bones[size_t(a.bones[b])];
            float x = a.vertices[v], y = a.vertices[v + 1];
            const float w = a.vertices[v + 2];
            if (deform) {
                // Deforms hold two floats per bone of a vertex where vertices hold three, so v = 6
                // reads the offsets at 4 and 5.
                const size_t d = (v / 3) * 2;
                x += deform[d], y += deform[d + 1];
            }
            float px, py;
            bone.LocalToWorld(x, y, &px, &py);
            wx += px * w;
            wy += py * w;
        }
        out[2 * i] = wx;
        out[2 * i + 1] = wy;
    }
}

bool SkPolygon_ContainsPoint(const SkPolygon& polygon, float x, float y) {
    // An edge counts only for minY <= y < maxY, and its crossing lies at most at maxX.
    if (!(y >= polygon.minY && y < polygon.maxY && x <= polygon.maxX)) return false;
    const std::vector<float>& v = polygon.vertices;
    const size_t n = v.size() / 2;
    bool inside = false;
    // j trails i by one and starts at the last vertex, so the closing edge is tested too.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        // Counts edges crossed to the right of the point; an odd number means inside. Taking only
        // one end of each edge as inclusive keeps a corner level with the point from counting
        // twice where the outline passes through it, and it skips level edges, which would divide
        // by 0.
        if ((yi <= y && yj > y) || (yj <= y && yi > y)) {
            const double cross = double(xi) + (double(y) - yi) / (double(yj) - yi) * (double(xj) - xi);
            if (cross > x) inside = !inside;
        }
    }
    return inside;
}

namespace {

bool BoundsSegmentsMeet(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    const double dx1 = x2 - x1, dy1 = y2 - y1, dx2 = x4 - x3, dy2 = y4 - y3;
    const double den = dx1 * dy2 - dy1 * dx2;
    // Parallel segments, and those of no length, count as not meeting even when they overlap.
    if (den == 0) return false;
    // t and u are how far along each segment the crossing lies. (0,0)-(4,0) and (2,-1)-(2,1) give
    // den 8, t = 4 / 8 and u = 4 / 8, so they meet; touching at an end counts.
    const double t = ((x3 - x1) * dy2 - (y3 - y1) * dx2) / den;
    const double u = ((x3 - x1) * dy1 - (y3 - y1) * dx1) / den;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

}  // namespace

// Only edges are tested, so a segment wholly inside the polygon gives false.
bool SkPolygon_IntersectsSegment(const SkPolygon& polygon, float x1, float y1, float x2, float y2) {
    const std::vector<float>& v = polygon.vertices;
    const size_t n = v.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        if (BoundsSegmentsMeet(x1, y1, x2, y2, v[2 * j], v[2 * j + 1], v[2 * i], v[2 * i + 1])) return true;
    return false;
}

void SkBounds::Update(const SkSkeleton& skeleton, bool box) {
    m_count = 0;
    const std::vector<SkSlot>& slots = skeleton.Slots();
    for (size_t s = 0; s < slots.size(); ++s) {
        const SkAttachment* a = slots[s].attachment;
        if (!a || a->type != SkAttachmentType::BoundingBox) continue;
        // The list grows but never shrinks, which saves allocating vertices again. Growing may
        // move the polygons, so pointers from the queries hold only until the next Update.
        if (m_count == m_polygons.size()) m_polygons.emplace_back();
        SkPolygon& p = m_polygons[m_count++];
        p.attachment = a;
        p.slot = int32_t(s);
        p.vertices.resize(size_t(a->vertexCount) * 2);
        SkVertices_WorldVertices(*a, slots[s], skeleton, p.vertices.data());
        // Starting from infinities leaves a polygon without vertices with minY above every y, so
        // it contains no point.
        float y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (size_t k = 0; k + 1 < p.vertices.size(); k += 2) {
            x1 = std::max(x1, p.vertices[k]);
            y0 = std::min(y0, p.vertices[k + 1]), y1 = std::max(y1, p.vertices[k + 1]);
        }
        p.minY = y0, p.maxX = x1, p.maxY = y1;
    }
    // Without `box` the box fields keep what an earlier Update left, so the Box tests need an
    // Update that asked for it.
    if (!box) return;
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (size_t i = 0; i < m_count; ++i) {
        const std::vector<float>& v = m_polygons[i].vertices;
        for (size_t k = 0; k + 1 < v.size(); k += 2) {
            x0 = std::min(x0, v[k]), x1 = std::max(x1, v[k]);
            y0 = std::min(y0, v[k + 1]), y1 = std::max(y1, v[k + 1]);
        }
    }
    if (x0 > x1 || y0 > y1) x0 = y0 = x1 = y1 = 0;  // no points at all
    minX = x0, minY = y0, maxX = x1, maxY = y1;
}

bool SkBounds::BoxContainsPoint(float x, float y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }

bool SkBounds::BoxIntersectsSegment(float x1, float y1, float x2, float y2) const {
    // A coarse test: it rules a segment out only when both ends lie on or beyond the same side, so
    // true still calls for the polygon tests.
    if ((x1 <= minX && x2 <= minX) || (y1 <= minY && y2 <= minY) || (x1 >= maxX && x2 >= maxX) ||
        (y1 >= maxY && y2 >= maxY))
        return false;
    return true;
}

// Polygons stand in slot order, so where several contain the point the one of the lowest slot is
// given.
const SkPolygon* SkBounds::ContainsPoint(float x, float y) const {
    for (size_t i = 0; i < m_count; ++i)
        if (SkPolygon_ContainsPoint(m_polygons[i], x, y)) return &m_polygons[i];
    return nullptr;
}

const SkPolygon* SkBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (size_t i = 0; i < m_count; ++i)
        if (SkPolygon_IntersectsSegment(m_polygons[i], x1, y1, x2, y2)) return &m_polygons[i];
    return nullptr;
}
