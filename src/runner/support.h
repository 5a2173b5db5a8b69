// Runner-wide support: environment variables, byte order, the older '#' line-break convention,
// the CSV reader behind load_csv, and where the runner's readers find the game's files.
#pragma once
#include <cstdint>

// File access: the save area first, then the game's own files. The file layer installs its
// entry points; until it does, names are plain paths relative to the working folder.
struct SupportFileAccess {
    bool (*saveFileExists)(const char* name);
    bool (*bundleFileExists)(const char* name);
    // New memory-manager block with the whole file (caller frees), or null.
    void* (*readSaveFile)(const char* name, int64_t* length);
    void* (*readBundleFile)(const char* name, int64_t* length);
    // Creates missing folders and writes the whole block into the save area.
    bool (*writeSaveFile)(const char* name, const void* data, int64_t length);
};
void Support_SetFileAccess(const SupportFileAccess& access);
const SupportFileAccess& Support_FileAccess();
// Whole file from the save area when it exists there, else from the bundle; null when neither.
void* Support_ReadGameFile(const char* name, int64_t* length);

// New block with the variable's value (caller frees), or null when it is not set.
char* Support_GetEnvironmentVariable(const char* name);
bool Platform_IsBigEndian();
// '#' becomes a line feed and "\#" a '#' unless newerMode; returns the code points written.
int Support_ConvertHashToNewline(char* text, bool newerMode);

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
