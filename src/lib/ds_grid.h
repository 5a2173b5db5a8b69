// Two-dimensional tables of values: cell (x, y) is cells[x + y * width]. Area operations visit x in the
// outer loop and y in the inner one (column by column); rectangles are clipped to the grid.
#pragma once
#include <cstdint>
#include "lib/ds_slots.h"

// Declares a grid that keeps its values in one contiguous block, with edits and queries on single
// cells, rectangles and disks. Cell turns coordinates into a pointer into that block using the
// current width, so the pointer's meaning depends on the dimensions at the time of the call.
// Inside is the separate bounds test, and neither Cell nor SetCell calls it. Operation codes
// travel as plain int32_t, so the type system does not limit them to the three enumerators.
enum DsGridOp : int32_t { DS_GRID_SET = 1, DS_GRID_ADD = 2, DS_GRID_MULTIPLY = 3 };

void DsGrid_ApplyOp(int32_t op, RValue* cell, const RValue& value);

class CDS_Grid : public DsAlloc {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    // The grid holds its block through a raw pointer; a memberwise copy would leave two grids
    // pointing at the same cells.
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // The caller must keep x and y in range: with width 10, (2, 3) gives index 32, but (10, 0)
    // gives index 10, which is really cell (0, 1). Widening y before the multiplication keeps
    // large grids from overflowing 32 bits, as 50000 * 50000 would.
    RValue* Cell(int32_t x, int32_t y) { return &m_cells[x + static_cast<int64_t>(y) * m_width]; }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    void SetSize(int32_t width, int32_t height);
    void Resize(int32_t width, int32_t height);
    void Clear(const RValue& value);
    void Copy(const CDS_Grid* source);
    void SetCell(int32_t x, int32_t y, const RValue& value) { *Cell(x, y) = value; }

    void OpCell(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue& value);
    void OpRegion(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& value);
    void OpDisk(int32_t op, double cx, double cy, double r, const RValue& value);
    void OpGridRegion(int32_t op, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx,
                      int32_t dy);

    void GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskMax(RValue* out, double cx, double cy, double r);
    void GetDiskMin(RValue* out, double cx, double cy, double r);
    void GetDiskMean(RValue* out, double cx, double cy, double r);
    void GetDiskSum(RValue* out, double cx, double cy, double r);

    void ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& v);
    void ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& v);
    void ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue& v);
    void ValueDiskExists(RValue* out, double cx, double cy, double r, const RValue& v);
    void ValueDiskX(RValue* out, double cx, double cy, double r, const RValue& v);
    void ValueDiskY(RValue* out, double cx, double cy, double r, const RValue& v);

    void Shuffle();
    void Sort(int32_t column, int32_t direction);
    void VisitValues(DsValueVisitor fn, void* ctx);

    char* Write() const;
    bool Read(const char* text, bool legacy);

private:
    struct Rect {
        // Both x bounds come first, unlike the x1, y1, x2, y2 order of Clip's parameters, which
        // matters for brace initialisation. A single cell has x0 == x1 and y0 == y1.
        int32_t x0, x1, y0, y1;  // inclusive; empty when x0 > x1 or y0 > y1
    };
    Rect Clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    template <typename F>
    void ForDisk(double cx, double cy, double r, F f);
    template <typename F>
    void ForRect(const Rect& rc, F f);
    void PickBest(RValue* out, bool max, const char* warning, const RValue* const* cells, int64_t n);

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int64_t m_capacityCells = 0;
};
