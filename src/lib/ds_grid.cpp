/*
 * Keeps a grid's values in one row-major block and implements the whole-grid, region and disk
 * operations on it. ForRect and ForDisk are the two walkers: they hand cells to a functor until it
 * returns false. Writes send each cell through DsGrid_ApplyOp, while statistics and searches
 * collect into BestPick, NumberMean or FirstEqual and write their result after the walk. SetSize
 * discards the content and Resize keeps the overlap. Resize and Sort move values as raw bytes and
 * then call FixOwner with the new and old address, so reference counts stay as they were.
 */
#include "lib/ds_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/builtin_handler.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/value_convert.h"
#include "lib/ds_compare.h"
#include "lib/ds_tables.h"
#include "core/game_random.h"

namespace {
inline double AsNumber(const RValue& v) {
    // Reals skip the conversion call, since this runs once per cell in region operations.
    return (v.kind & KIND_MASK) == VALUE_REAL ? v.val : RValue_ToReal(&v);
}
inline bool IsString(const RValue& v) { return (v.kind & KIND_MASK) == VALUE_STRING; }
}  // namespace

// The one place where a cell operation is defined, shared by single cells, regions, disks and
// grid-to-grid copies. An op other than set, add or multiply leaves the cell alone.
void DsGrid_ApplyOp(int32_t op, RValue* cell, const RValue& value) {
    switch (op) {
    case DS_GRID_SET: *cell = value; break;
    case DS_GRID_ADD: {
        // Two strings are joined, two non-strings are added, and a mix replaces the cell: adding 5
        // to a cell holding "a" leaves 5.
        const bool cs = IsString(*cell), vs = IsString(value);
        if (cs && vs) {
            // The joined text takes any length.
            const char* a = RValue_GetText(cell);
            const char* b = RValue_GetText(&value);
            // The joined text is built in its own buffer before the cell is set, because a may
            // point at the text the cell still holds.
            char* joined = String_Concat(a ? a : "", b ? b : "");
            RValue_SetString(cell, joined);
            MemoryManager_Free(joined);
        } else if (cs || vs) {
            *cell = value;
        } else {
            // Computed before the write, so value may be the cell itself.
            const double r = AsNumber(*cell) + AsNumber(value);
            RValue_SetReal(cell, r);
        }
        break;
    }
    case DS_GRID_MULTIPLY: {
        // There is no product with text, so a string on either side leaves the cell as it was.
        if (IsString(*cell) || IsString(value)) break;
        const double r = AsNumber(*cell) * AsNumber(value);
        RValue_SetReal(cell, r);
        break;
    }
    default: break;
    }
}

CDS_Grid::CDS_Grid(int32_t width, int32_t height) { SetSize(width, height); }

// Size 0 by 0 takes the path that releases the values and frees the block.
CDS_Grid::~CDS_Grid() {
    SetSize(0, 0);
}

// Sets a new size and drops all content, even when the size stays the same.
void CDS_Grid::SetSize(int32_t width, int32_t height) {
    const int64_t old = static_cast<int64_t>(m_width) * m_height;
    // Must come before the block is freed or zeroed and while the old size is known; otherwise the
    // references held by the cells would be lost.
    if (m_cells) ds_slots::ReleaseRange(m_cells, 0, static_cast<int32_t>(old));
    // Negative sizes are taken as 0.
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    m_width = width;
    m_height = height;
    // One side may stay above 0 here: a 5 by 0 grid keeps width 5 but has no block. That is why
    // other methods test m_cells.
    if (width == 0 || height == 0) {
        MemoryManager_Free(m_cells);
        m_cells = nullptr;
        m_capacityCells = 0;
        return;
    }
    const int64_t n = static_cast<int64_t>(width) * height;
    // The block only grows here: going from 10x10 to 5x5 and then 8x8 stays in the same 100 cells.
    if (n > m_capacityCells) {
        MemoryManager_Free(m_cells);
        m_cells = static_cast<RValue*>(MemoryManager_Alloc(static_cast<size_t>(n) * sizeof(RValue), __FILE__, __LINE__, true));
        m_capacityCells = n;
    } else {
        // A reused block still holds the bytes of the released values, which must not be taken for
        // live ones.
        std::memset(static_cast<void*>(m_cells), 0, static_cast<size_t>(n) * sizeof(RValue));
    }
}

// Keeps the cells that lie in both the old and the new size, at the same column and row, and
// releases the rest.
void CDS_Grid::Resize(int32_t width, int32_t height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    const int64_t n = static_cast<int64_t>(width) * height;
    RValue* cells = n > 0 ? static_cast<RValue*>(
                                MemoryManager_Alloc(static_cast<size_t>(n) * sizeof(RValue), __FILE__, __LINE__, true))
                          : nullptr;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) {
            RValue* from = Cell(x, y);
            if (x < width && y < height) {
                // The stride changes with the width: going from 3 to 5 columns, cell (1,2) moves
                // from slot 7 to slot 11. Cell() still needs the old width, so the members are
                // updated after the loop.
                RValue* to = &cells[x + static_cast<int64_t>(y) * width];
                // The bytes move without a new reference, so the old block is later freed without
                // releasing these values.
                std::memcpy(static_cast<void*>(to), from, sizeof(RValue));
                ds_slots::FixOwner(to, from);
            } else {
                RValue_ReleaseToUndefined(from);
            }
        }
    MemoryManager_Free(m_cells);
    m_cells = cells;
    m_capacityCells = n;
    m_width = width;
    m_height = height;
}

void CDS_Grid::Clear(const RValue& value) {
    const int64_t n = static_cast<int64_t>(m_width) * m_height;
    if (!m_cells) return;
    const RValue copy = value;  // the value may be one of our cells
    for (int64_t i = 0; i < n; ++i) m_cells[i] = copy;
}

void CDS_Grid::Copy(const CDS_Grid* source) {
    if (!source || source == this) return;  // a copy onto itself keeps the content
    // Releases the old content and leaves this grid with the source's size, so both blocks can
    // then be walked with one index.
    SetSize(source->m_width, source->m_height);
    const int64_t n = static_cast<int64_t>(m_width) * m_height;
    if (!m_cells) return;
    for (int64_t i = 0; i < n; ++i) m_cells[i] = source->m_cells[i];
}

// Takes the corners in any order and cuts them to the grid: with 10 columns, 12 and -3 give 0..9.
// A range wholly outside, such as 12..15, gives x0 12 and x1 9, and ForRect's loop then visits
// nothing.
CDS_Grid::Rect CDS_Grid::Clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    Rect r;
    r.x0 = std::max(0, std::min(x1, x2));
    r.x1 = std::min(m_width - 1, std::max(x1, x2));
    r.y0 = std::max(0, std::min(y1, y2));
    r.y1 = std::min(m_height - 1, std::max(y1, y2));
    return r;
}

// Walks column by column, top to bottom, until f returns false. This order decides which match a
// search finds first and which of several equal extremes wins.
template <typename F>
void CDS_Grid::ForRect(const Rect& rc, F f) {
    if (!m_cells) return;
    for (int32_t x = rc.x0; x <= rc.x1; ++x)
        for (int32_t y = rc.y0; y <= rc.y1; ++y)
            if (!f(x, y, Cell(x, y))) return;
}

// Visits the cells whose coordinates lie within r of the centre, rim included, in the same
// column-first order as ForRect.
template <typename F>
void CDS_Grid::ForDisk(double cx, double cy, double r, F f) {
    if (!m_cells) return;
    // The box around the disk is cut to the grid while still in doubles, so huge centres or radii
    // do not overflow the int casts below.
    const double xa = std::max(0.0, std::floor(cx - r)), xb = std::min(m_width - 1.0, std::ceil(cx + r));
    const double ya = std::max(0.0, std::floor(cy - r)), yb = std::min(m_height - 1.0, std::ceil(cy + r));
    if (!(xa <= xb) || !(ya <= yb)) return;  // also NaN
    const int32_t x0 = static_cast<int32_t>(xa), x1 = static_cast<int32_t>(xb);
    const int32_t y0 = static_cast<int32_t>(ya), y1 = static_cast<int32_t>(yb);
    const double r2 = r * r;
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y) {
            const double ddx = x - cx, ddy = y - cy;
            // The box is wider than the disk: centre 2.5 with radius 1 spans columns 1 to 4, but 1
            // and 4 are 1.5 away and drop out. A NaN centre or radius fails this test for every
            // cell.
            if (ddx * ddx + ddy * ddy <= r2)
                if (!f(x, y, Cell(x, y))) return;
        }
}

void CDS_Grid::OpCell(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue& value) {
    // A write outside the grid is reported on the console and dropped. The index serves only for
    // that message.
    if (!Inside(x, y)) {
        MainConsole()->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y, m_width,
                            m_height);
        return;
    }
    DsGrid_ApplyOp(op, Cell(x, y), value);
}

void CDS_Grid::OpRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value) {
    // The value may be a cell of the region. Without the copy, adding a cell that holds 2 would go
    // on with 4 once that cell itself had been doubled.
    const RValue v = value;
    ForRect(Clip(x1, y1, x2, y2), [&](int32_t, int32_t, RValue* c) { DsGrid_ApplyOp(op, c, v); return true; });
}

void CDS_Grid::OpDisk(int32_t op, double cx, double cy, double r, const RValue& value) {
    // Copied for the same reason as in OpRegion.
    const RValue v = value;
    ForDisk(cx, cy, r, [&](int32_t, int32_t, RValue* c) { DsGrid_ApplyOp(op, c, v); return true; });
}

// Applies op to this grid with the cells of a source rectangle, whose clipped top left corner
// lands on (dx, dy). The source may be this same grid.
void CDS_Grid::OpGridRegion(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx,
                            int32_t dy) {
    if (!source || !source->m_cells || !m_cells) return;
    const Rect s = source->Clip(x1, y1, x2, y2);
    // Widened to 64 bits so that offsets near the int32 limits do not overflow in the sums below.
    int64_t xs0 = s.x0, xs1 = s.x1, ys0 = s.y0, ys1 = s.y1, tx = dx, ty = dy;
    // A negative target skips source columns: for source columns 2..5 and dx -1, column 2 would
    // land at -1, so the copy starts with column 3 at target 0.
    if (tx < 0) { xs0 -= tx; tx = 0; }
    if (ty < 0) { ys0 -= ty; ty = 0; }
    // Cuts the far edge to what fits: with 10 columns, target 8 and source start 3, the last
    // source column is 4, landing at 9. A target beyond the grid makes the range empty.
    xs1 = std::min<int64_t>(xs1, xs0 + (m_width - 1 - tx));
    ys1 = std::min<int64_t>(ys1, ys0 + (m_height - 1 - ty));
    if (xs0 > xs1 || ys0 > ys1) return;
    // Needed when source and target are one grid. Moving columns 0..2 to 1..3 from the left would
    // overwrite column 1 before it is read, so a shift to the right or down runs backward.
    const bool xDown = xs0 < tx, yDown = ys0 < ty;
    for (int64_t i = 0; i <= xs1 - xs0; ++i) {
        const int64_t sx = xDown ? xs1 - i : xs0 + i;
        for (int64_t j = 0; j <= ys1 - ys0; ++j) {
            const int64_t sy = yDown ? ys1 - j : ys0 + j;
            const int64_t ox = tx + sx - xs0, oy = ty + sy - ys0;
            if (sx < 0 || sy < 0 || sx >= source->m_width || sy >= source->m_height) continue;
            if (ox < 0 || oy < 0 || ox >= m_width || oy >= m_height) continue;
            // Copied first, as the source cell can also be the target.
            const RValue v = *source->Cell(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
            DsGrid_ApplyOp(op, Cell(static_cast<int32_t>(ox), static_cast<int32_t>(oy)), v);
        }
    }
}

// ---- statistics ----

namespace {
// Finds the largest or smallest cell of a walk. The first cell is taken as it is, and later ones
// replace it only when strictly better, so among cells equal within the precision the earliest
// visited normally wins. best points into the grid, so the cells must not change before Finish.
struct BestPick {
    const RValue* best = nullptr;
    bool mixed = false;
    bool max;
    bool check;
    double eps;
    explicit BestPick(bool isMax) : max(isMax), check(DS_ChecksEnabled()), eps(DS_Precision()) {}
    bool operator()(int32_t, int32_t, RValue* c) {
        if (!best) {
            best = c;
            return true;
        }
        if (check && IsString(*best) != IsString(*c)) mixed = true;
        const int r = RValue_Compare(best, c, eps);
        // r compares best with c: best 3 against 7 gives -1, so a maximum moves to 7 and a minimum
        // stays. Between reals and strings the real orders first, so a maximum prefers strings and
        // a minimum reals.
        if (max ? r < 0 : r > 0) best = c;
        return true;
    }
    void Finish(RValue* out, const char* warning) const {
        // With no cell visited, out is left untouched.
        if (!best) return;
        if (mixed) MainConsole()->Output("%s", warning);
        *out = *best;
    }
};
// Also printed for the disk maximum; only the disk minimum has a text of its own.
constexpr const char* kMaxWarning = "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n";
constexpr const char* kMinWarning = "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n";
constexpr const char* kDiskMinWarning =
    "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n";

// Counts only cells of kind VALUE_REAL. Others enter neither the sum nor n, so 2, "a" and 4 give a
// mean of 3, not 2.
struct NumberMean {
    double sum = 0;
    int64_t n = 0;
    bool operator()(int32_t, int32_t, RValue* c) {
        if ((c->kind & KIND_MASK) == VALUE_REAL) {
            sum += c->val;
            ++n;
        }
        return true;
    }
};

// A cell read as a number argument is read; kinds that argument reading refuses are reported without
// ending the run and count as 0.
double SumCell(const RValue* c) {
    switch (c->kind & KIND_MASK) {
    case VALUE_REAL: case VALUE_BOOL: case VALUE_INT32: case VALUE_INT64: case VALUE_STRING: case VALUE_OBJECT:
        // Wraps the cell as a one-element argument list, so it is converted by the rules for
        // arguments.
        return BuiltinArgs{c, 1}.Real();
    default: {
        char msg[256];
        snprintf(msg, sizeof msg, "%s argument %d incorrect type (%s) expecting a Number (QDGR)",
                 Builtin_CurrentName() ? Builtin_CurrentName() : "", 1, RValue_KindName(c));
        Error_Report(msg, false);
        return 0.0;
    }
    }
}
}  // namespace

void CDS_Grid::GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    BestPick p(true);
    ForRect(Clip(x1, y1, x2, y2), [&](int32_t x, int32_t y, RValue* c) { return p(x, y, c); });
    p.Finish(out, kMaxWarning);
}

void CDS_Grid::GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    BestPick p(false);
    ForRect(Clip(x1, y1, x2, y2), [&](int32_t x, int32_t y, RValue* c) { return p(x, y, c); });
    p.Finish(out, kMinWarning);
}

void CDS_Grid::GetDiskMax(RValue* out, double cx, double cy, double r) {
    BestPick p(true);
    ForDisk(cx, cy, r, [&](int32_t x, int32_t y, RValue* c) { return p(x, y, c); });
    p.Finish(out, kMaxWarning);
}

void CDS_Grid::GetDiskMin(RValue* out, double cx, double cy, double r) {
    BestPick p(false);
    ForDisk(cx, cy, r, [&](int32_t x, int32_t y, RValue* c) { return p(x, y, c); });
    p.Finish(out, kDiskMinWarning);
}

void CDS_Grid::GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    NumberMean m;
    ForRect(Clip(x1, y1, x2, y2), [&](int32_t x, int32_t y, RValue* c) { return m(x, y, c); });
    // Without a real in the region n is 0, and the result is 0 instead of a division by zero.
    RValue_SetReal(out, m.n ? m.sum / static_cast<double>(m.n) : 0.0);
}

void CDS_Grid::GetDiskMean(RValue* out, double cx, double cy, double r) {
    NumberMean m;
    ForDisk(cx, cy, r, [&](int32_t x, int32_t y, RValue* c) { return m(x, y, c); });
    RValue_SetReal(out, m.n ? m.sum / static_cast<double>(m.n) : 0.0);
}

void CDS_Grid::GetDiskSum(RValue* out, double cx, double cy, double r) {
    NumberMean m;
    ForDisk(cx, cy, r, [&](int32_t x, int32_t y, RValue* c) { return m(x, y, c); });
    // Adds reals only, whereas GetSum below also converts bools, integers, strings and objects
    // through SumCell.
    RValue_SetReal(out, m.sum);
}

void CDS_Grid::GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    double sum = 0;
    ForRect(Clip(x1, y1, x2, y2), [&](int32_t, int32_t, RValue* c) { sum += SumCell(c); return true; });
    RValue_SetReal(out, sum);
}

// ---- searches ----

namespace {
// Stops the walk at the first cell equal to v within the precision. x stays -1 when nothing
// matches, which the callers use as the "not found" answer. v is held by reference and must
// outlive the walk.
struct FirstEqual {
    const RValue& v;
    double eps = DS_Precision();
    int32_t x = -1, y = -1;
    explicit FirstEqual(const RValue& value) : v(value) {}
    bool operator()(int32_t cx, int32_t cy, RValue* c) {
        if (RValue_Compare(c, &v, eps) != 0) return true;
        x = cx;
        y = cy;
        return false;
    }
};
}  // namespace

void CDS_Grid::ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& v) {
    FirstEqual f(v);
    ForRect(Clip(x1, y1, x2, y2), [&](int32_t x, int32_t y, RValue* c) { return f(x, y, c); });
    RValue_SetReal(out, f.x >= 0 ? 1.0 : 0.0);
}
// ValueX and ValueY repeat the same walk, so on an unchanged grid they name the same cell. With
// matches at (2,0) and (1,5), the lower column wins and the answers are 1 and 5.
void CDS_Grid::ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& v) {
    FirstEqual f(v);
    ForRect(Clip(x1, y1, x2, y2), [&](int32_t x, int32_t y, RValue* c) { return f(x, y, c); });
    RValue_SetReal(out, f.x);
}
void CDS_Grid::ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& v) {
    FirstEqual f(v);
    ForRect(Clip(x1, y1, x2, y2), [&](int32_t x, int32_t y, RValue* c) { return f(x, y, c); });
    RValue_SetReal(out, f.y);
}
void CDS_Grid::ValueDiskExists(RValue* out, double cx, double cy, double r, const RValue& v) {
    FirstEqual f(v);
    ForDisk(cx, cy, r, [&](int32_t x, int32_t y, RValue* c) { return f(x, y, c); });
    RValue_SetReal(out, f.x >= 0 ? 1.0 : 0.0);
}
void CDS_Grid::ValueDiskX(RValue* out, double cx, double cy, double r, const RValue& v) {
    FirstEqual f(v);
    ForDisk(cx, cy, r, [&](int32_t x, int32_t y, RValue* c) { return f(x, y, c); });
    RValue_SetReal(out, f.x);
}
void CDS_Grid::ValueDiskY(RValue* out, double cx, double cy, double r, const RValue& v) {
    FirstEqual f(v);
    ForDisk(cx, cy, r, [&](int32_t x, int32_t y, RValue* c) { return f(x, y, c); });
    RValue_SetReal(out, f.y);
}

// ---- reordering ----

void CDS_Grid::Shuffle() {
    if (!m_cells) return;
    // Eight random swaps per cell: a 4 by 3 grid takes 96 steps.
    const int64_t steps = 8 * static_cast<int64_t>(m_width) * m_height;
    for (int64_t s = 1; s <= steps; ++s) {
        // All four numbers are drawn before the test for equal cells, so each step uses the same
        // number of draws. Changing their order or count changes the layout a given random seed
        // produces.
        const int32_t xa = Random_Int(m_width);
        const int32_t xb = Random_Int(m_width);
        const int32_t ya = Random_Int(m_height);
        const int32_t yb = Random_Int(m_height);
        if (xa == xb && ya == yb) continue;
        ds_slots::Swap(Cell(xa, ya), Cell(xb, yb));
    }
}

namespace {
// Bottom-up merge sort: pairs first, then runs of 2, 4, ... It stays in bounds whatever the comparison
// answers (values that cannot be ordered against each other make it inconsistent).
template <typename T, typename Less>
void MergeSortRows(std::vector<T>& items, std::vector<T>& tmp, int32_t h, Less less) {
    // Swaps only when the right one is strictly less, so equal items keep their order; the merges
    // below do the same by taking the left one on a tie.
    for (int32_t i = 0; i + 1 < h; i += 2)
        if (less(items[i + 1], items[i])) std::swap(items[i], items[i + 1]);
    for (int32_t width = 2; width < h; width *= 2) {
        for (int32_t lo = 0; lo < h; lo += 2 * width) {
            // The last run may be short: with 5 items and width 2, lo 4 gives mid and hi 5, and
            // the single item is just carried over.
            const int32_t mid = std::min(lo + width, h), hi = std::min(lo + 2 * width, h);
            int32_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) tmp[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid) tmp[k++] = items[i++];
            while (j < hi) tmp[k++] = items[j++];
        }
        // Each pass leaves its result in items, which is why tmp must have the same length.
        items.swap(tmp);
    }
}
}  // namespace

// Sorts whole rows by one column. The comparison is multiplied by direction, so a positive one
// sorts upward, a negative one downward, and 0 leaves the order alone. Rows with equal keys keep
// their order in both directions.
void CDS_Grid::Sort(int32_t column, int32_t direction) {
    if (column < 0 || column >= m_width || !m_cells || m_height <= 1) return;
    const int32_t h = m_height;
    const double eps = DS_Precision();
    // Row numbers are sorted with a merge sort (MergeSortRows).
    std::vector<int32_t> rows(h);
    bool numbers = true;
    // Stops at the first cell that is neither real nor bool; one such cell sends the whole column
    // through RValue_Compare.
    for (int32_t i = 0; i < h && numbers; ++i) {
        const uint32_t k = Cell(column, i)->kind & KIND_MASK;
        numbers = k == VALUE_REAL || k == VALUE_BOOL;
    }
    if (numbers) {
        // A column of plain numbers: the same merges over (number, row) pairs, with the comparison of
        // two numbers written out, so the order is the same as the general path's, ties included.
        struct Key {
            double v;
            int32_t row;
        };
        std::vector<Key> keys(h), tmp(h);
        for (int32_t i = 0; i < h; ++i) keys[i] = {Cell(column, i)->val, i};
        auto less = [eps, direction](const Key& a, const Key& b) {
            const double d = a.v - b.v;
            const int c = std::fabs(d) <= eps ? 0 : (d < 0 ? -1 : 1);
            // For 5 against 2, c is 1; with direction -1 the product is -1, so 5 goes first.
            return c * direction < 0;
        };
        MergeSortRows(keys, tmp, h, less);
        for (int32_t i = 0; i < h; ++i) rows[i] = keys[i].row;
    } else {
        std::vector<int32_t> tmp(h);
        // Pointers into the cells are enough, since only row numbers move while sorting.
        std::vector<const RValue*> key(h);
        for (int32_t i = 0; i < h; ++i) {
            rows[i] = i;
            key[i] = Cell(column, i);
        }
        auto less = [&](int32_t a, int32_t b) { return RValue_Compare(key[a], key[b], eps) * direction < 0; };
        MergeSortRows(rows, tmp, h, less);
    }
    // Rows move whole into their new places; values move without copying.
    const int64_t n = static_cast<int64_t>(m_width) * h;
    // The rows are placed from this copy because a row's old place may be overwritten before that
    // row is needed.
    RValue* copy = static_cast<RValue*>(MemoryManager_Alloc(static_cast<size_t>(n) * sizeof(RValue), __FILE__, __LINE__, false));
    std::memcpy(static_cast<void*>(copy), m_cells, static_cast<size_t>(n) * sizeof(RValue));
    const size_t rowBytes = static_cast<size_t>(m_width) * sizeof(RValue);
    for (int32_t i = 0; i < h; ++i) {
        if (rows[i] == i) continue;
        RValue* to = m_cells + static_cast<int64_t>(i) * m_width;
        // rows[i] is the old row that belongs at place i: {2,0,1} puts old row 2 on top. Each old
        // row appears exactly once, so every value still has one owner after the raw copy.
        std::memcpy(static_cast<void*>(to), copy + static_cast<int64_t>(rows[i]) * m_width, rowBytes);
        for (int32_t x = 0; x < m_width; ++x)
            ds_slots::FixOwner(&to[x], m_cells + static_cast<int64_t>(rows[i]) * m_width + x);
    }
    // Freed without releasing its values, since the grid's cells hold them.
    MemoryManager_Free(copy);
}

// Hands each cell to fn in storage order, row by row, unlike ForRect's column-first walk.
void CDS_Grid::VisitValues(DsValueVisitor fn, void* ctx) {
    const int64_t n = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < n && m_cells; ++i) fn(&m_cells[i], ctx);
}
