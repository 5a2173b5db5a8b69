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

// Checking set of ds_grid_set, _pre and _post: pre 1 returns the value, pre -1 the old cell.
void CheckedSet(RValue& result, int argc, RValue* args, int mode) {
    const int32_t index = BuiltinArgs{args, argc}.Int();
    CDS_Grid* g = DS_GridTable().Get(index);
    if (!g) {
        Ds_ReportBadIndex();
        return;
    }
    const int32_t x = BuiltinArgs{args, argc}.At(1).Int(), y = BuiltinArgs{args, argc}.At(2).Int();
    if (!g->Inside(x, y)) {
        OutOfBounds("writing", index, x, y, g);
        return;
    }
    const RValue& v = Arg(args, 3, argc);
    if (mode < 0) result = *g->Cell(x, y);
    g->SetCell(x, y, v);
    if (mode > 0) result = v;
}
}  // namespace

QD_BUILTIN(F_ds_grid_copy) {
    CDS_Grid* dst = Get(DS_GridTable(), args, 0, argc);
    if (!dst) return;
    CDS_Grid* src = Get(DS_GridTable(), args, 1, argc);
    if (!src) return;
    dst->Copy(src);
}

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
    const int32_t index = BuiltinArgs{args, argc}.Int();
    CDS_Grid* g = DS_GridTable().Get(index);
    if (!g) {
        Ds_ReportBadIndex();
        return;
    }
    const int32_t x = BuiltinArgs{args, argc}.At(1).Int(), y = BuiltinArgs{args, argc}.At(2).Int();
    if (!g->Inside(x, y)) {
        OutOfBounds("reading", index, x, y, g);
        RValue_SetUndefined(&result);
        return;
    }
    result = *g->Cell(x, y);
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

QD_BUILTIN(F_ds_grid_add) {
    const int32_t index = BuiltinArgs{args, argc}.Int();
    CDS_Grid* g = DS_GridTable().Get(index);
    if (!g) {
        Ds_ReportBadIndex();
        return;
    }
    g->OpCell(index, DS_GRID_ADD, BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int(), Arg(args, 3, argc));
}

QD_BUILTIN(F_ds_grid_multiply) {
    const int32_t index = BuiltinArgs{args, argc}.Int();
    CDS_Grid* g = DS_GridTable().Get(index);
    if (!g) {
        Ds_ReportBadIndex();
        return;
    }
    g->OpCell(index, DS_GRID_MULTIPLY, BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int(), Arg(args, 3, argc));
}

#define DS_GRID_REGION(name, op)                                                                                \
    QD_BUILTIN(F_##name) {                                                                                      \
        if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc))                                                    \
            g->OpRegion(op, BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Int(), BuiltinArgs{args, argc}.At(4).Int(),             \
                        Arg(args, 5, argc));                                                                    \
    }
DS_GRID_REGION(ds_grid_set_region, DS_GRID_SET)
DS_GRID_REGION(ds_grid_add_region, DS_GRID_ADD)
DS_GRID_REGION(ds_grid_multiply_region, DS_GRID_MULTIPLY)

#define DS_GRID_DISK(name, op)                                                                                  \
    QD_BUILTIN(F_##name) {                                                                                      \
        if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc))                                                    \
            g->OpDisk(op, BuiltinArgs{args, argc}.At(1).Real(), BuiltinArgs{args, argc}.At(2).Real(), BuiltinArgs{args, argc}.At(3).Real(), Arg(args, 4, argc));          \
    }
DS_GRID_DISK(ds_grid_set_disk, DS_GRID_SET)
DS_GRID_DISK(ds_grid_add_disk, DS_GRID_ADD)
DS_GRID_DISK(ds_grid_multiply_disk, DS_GRID_MULTIPLY)

#define DS_GRID_GRID_REGION(name, op)                                                                           \
    QD_BUILTIN(F_##name) {                                                                                      \
        CDS_Grid* g = Get(DS_GridTable(), args, 0, argc);                                                        \
        if (!g) return;                                                                                         \
        CDS_Grid* src = Get(DS_GridTable(), args, 1, argc);                                                      \
        if (!src) return;                                                                                       \
        g->OpGridRegion(op, src, BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Int(), BuiltinArgs{args, argc}.At(4).Int(), BuiltinArgs{args, argc}.At(5).Int(),        \
                        BuiltinArgs{args, argc}.At(6).Int(), BuiltinArgs{args, argc}.At(7).Int());                                                    \
    }
DS_GRID_GRID_REGION(ds_grid_set_grid_region, DS_GRID_SET)
DS_GRID_GRID_REGION(ds_grid_add_grid_region, DS_GRID_ADD)
DS_GRID_GRID_REGION(ds_grid_multiply_grid_region, DS_GRID_MULTIPLY)

#define DS_GRID_RECT_STAT(name, method)                                                                         \
    QD_BUILTIN(F_##name) {                                                                                      \
        if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc))                                                    \
            g->method(&result, BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Int(), BuiltinArgs{args, argc}.At(4).Int());         \
    }
DS_GRID_RECT_STAT(ds_grid_get_sum, GetSum)
DS_GRID_RECT_STAT(ds_grid_get_max, GetMax)
DS_GRID_RECT_STAT(ds_grid_get_min, GetMin)
DS_GRID_RECT_STAT(ds_grid_get_mean, GetMean)

#define DS_GRID_DISK_STAT(name, method)                                                                         \
    QD_BUILTIN(F_##name) {                                                                                      \
        if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc))                                                    \
            g->method(&result, BuiltinArgs{args, argc}.At(1).Real(), BuiltinArgs{args, argc}.At(2).Real(), BuiltinArgs{args, argc}.At(3).Real());                           \
    }
DS_GRID_DISK_STAT(ds_grid_get_disk_sum, GetDiskSum)
DS_GRID_DISK_STAT(ds_grid_get_disk_max, GetDiskMax)
DS_GRID_DISK_STAT(ds_grid_get_disk_min, GetDiskMin)
DS_GRID_DISK_STAT(ds_grid_get_disk_mean, GetDiskMean)

#define DS_GRID_RECT_FIND(name, method)                                                                         \
    QD_BUILTIN(F_##name) {                                                                                      \
        if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc))                                                    \
            g->method(&result, BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Int(), BuiltinArgs{args, argc}.At(3).Int(), BuiltinArgs{args, argc}.At(4).Int(),         \
                      Arg(args, 5, argc));                                                                      \
    }
DS_GRID_RECT_FIND(ds_grid_value_exists, ValueExists)
DS_GRID_RECT_FIND(ds_grid_value_x, ValueX)
DS_GRID_RECT_FIND(ds_grid_value_y, ValueY)

#define DS_GRID_DISK_FIND(name, method)                                                                         \
    QD_BUILTIN(F_##name) {                                                                                      \
        if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc))                                                    \
            g->method(&result, BuiltinArgs{args, argc}.At(1).Real(), BuiltinArgs{args, argc}.At(2).Real(), BuiltinArgs{args, argc}.At(3).Real(), Arg(args, 4, argc));      \
    }
DS_GRID_DISK_FIND(ds_grid_value_disk_exists, ValueDiskExists)
DS_GRID_DISK_FIND(ds_grid_value_disk_x, ValueDiskX)
DS_GRID_DISK_FIND(ds_grid_value_disk_y, ValueDiskY)

QD_BUILTIN(F_ds_grid_shuffle) {
    if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc)) g->Shuffle();
}

QD_BUILTIN(F_ds_grid_sort) {
    if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc)) g->Sort(BuiltinArgs{args, argc}.At(1).Int(), BuiltinArgs{args, argc}.At(2).Bool() ? 1 : -1);
}

QD_BUILTIN(F_ds_grid_write) {
    if (CDS_Grid* g = Get(DS_GridTable(), args, 0, argc)) ResultText(result, g->Write());
}

QD_BUILTIN(F_ds_grid_read) {
    CDS_Grid* g = Get(DS_GridTable(), args, 0, argc);
    if (!g) return;
    const char* text = BuiltinArgs{args, argc}.At(1).Text();
    if (!text) return;
    g->Read(text, LegacyFlag(args, argc));
}

// ---------------------------------------------------------------------------------------------
// Direct cell access of compiled code

namespace {
// Handed out when there is no cell to give; made undefined again each time.
RValue* NoCell() {
    static RValue cell = [] { RValue v; v.kind = VALUE_UNDEFINED; return v; }();
    RValue_ReleaseToUndefined(&cell);
    return &cell;
}
}  // namespace

RValue* DsGrid_GetDirect(int32_t gridIndex, int32_t x, int32_t y) {
    CDS_Grid* g = DS_GridTable().Get(gridIndex);
    if (!DS_ChecksEnabled() && g && g->Inside(x, y)) return g->Cell(x, y);
    if (!g) {
        Ds_ReportBadIndex();
        return NoCell();
    }
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(g->Width()) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(g->Height())) {
        OutOfBounds("reading", gridIndex, x, y, g);
        return g->Width() > 0 && g->Height() > 0 ? g->Cell(0, 0) : NoCell();
    }
    return g->Cell(x, y);
}

void DsGrid_SetDirect(int32_t gridIndex, int32_t x, int32_t y, const RValue* value) {
    CDS_Grid* g = DS_GridTable().Get(gridIndex);
    if (!value) return;
    if (!g) {
        Ds_ReportBadIndex();
        return;
    }
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(g->Width()) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(g->Height())) {
        OutOfBounds("writing", gridIndex, x, y, g);
        return;
    }
    g->SetCell(x, y, *value);
}
