// The CSV reader behind load_csv: the file's lines cut apart and their cells put into a grid. Where the
// reader finds the game's files is core/game_files.h.
#pragma once
#include <cstdint>

// The grid that load_csv fills; cells hold strings.
class CsvGridSink {
public:
    virtual ~CsvGridSink() = default;
    virtual int Create(int width, int height) = 0;  // grid index, or -1
    virtual bool IsValid(int grid) = 0;
    virtual void Destroy(int grid) = 0;
    // Column or row outside the grid is ignored by the caller; the grid copies the text.
    virtual void SetCellString(int grid, int column, int row, const char* text) = 0;
    virtual int Width(int grid) = 0;
    virtual int Height(int grid) = 0;
};

int Support_LoadCSV(const char* name, CsvGridSink& grids);
int Support_CountLines(const char* text, int64_t length);
// Cuts the text at its line ends (each becomes NUL) and returns a new block of `count` line
// starts (caller frees).
char** Support_SplitLines(char* text, int64_t length, int count);
int Support_CountCSVColumns(const char* line);
bool Support_FillGridFromCSV(char** lines, int count, int grid, CsvGridSink& grids);
void Support_SetGridCellString(CsvGridSink& grids, int grid, int column, int row, const char* text);
