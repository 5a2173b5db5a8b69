/*
 * Lets the CSV reader build grids by index alone: the calls after Create look the index up in the
 * grid table each time, so an index without a live grid is ignored, or reported as invalid or of
 * size 0.
 */
#include "lib/ds_csv_sink.h"

#include "lib/ds_builtins.h"
#include "lib/ds_grid.h"
#include "lib/ds_tables.h"

int DsCsvGridSink::Create(int width, int height) { return DsGrid_Create(width, height); }

bool DsCsvGridSink::IsValid(int grid) { return DS_GridTable().Get(grid) != nullptr; }

void DsCsvGridSink::Destroy(int grid) {
    CDS_Grid* g = DS_GridTable().Get(grid);
    if (!g) return;
    // The pointer was fetched beforehand because the delete still needs it once the index is
    // released.
    DS_Release<CDS_Grid>(grid);
    delete g;
}

void DsCsvGridSink::SetCellString(int grid, int column, int row, const char* text) {
    CDS_Grid* g = DS_GridTable().Get(grid);
    if (!g || !g->Inside(column, row)) return;
    RValue_SetString(g->Cell(column, row), text);
}

int DsCsvGridSink::Width(int grid) {
    CDS_Grid* g = DS_GridTable().Get(grid);
    return g ? g->Width() : 0;
}

int DsCsvGridSink::Height(int grid) {
    CDS_Grid* g = DS_GridTable().Get(grid);
    return g ? g->Height() : 0;
}

int DsGrid_LoadCSV(const char* name) {
    DsCsvGridSink sink;
    return Support_LoadCSV(name, sink);
}
