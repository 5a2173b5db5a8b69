// Motion-planning grids: a rectangle of the room cut into equal cells, each free (0) or forbidden (-1),
// and a breadth-first wavefront search over the free cells (four- or eight-connected, a diagonal step
// never cutting a forbidden corner) whose route becomes a path: the exact start, the centres of the
// cells between, the exact goal. Cell (h, v) is entry h * vcells + v. During a search reached cells
// hold their step number plus one; every search leaves only 0 and -1 behind. One FIFO ring of cell
// indices serves every grid and only grows, so searches after the first allocate nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
class CPath;

class CGrid {
public:
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid() = default;

    int32_t left, top, cellWidth, cellHeight, hcells, vcells;
    std::vector<int32_t> cells;

    bool Inside(int32_t h, int32_t v) const { return h >= 0 && v >= 0 && h < hcells && v < vcells; }
    int32_t& At(int32_t h, int32_t v) { return cells[size_t(h) * size_t(vcells) + size_t(v)]; }
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    void AddInstance(CInstance* inst, bool precise);
    bool FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool diagonal);
};

// The most cells one grid may have.
constexpr int64_t kMotionGridMaxCells = int64_t(1) << 26;

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight);  // -1 (reported) for counts or sizes below 1 or too many cells
CGrid* MotionGrid_Get(int32_t id);
void MotionGrid_Destroy(int32_t id);
void MotionGrid_FreeAll();
int32_t MotionGrid_GetCell(int32_t id, int32_t h, int32_t v);  // -1 for a missing grid or cell
bool MotionGrid_Path(int32_t id, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                     bool diagonal);
