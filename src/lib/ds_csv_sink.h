// load_csv fills real grids through this sink (the reader lives with the runner's support code).
#pragma once
#include "runner/csv_reader.h"

class DsCsvGridSink final : public CsvGridSink {
public:
    int Create(int width, int height) override;
    bool IsValid(int grid) override;
    void Destroy(int grid) override;
    void SetCellString(int grid, int column, int row, const char* text) override;
    int Width(int grid) override;
    int Height(int grid) override;
};

// Reads a CSV file of the game into a new grid; its index, or -1.
int DsGrid_LoadCSV(const char* name);
