// Attachments in world space and the skeleton's bounds: the bounding-box polygons of its slots after a pose,
// their box, and the containment and crossing tests collisions use.
//
// Edge rule of the containment test: a point is inside a polygon when a ray from it towards +x crosses an
// odd number of edges, an edge counting when one end's y is at most the point's y and the other's is
// greater, and the crossing lies strictly right of the point. For an axis-aligned rectangle from (x1, y1)
// to (x2, y2) (x1 < x2, y1 < y2) that means the half-open area [x1, x2) x [y1, y2): a point on the low
// edges is inside, one on the high edges outside, as pixels cover their area.
//
// The segment test: a segment hits a polygon when it meets one of its edges, ends and touching included
// (parallel segments never hit); a segment wholly inside a polygon does not.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

// A region's four corners in world space (bottom left, top left, top right, bottom right; x, y each).
// Inline: drawing calls it for every region slot of every skeleton each frame.
inline void SkRegion_WorldVertices(const SkAttachment& region, const SkBone& bone, float out[8]) {
    for (int i = 0; i < 8; i += 2) bone.LocalToWorld(region.offset[i], region.offset[i + 1], &out[i], &out[i + 1]);
}
// A mesh's or bounding box's vertices in world space, 2 x vertexCount floats, with the slot's deform when
// it is one for this attachment.
void SkVertices_WorldVertices(const SkAttachment& attachment, const SkSlot& slot, const SkSkeleton& skeleton,
                              float* out);

struct SkPolygon {
    const SkAttachment* attachment = nullptr;
    int32_t slot = -1;
    std::vector<float> vertices;  // x, y pairs
    // The vertices' box, set with them by SkBounds::Update: a point below, above or right of it crosses no
    // edge to its right, so the containment test stops there. The defaults reject nothing.
    float minY = -INFINITY, maxX = INFINITY, maxY = INFINITY;
};

bool SkPolygon_ContainsPoint(const SkPolygon& polygon, float x, float y);
bool SkPolygon_IntersectsSegment(const SkPolygon& polygon, float x1, float y1, float x2, float y2);

class SkBounds {
public:
    // Gathers the bounding boxes of the skeleton's slots (in slot order) in world space; with `box`, their
    // box too (all 0 without polygons).
    void Update(const SkSkeleton& skeleton, bool box);
    int32_t Count() const { return int32_t(m_count); }
    const SkPolygon* Polygon(int32_t i) const { return i >= 0 && size_t(i) < m_count ? &m_polygons[size_t(i)] : nullptr; }

    bool BoxContainsPoint(float x, float y) const;
    bool BoxIntersectsSegment(float x1, float y1, float x2, float y2) const;
    // The first polygon that contains the point / meets the segment, nullptr for none.
    const SkPolygon* ContainsPoint(float x, float y) const;
    const SkPolygon* IntersectsSegment(float x1, float y1, float x2, float y2) const;

    float minX = 0, minY = 0, maxX = 0, maxY = 0;

private:
    std::vector<SkPolygon> m_polygons;  // the first m_count are current; the rest keep their storage
    size_t m_count = 0;
};
