// Grid built-ins (main thread only). ds_grid_get and ds_grid_set come in a checking and a direct form;
// DS_SelectGridHandlers binds the registered names to one or the other.
#include "core/console.h"
#include "lib/ds_builtins_common.h"
#include "lib/ds_grid.h"

using namespace ds_builtin;

namespace {

void OutOfBounds(const char* what, int32_t grid, int32_t x, int32_t y, const CDS_Grid* g) {
    MainConsole()->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", grid, what, x, y, g->Width(),
                        g->Height());
}

// The grid an index names, or null after the report.
CDS_Grid* GridAt(int32_t index) {
    CDS_Grid* g = DS_GridTable().Get(index);
    if (!g) Ds_ReportBadIndex();
    return g;
}

// Whether a cell lies inside the grid; false after the report ("reading" or "writing") when not.
bool CellInside(const CDS_Grid* g, int32_t index, int32_t x, int32_t y, const char* what) {
    if (g->Inside(x, y)) return true;
    OutOfBounds(what, index, x, y, g);
    return false;
}

// The cell of a checked access, named by the first three arguments.
struct CellRef {
    CDS_Grid* grid = nullptr;  // null after the report: no grid has the index (the coordinates are not read)
    int32_t x = 0, y = 0;
    bool inside = false;  // false after the report when the cell lies outside the grid
};

CellRef ArgCell(BuiltinArgs a, const char* what) {
    const int32_t index = a.At(0).Int();
    CellRef c;
    c.grid = GridAt(index);
    if (!c.grid) return c;
    c.x = a.At(1).Int();
    c.y = a.At(2).Int();
    c.inside = CellInside(c.grid, index, c.x, c.y, what);
    return c;
}

// Checking set of ds_grid_set, _pre and _post: pre 1 returns the value, pre -1 the old cell.
void CheckedSet(RValue& result, int argc, RValue* args, int mode) {
    const CellRef c = ArgCell(BuiltinArgs{args, argc}, "writing");
    if (!c.inside) return;
    const RValue& v = Arg(args, 3, argc);
    if (mode < 0) result = *c.grid->Cell(c.x, c.y);
    c.grid->SetCell(c.x, c.y, v);
    if (mode > 0) result = v;
}
}  // namespace

QD_BUILTIN(F_ds_grid_copy) { StructCopy(DS_GridTable(), args, argc); }

QD_BUILTIN(F_ds_grid_resize) {
    if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc)) g->Resize(BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int());
}

QD_BUILTIN(F_ds_grid_width) {
    RValue_SetReal(&result, 0.0);
    if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc)) RValue_SetReal(&result, g->Width());
}

QD_BUILTIN(F_ds_grid_height) {
    RValue_SetReal(&result, 0.0);
    if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc)) RValue_SetReal(&result, g->Height());
}

QD_BUILTIN(F_ds_grid_clear) {
    if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc)) g->Clear(Arg(args, 1, argc));
}

QD_BUILTIN(F_ds_grid_get) {
    const CellRef c = ArgCell(BuiltinArgs{args, argc}, "reading");
    if (c.inside) result = *c.grid->Cell(c.x, c.y);
    else if (c.grid) RValue_SetUndefined(&result);
}

QD_BUILTIN(F_ds_grid_set) { CheckedSet(result, argc, args, 0); }
QD_BUILTIN(F_ds_grid_set_pre) { CheckedSet(result, argc, args, 1); }
QD_BUILTIN(F_ds_grid_set_post) { CheckedSet(result, argc, args, -1); }

// The direct forms skip the reports; a grid or cell that does not exist takes the checking path
// rather than touching memory outside the grid.
QD_BUILTIN(F_ds_grid_get_unchecked) {
    CDS_Grid* g = DS_GridTable().Get(BuiltinArgs{args, argc}.Int());
    const int32_t x = BuiltinArgs{args, argc}.At(1).Int(), y = BuiltinArgs{args, argc}.At(2).Int();
    if (!g || !g->Inside(x, y)) {
        F_ds_grid_get(result, self, other, argc, args);
        return;
    }
    result = *g->Cell(x, y);
}

QD_BUILTIN(F_ds_grid_set_unchecked) {
    CDS_Grid* g = DS_GridTable().Get(BuiltinArgs{args, argc}.Int());
    const int32_t x = BuiltinArgs{args, argc}.At(1).Int(), y = BuiltinArgs{args, argc}.At(2).Int();
    if (!g || !g->Inside(x, y)) {
        CheckedSet(result, argc, args, 0);
        return;
    }
    g->SetCell(x, y, Arg(args, 3, argc));
}

namespace {
void CellOp(int argc, RValue* args, int32_t op) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.At(0).Int();
    CDS_Grid* g = GridAt(index);
    if (!g) return;
    const int32_t x = a.At(1).Int(), y = a.At(2).Int();
    g->OpCell(index, op, x, y, Arg(args, 3, argc));
}
}  // namespace

QD_BUILTIN(F_ds_grid_add) { CellOp(argc, args, DS_GRID_ADD); }
QD_BUILTIN(F_ds_grid_multiply) { CellOp(argc, args, DS_GRID_MULTIPLY); }

namespace {
// A rectangle of cells (x1, y1, x2, y2) or a disk (x, y, radius) from argument `first` on, read in order.
struct RectArgs {
    int32_t x1, y1, x2, y2;
};
RectArgs ArgRect(BuiltinArgs a, int first) {
    return RectArgs{a.At(first).Int(), a.At(first + 1).Int(), a.At(first + 2).Int(), a.At(first + 3).Int()};
}
struct DiskArgs {
    double x, y, r;
};
DiskArgs ArgDisk(BuiltinArgs a, int first) {
    return DiskArgs{a.At(first).Real(), a.At(first + 1).Real(), a.At(first + 2).Real()};
}

// ds_grid_{set,add,multiply}_region, _disk and _grid_region: the grid, the area, then the value or grid.
void RegionOp(int argc, RValue* args, int32_t op) {
    CDS_Grid* g = Get(DS_GridTable(), args, 0, argc);
    if (!g) return;
    const RectArgs r = ArgRect(BuiltinArgs{args, argc}, 1);
    g->OpRegion(op, r.x1, r.y1, r.x2, r.y2, Arg(args, 5, argc));
}
void DiskOp(int argc, RValue* args, int32_t op) {
    CDS_Grid* g = Get(DS_GridTable(), args, 0, argc);
    if (!g) return;
    const DiskArgs d = ArgDisk(BuiltinArgs{args, argc}, 1);
    g->OpDisk(op, d.x, d.y, d.r, Arg(args, 4, argc));
}
void GridRegionOp(int argc, RValue* args, int32_t op) {
    BuiltinArgs a{args, argc};
    CDS_Grid* g = Get(DS_GridTable(), args, 0, argc);
    if (!g) return;
    CDS_Grid* src = Get(DS_GridTable(), args, 1, argc);
    if (!src) return;
    const RectArgs r = ArgRect(a, 2);
    const int32_t dx = a.At(6).Int(), dy = a.At(7).Int();
    g->OpGridRegion(op, src, r.x1, r.y1, r.x2, r.y2, dx, dy);
}

// The queries over a rectangle or a disk: the statistics, and with a value after the area, the finds.
template <typename... Value>
void RectQuery(RValue& result, int argc, RValue* args,
               void (CDS_Grid::*query)(RValue*, int32_t, int32_t, int32_t, int32_t, Value...)) {
    CDS_Grid* g = Get(DS_GridTable(), args, 0, argc);
    if (!g) return;
    const RectArgs r = ArgRect(BuiltinArgs{args, argc}, 1);
    if constexpr (sizeof...(Value) == 0) (g->*query)(&result, r.x1, r.y1, r.x2, r.y2);
    else (g->*query)(&result, r.x1, r.y1, r.x2, r.y2, Arg(args, 5, argc));
}
template <typename... Value>
void DiskQuery(RValue& result, int argc, RValue* args, void (CDS_Grid::*query)(RValue*, double, double, double, Value...)) {
    CDS_Grid* g = Get(DS_GridTable(), args, 0, argc);
    if (!g) return;
    const DiskArgs d = ArgDisk(BuiltinArgs{args, argc}, 1);
    if constexpr (sizeof...(Value) == 0) (g->*query)(&result, d.x, d.y, d.r);
    else (g->*query)(&result, d.x, d.y, d.r, Arg(args, 4, argc));
}
}  // namespace

QD_BUILTIN(F_ds_grid_set_region) { RegionOp(argc, args, DS_GRID_SET); }
QD_BUILTIN(F_ds_grid_add_region) { RegionOp(argc, args, DS_GRID_ADD); }
QD_BUILTIN(F_ds_grid_multiply_region) { RegionOp(argc, args, DS_GRID_MULTIPLY); }
QD_BUILTIN(F_ds_grid_set_disk) { DiskOp(argc, args, DS_GRID_SET); }
QD_BUILTIN(F_ds_grid_add_disk) { DiskOp(argc, args, DS_GRID_ADD); }
QD_BUILTIN(F_ds_grid_multiply_disk) { DiskOp(argc, args, DS_GRID_MULTIPLY); }
QD_BUILTIN(F_ds_grid_set_grid_region) { GridRegionOp(argc, args, DS_GRID_SET); }
QD_BUILTIN(F_ds_grid_add_grid_region) { GridRegionOp(argc, args, DS_GRID_ADD); }
QD_BUILTIN(F_ds_grid_multiply_grid_region) { GridRegionOp(argc, args, DS_GRID_MULTIPLY); }

QD_BUILTIN(F_ds_grid_get_sum) { RectQuery(result, argc, args, &CDS_Grid::GetSum); }
QD_BUILTIN(F_ds_grid_get_max) { RectQuery(result, argc, args, &CDS_Grid::GetMax); }
QD_BUILTIN(F_ds_grid_get_min) { RectQuery(result, argc, args, &CDS_Grid::GetMin); }
QD_BUILTIN(F_ds_grid_get_mean) { RectQuery(result, argc, args, &CDS_Grid::GetMean); }
QD_BUILTIN(F_ds_grid_get_disk_sum) { DiskQuery(result, argc, args, &CDS_Grid::GetDiskSum); }
QD_BUILTIN(F_ds_grid_get_disk_max) { DiskQuery(result, argc, args, &CDS_Grid::GetDiskMax); }
QD_BUILTIN(F_ds_grid_get_disk_min) { DiskQuery(result, argc, args, &CDS_Grid::GetDiskMin); }
QD_BUILTIN(F_ds_grid_get_disk_mean) { DiskQuery(result, argc, args, &CDS_Grid::GetDiskMean); }
QD_BUILTIN(F_ds_grid_value_exists) { RectQuery(result, argc, args, &CDS_Grid::ValueExists); }
QD_BUILTIN(F_ds_grid_value_x) { RectQuery(result, argc, args, &CDS_Grid::ValueX); }
QD_BUILTIN(F_ds_grid_value_y) { RectQuery(result, argc, args, &CDS_Grid::ValueY); }
QD_BUILTIN(F_ds_grid_value_disk_exists) { DiskQuery(result, argc, args, &CDS_Grid::ValueDiskExists); }
QD_BUILTIN(F_ds_grid_value_disk_x) { DiskQuery(result, argc, args, &CDS_Grid::ValueDiskX); }
QD_BUILTIN(F_ds_grid_value_disk_y) { DiskQuery(result, argc, args, &CDS_Grid::ValueDiskY); }

QD_BUILTIN(F_ds_grid_shuffle) {
    if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc)) g->Shuffle();
}

QD_BUILTIN(F_ds_grid_sort) {
    if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc)) g->Sort(BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Bool() ? 1 : -1);
}

QD_BUILTIN(F_ds_grid_write) { StructWrite(result, DS_GridTable(), args, argc); }

QD_BUILTIN(F_ds_grid_read) { StructRead(DS_GridTable(), args, argc); }

// ---------------------------------------------------------------------------------------------
// Direct cell access of compiled code

namespace {
// Handed out when there is no cell to give; made undefined again each time.
RValue* NoCell() {
    static RValue cell = RValue::Undefined();
    RValue_ReleaseToUndefined(&cell);
    return &cell;
}
}  // namespace

RValue* DsGrid_GetDirect(int32_t gridIndex, int32_t x, int32_t y) {
    CDS_Grid* g = DS_GridTable().Get(gridIndex);
    if (!DS_ChecksEnabled() && g && g->Inside(x, y)) return g->Cell(x, y);
    g = GridAt(gridIndex);
    if (!g) return NoCell();
    if (CellInside(g, gridIndex, x, y, "reading")) return g->Cell(x, y);
    // Outside the grid, its first cell stands in (when it has one).
    return g->Width() > 0 && g->Height() > 0 ? g->Cell(0, 0) : NoCell();
}

void DsGrid_SetDirect(int32_t gridIndex, int32_t x, int32_t y, const RValue* value) {
    if (!value) return;
    CDS_Grid* g = GridAt(gridIndex);
    if (g && CellInside(g, gridIndex, x, y, "writing")) g->SetCell(x, y, *value);
}
