/*
 * Keeps grids of cells laid over the room and finds routes through them with a breadth-first
 * search. A cell is 0 when free and -1 when forbidden; during a search, reached cells hold
 * positive step counts, which are cleared again before it returns. Scripts name a grid by its slot
 * in g_GridState, and the built-ins turn that id into a pointer before marking cells, searching or
 * copying the cells out. All searches share one queue, so they must not overlap. A route found
 * replaces the contents of the path passed in, while a failed search leaves that path as it was.
 */
#include "world/mp_grid.h"

#include "core/fresh_state.h"

#include <algorithm>

#include "core/error_report.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "lib/ds_grid.h"
#include "lib/ds_tables.h"
#include "world/builtins.h"
#include "world/geometry.h"
#include "world/instance.h"
#include "world/instance_iterator.h"
#include "world/path.h"

namespace {
// The shared FIFO of cell indices: a ring whose capacity is a power of two.
struct GridQueue {
    std::vector<int32_t> buffer;
    uint32_t head = 0, tail = 0, count = 0;

    // Only the positions are reset; the buffer keeps its size for the next search.
    void Reset() { head = tail = count = 0; }
    void Push(int32_t cell) {
        const uint32_t capacity = uint32_t(buffer.size());
        // One slot always stays empty, because with a full ring head and tail would be equal, just
        // as in an empty one. A buffer of 4096 therefore grows when the 4096th entry arrives.
        if (capacity == 0 || ((tail + 1) & (capacity - 1)) == head) Grow();
        const uint32_t mask = uint32_t(buffer.size()) - 1;
        buffer[tail] = cell;
        ++count;
        tail = (tail + 1) & mask;
    }
    // -1 marks an empty queue and cannot be mistaken for a cell, since cell indices start at 0.
    int32_t Pop() {
        if (count == 0) return -1;
        const int32_t cell = buffer[head];
        --count;
        head = (head + 1) & (uint32_t(buffer.size()) - 1);
        return cell;
    }
    void Grow() {
        const uint32_t capacity = uint32_t(buffer.size());
        // Starting at 4096 and doubling keeps the capacity a power of two, which the index masks
        // depend on.
        std::vector<int32_t> grown(capacity ? size_t(capacity) * 2 : 4096);
        // The waiting entries move to the start in queue order.
        for (uint32_t i = 0; i < count; ++i) grown[i] = buffer[(head + i) & (capacity - 1)];
        buffer.swap(grown);
        head = 0;
        tail = count;
    }
};
// The motion grids and the queue their searches share.
struct GridState {
    // Owned here through raw pointers. A destroyed grid leaves a null slot, so the other ids stay
    // valid.
    std::vector<CGrid*> grids;
    GridQueue queue;
} g_GridState;

// Cell coordinate of a room coordinate, truncated toward zero, clamped into int32.
int32_t CellOf(int64_t v, int32_t origin, int32_t size) {
    // With an origin of 0 and a size of 32, both -5 and 5 give cell 0. The size must not be 0,
    // which MotionGrid_Create ensures.
    const int64_t c = (v - origin) / size;
    return int32_t(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX));
}
}  // namespace

CGrid::CGrid(int32_t l, int32_t t, int32_t h, int32_t v, int32_t cw, int32_t ch)
    : left(l), top(t), cellWidth(cw), cellHeight(ch), hcells(h), vcells(v), cells(size_t(h) * size_t(v), 0) {}

// The corners may come in any order, and the cells at both ends are included: with cells 32 wide
// from 0, x from 10 to 70 covers columns 0 to 2. Clamping cuts off what lies beyond the grid, and
// a range entirely past the far edge leaves the loops empty.
void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    const int32_t h0 = std::max(0, CellOf(std::min(x1, x2), left, cellWidth));
    const int32_t h1 = std::min(hcells - 1, CellOf(std::max(x1, x2), left, cellWidth));
    const int32_t v0 = std::max(0, CellOf(std::min(y1, y2), top, cellHeight));
    const int32_t v1 = std::min(vcells - 1, CellOf(std::max(y1, y2), top, cellHeight));
    for (int32_t h = h0; h <= h1; ++h)
        for (int32_t v = v0; v <= v1; ++v) At(h, v) = value;
}

// Marks cells under the instance's box as forbidden: all of them, or in the precise form only
// those whose own rectangle the instance collides with. Cells are never freed here.
void CGrid::AddInstance(CInstance* inst, bool precise) {
    const InstanceBox& b = Instance_Box(inst);
    const int32_t h0 = std::max(0, CellOf(b.left, left, cellWidth));
    const int32_t h1 = std::min(hcells - 1, CellOf(b.right, left, cellWidth));
    const int32_t v0 = std::max(0, CellOf(b.top, top, cellHeight));
    const int32_t v1 = std::min(vcells - 1, CellOf(b.bottom, top, cellHeight));
    for (int32_t h = h0; h <= h1; ++h) {
        for (int32_t v = v0; v <= v1; ++v) {
            int32_t& c = At(h, v);
            if (!precise) {
                c = -1;
                continue;
            }
            // Already forbidden, so the collision test can be spared.
            if (c == -1) continue;
            const float x1 = float(int64_t(left) + int64_t(h) * cellWidth);
            const float y1 = float(int64_t(top) + int64_t(v) * cellHeight);
            // The far edges are one less than the cell size, so a cell starting at 32 and 32 wide
            // is tested from 32 to 63 and does not touch its neighbour.
            if (Collision_Rectangle(inst, x1, y1, x1 + float(cellWidth) - 1, y1 + float(cellHeight) - 1, true)) c = -1;
        }
    }
}

// Floods outwards from the start cell until the goal is taken from the queue, then walks the step
// counts back to the start. Returns false if either end is off the grid or in a forbidden cell, or
// if no route joins them.
bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal) {
    g_GridState.queue.Reset();
    const int64_t right = int64_t(left) + int64_t(hcells) * cellWidth;
    const int64_t bottom = int64_t(top) + int64_t(vcells) * cellHeight;
    // Tested in room coordinates because CellOf would place a point just before the left or top
    // edge in cell 0.
    auto outside = [&](int32_t x, int32_t y) { return x < left || x >= right || y < top || y >= bottom; };
    if (outside(xs, ys)) return false;
    const int32_t hs = CellOf(xs, left, cellWidth), vs = CellOf(ys, top, cellHeight);
    if (At(hs, vs) == -1) return false;
    if (outside(xg, yg)) return false;
    const int32_t hg = CellOf(xg, left, cellWidth), vg = CellOf(yg, top, cellHeight);
    if (At(hg, vg) == -1) return false;

    // Cells are stored column by column: with 10 rows, column 2 and row 3 make index 23, its left
    // neighbour is 13 and the one above is 22.
    const int32_t start = hs * vcells + vs, goal = hg * vcells + vg;
    int32_t* c = cells.data();
    const int32_t V = vcells;
    // Counting starts at 1 because 0 means not yet reached.
    c[start] = 1;
    g_GridState.queue.Push(start);
    bool found = false;
    while (g_GridState.queue.count > 0) {
        const int32_t i = g_GridState.queue.Pop();
        // Cells leave the queue in order of their step count, so the goal's count is the smallest
        // possible. A diagonal step counts the same as a straight one.
        if (i == goal) {
            found = true;
            break;
        }
        const int32_t h = i / V, v = i % V;
        const int32_t w = c[i] + 1;
        // Without these edge tests, the cell above row 0 would be the last row of the column
        // before it.
        const bool hasL = h > 0, hasR = h + 1 < hcells, hasU = v > 0, hasD = v + 1 < vcells;
        const bool l = hasL && c[i - V] == 0, r = hasR && c[i + V] == 0;
        const bool u = hasU && c[i - 1] == 0, d = hasD && c[i + 1] == 0;
        const bool dl = hasL && hasD && c[i - V + 1] == 0, ul = hasL && hasU && c[i - V - 1] == 0;
        const bool dr = hasR && hasD && c[i + V + 1] == 0, ur = hasR && hasU && c[i + V - 1] == 0;
        // A cell is marked as it enters the queue, not as it leaves, so that no other neighbour
        // can add it again.
        auto reach = [&](int32_t n) {
            c[n] = w;
            g_GridState.queue.Push(n);
        };
        if (l) reach(i - V);
        if (r) reach(i + V);
        if (u) reach(i - 1);
        if (d) reach(i + 1);
        if (diagonal) {
            // The corners need only be open, reached or not: a corner reached earlier must not hide a
            // diagonal step, or the route found would not be the shortest.
            const bool lo = hasL && c[i - V] != -1, ro = hasR && c[i + V] != -1;
            const bool uo = hasU && c[i - 1] != -1, dO = hasD && c[i + 1] != -1;
            if (dl && dO && lo) reach(i - V + 1);
            if (ul && uo && lo) reach(i - V - 1);
            if (dr && dO && ro) reach(i + V + 1);
            if (ur && uo && ro) reach(i + V - 1);
        }
    }
    if (found) {
        path->control.clear();
        path->kind = 0;
        path->closed = false;
        // The route is gathered backwards from the goal. Its two ends use the exact coordinates
        // given, the cells between them their centres.
        path->control.push_back(PathPoint{float(xg), float(yg), 100});
        int32_t i = goal;
        while (i != start) {
            const int32_t h = i / V, v = i % V;
            // A predecessor holds exactly one less: from a goal of 4 the walk looks for 3, then 2,
            // then the start's 1. Straight neighbours are tried before diagonal ones.
            const int32_t want = c[i] - 1;
            auto is = [&](bool inside, int32_t n) { return inside && c[n] == want; };
            // A diagonal step back is taken only past two open corners, as the search took it.
            auto corners = [&](int32_t a, int32_t b) { return c[a] != -1 && c[b] != -1; };
            const bool hasL = h > 0, hasR = h + 1 < hcells, hasU = v > 0, hasD = v + 1 < vcells;
            int32_t next = -1;
            if (is(hasL, i - V)) next = i - V;
            else if (is(hasR, i + V)) next = i + V;
            else if (is(hasU, i - 1)) next = i - 1;
            else if (is(hasD, i + 1)) next = i + 1;
            else if (diagonal && is(hasL && hasD, i - V + 1) && corners(i - V, i + 1)) next = i - V + 1;
            else if (diagonal && is(hasR && hasD, i + V + 1) && corners(i + V, i + 1)) next = i + V + 1;
            else if (diagonal && is(hasL && hasU, i - V - 1) && corners(i - V, i - 1)) next = i - V - 1;
            else if (diagonal && is(hasR && hasU, i + V - 1) && corners(i + V, i - 1)) next = i + V - 1;
            if (next < 0) break;  // cannot happen: every reached cell has a predecessor
            i = next;
            if (i != start) {
                const int32_t nh = i / V, nv = i % V;
                // In a grid at 0 with cells 32 wide, column 2 has its centre at 2 * 32 + 16 = 80.
                path->control.push_back(
                    PathPoint{float(int64_t(left) + int64_t(nh) * cellWidth + cellWidth / 2),
                              float(int64_t(top) + int64_t(nv) * cellHeight + cellHeight / 2), 100});
            }
        }
        path->control.push_back(PathPoint{float(xs), float(ys), 100});
        std::reverse(path->control.begin(), path->control.end());
        // The points were written directly into the list, so the path has to be computed afresh.
        path->Compute();
    }
    // Reached cells (above 0) go back to free; forbidden ones (-1) stay. Without a branch the loop runs
    // at memory speed: the reached region's edge made the branch unpredictable.
    for (int32_t& cell : cells) cell = std::min(cell, 0);
    return found;
}

// Returns the new grid's id, or -1 after an error report. The lowest empty slot is used first, so
// the id of a destroyed grid can come back for a new one.
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cw, int32_t ch) {
    if (hcells < 1 || vcells < 1 || cw < 1 || ch < 1) {
        Error_Report("mp_grid_create :: cell counts and cell sizes must be at least 1", false);
        return -1;
    }
    // Multiplied in 64 bits, as two large int32 counts could overflow and slip under the limit.
    if (int64_t(hcells) * vcells > kMotionGridMaxCells) {
        Error_Report("mp_grid_create :: too many cells", false);
        return -1;
    }
    CGrid* grid = new CGrid(left, top, hcells, vcells, cw, ch);
    for (size_t i = 0; i < g_GridState.grids.size(); ++i)
        if (!g_GridState.grids[i]) {
            g_GridState.grids[i] = grid;
            return int32_t(i);
        }
    g_GridState.grids.push_back(grid);
    return int32_t(g_GridState.grids.size()) - 1;
}

// Null for an id out of range and for a destroyed grid alike, so callers need only this one check.
CGrid* MotionGrid_Get(int32_t id) {
    return id >= 0 && size_t(id) < g_GridState.grids.size() ? g_GridState.grids[size_t(id)] : nullptr;
}

void MotionGrid_Destroy(int32_t id) {
    if (CGrid* g = MotionGrid_Get(id)) {
        delete g;
        g_GridState.grids[size_t(id)] = nullptr;
    }
}

void MotionGrid_FreeAll() {
    // The vector holds plain pointers, so the grids must be deleted before the state is replaced.
    for (CGrid* g : g_GridState.grids) delete g;
    State_MakeFresh(&g_GridState);
}

// A missing grid or a position outside it reads as -1, the same as a forbidden cell.
int32_t MotionGrid_GetCell(int32_t id, int32_t h, int32_t v) {
    CGrid* g = MotionGrid_Get(id);
    return g && g->Inside(h, v) ? g->At(h, v) : -1;
}

bool MotionGrid_Path(int32_t id, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal) {
    CGrid* g = MotionGrid_Get(id);
    return g && path && g->FindPath(path, xs, ys, xg, yg, diagonal);
}

// ---------------------------------------------------------------- built-ins
namespace {
}  // namespace

QD_BUILTIN(F_MpGridCreate) {
    RValue_SetReal(&result, MotionGrid_Create(BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Int(),
                                              BuiltinArgs{args, argc}.At(4).Int(), BuiltinArgs{args, argc}.At(5).Int()));
}
QD_BUILTIN(F_MpGridDestroy) { MotionGrid_Destroy(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_MpGridClearAll) {
    if (CGrid* g = MotionGrid_Get(BuiltinArgs{args, argc}.Int())) std::fill(g->cells.begin(), g->cells.end(), 0);
}
// Takes column and row numbers, unlike the rectangle built-ins, which take room coordinates.
// Positions outside the grid are ignored.
QD_BUILTIN(F_MpGridClearCell) {
    CGrid* g = MotionGrid_Get(BuiltinArgs{args, argc}.Int());
    const int32_t h = BuiltinArgs{args, argc}.At(1).Int(), v = BuiltinArgs{args, argc}.At(2).Int();
    if (g && g->Inside(h, v)) g->At(h, v) = 0;
}
QD_BUILTIN(F_MpGridAddCell) {
    CGrid* g = MotionGrid_Get(BuiltinArgs{args, argc}.Int());
    const int32_t h = BuiltinArgs{args, argc}.At(1).Int(), v = BuiltinArgs{args, argc}.At(2).Int();
    if (g && g->Inside(h, v)) g->At(h, v) = -1;
}
QD_BUILTIN(F_MpGridGetCell) {
    RValue_SetReal(&result, MotionGrid_GetCell(BuiltinArgs{args, argc}.Int(), BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int()));
}
QD_BUILTIN(F_MpGridClearRectangle) {
    if (CGrid* g = MotionGrid_Get(BuiltinArgs{args, argc}.Int()))
        g->SetRectangle(BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Int(), BuiltinArgs{args, argc}.At(4).Int(), 0);
}
QD_BUILTIN(F_MpGridAddRectangle) {
    if (CGrid* g = MotionGrid_Get(BuiltinArgs{args, argc}.Int()))
        g->SetRectangle(BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Int(), BuiltinArgs{args, argc}.At(4).Int(), -1);
}
QD_BUILTIN(F_MpGridAddInstances) {
    CGrid* g = MotionGrid_Get(BuiltinArgs{args, argc}.Int());
    const int32_t target = BuiltinArgs{args, argc}.At(1).Int();
    const bool precise = BuiltinArgs{args, argc}.At(2).Bool();
    if (!g) return;
    // Both self and other are handed over, so the target can be resolved relative to the caller.
    InstanceIterator it(target, Instance_Of(self), Instance_Of(other));
    while (CInstance* inst = it.Get()) {
        it.Next();
        // Instances that are not live leave no mark on the grid.
        if (inst->Live()) g->AddInstance(inst, precise);
    }
}
// A missing path is reported and leaves the result unset, while a missing grid simply gives 0.
QD_BUILTIN(F_MpGridPath) {
    const int32_t id = BuiltinArgs{args, argc}.Int(), path = BuiltinArgs{args, argc}.At(1).Int();
    if (!Path_Exists(path)) {
        Error_Report("Trying to assign to a non-existing path.", false);
        return;
    }
    const bool ok = MotionGrid_Path(id, Path_Get(path), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Int(), BuiltinArgs{args, argc}.At(4).Int(),
                                    BuiltinArgs{args, argc}.At(5).Int(), BuiltinArgs{args, argc}.At(6).Bool());
    RValue_SetReal(&result, ok ? 1 : 0);
}
QD_BUILTIN(F_MpGridToDsGrid) {
    // Registered with one argument: the ds grid is read only when the call gives it.
    CGrid* g = MotionGrid_Get(BuiltinArgs{args, argc}.Int());
    const int32_t ds = argc > 1 ? BuiltinArgs{args, argc}.At(1).Int() : -1;
    int32_t gridCount = 0;
    CDS_Grid* const* grids = DsGrid_GetTable(&gridCount);
    // The id is checked against the table's size before the lookup, and an empty slot ends in the
    // same error as a bad id.
    CDS_Grid* out = ds >= 0 && ds < gridCount ? grids[ds] : nullptr;
    if (!g || !out) {
        Error_Report("Invalid source or destination grid", false);
        return;
    }
    // The sizes must match exactly; nothing is resized or copied in part.
    if (out->Width() != g->hcells || out->Height() != g->vcells) {
        Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    // No search is under way here, so the copied values are the plain marks, 0 for free and -1 for
    // forbidden.
    for (int32_t v = 0; v < g->vcells; ++v)
        for (int32_t hc = 0; hc < g->hcells; ++hc) out->SetCell(hc, v, RValue(double(g->At(hc, v))));
}
