/*
 * Reads a comma-separated game file into a grid of strings. Support_LoadCSV copies the bytes into
 * a zero-terminated block, counts its lines, cuts them apart in place, sizes the grid from the
 * line count and the first line's columns, then fills it row by row. Line ends are cut before
 * quotes are looked at, so a row is one physical line. Counting and filling follow the same quote
 * rules, which must change together.
 */
#include "runner/csv_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/game_files.h"
#include "core/memory_manager.h"

// Counts a last line that has no line end, but no extra row after a closing one: "a\nb" and
// "a\nb\n" both give 2, and a CR LF pair counts once.
int Support_CountLines(const char* text, int64_t length) {
    if (!text || length <= 0) return 0;
    int count = 0;
    int64_t i = 0;
    bool open = false;  // characters seen since the last line end
    while (i < length) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            ++count;
            open = false;
            i += (c == '\r' && i + 1 < length && text[i + 1] == '\n') ? 2 : 1;
        } else {
            open = true;
            ++i;
        }
    }
    return open ? count + 1 : count;
}

// A count below that of Support_CountLines drops the lines beyond it. The entries point into text,
// so text must outlive the array.
char** Support_SplitLines(char* text, int64_t length, int count) {
    if (!text || count <= 0) return nullptr;
    auto** lines = static_cast<char**>(
        MemoryManager_Alloc(sizeof(char*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    int n = 0;
    int64_t start = 0, i = 0;
    while (i < length && n < count) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // An empty line gets a start too: it reads as a row with one empty field.
            lines[n++] = text + start;
            text[i] = 0;
            i += (c == '\r' && i + 1 < length && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (n < count) lines[n++] = text + start;  // last line without a line end; text[length] is 0
    return lines;
}

int Support_CountCSVColumns(const char* line) {
    if (!line) return 1;
    int columns = 1;
    bool quoted = false, afterSep = false;
    for (size_t i = 0; line[i]; ++i) {
        char c = line[i];
        if (c == ',' && !quoted) {
            ++columns;
            afterSep = true;
            continue;
        }
        // A quote opens a quoted field only as its first character and closes it only before a
        // comma or the line's end, so a,"b,c",d has 3 columns.
        if (c == '"') {
            if (quoted) {
                if (line[i + 1] == ',' || line[i + 1] == 0) quoted = false;
            } else if (i == 0 || afterSep) {
                quoted = true;
            }
        }
        afterSep = false;
    }
    return columns;
}

void Support_SetGridCellString(CsvGridSink& grids, int grid, int column, int row, const char* text) {
    // The width comes from the first line, so the surplus cells of a longer row are dropped here;
    // a shorter row leaves its remaining cells as Create made them.
    if (column < 0 || row < 0 || column >= grids.Width(grid) || row >= grids.Height(grid)) return;
    grids.SetCellString(grid, column, row, text);
}

bool Support_FillGridFromCSV(char** lines, int count, int grid, CsvGridSink& grids) {
    if (!grids.IsValid(grid)) return false;
    std::string cell;
    for (int r = 0; r < count; ++r) {
        const char* line = lines[r];
        int c = 0;
        bool quoted = false, pending = false, afterSep = false;
        cell.clear();
        for (size_t i = 0; line && line[i]; ++i) {
            char ch = line[i];
            bool sep = false;
            if (ch == ',' && !quoted) {
                Support_SetGridCellString(grids, grid, c, r, cell.c_str());
                ++c;
                cell.clear();
                sep = true;
            } else if (ch == '"' && !quoted && (i == 0 || afterSep)) {
                quoted = true;
            } else if (ch == '"' && quoted && (line[i + 1] == ',' || line[i + 1] == 0)) {
                quoted = false;
            } else if (ch == '"') {
                // Other quotes count in pairs: the first is held back and the second writes one,
                // so "a""b" becomes a"b.
                if (pending) {
                    cell.push_back('"');
                    pending = false;
                } else {
                    pending = true;
                }
            } else {
                cell.push_back(ch);
            }
            afterSep = sep;
        }
        Support_SetGridCellString(grids, grid, c, r, cell.c_str());
    }
    return true;
}

int Support_LoadCSV(const char* name, CsvGridSink& grids) {
    int64_t length = 0;
    void* file = Support_ReadGameFile(name, &length);
    if (!file) return -1;
    if (length <= 0) {
        MemoryManager_Free(file);
        return -1;
    }
    // The file's bytes are not terminated: the line cutter needs a zero after the last line.
    char* text = static_cast<char*>(MemoryManager_Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, true));
    std::memcpy(text, file, static_cast<size_t>(length));
    MemoryManager_Free(file);
    int count = Support_CountLines(text, length);
    char** lines = Support_SplitLines(text, length, count);
    // The length is above 0 here, so there is at least one line and lines[0] exists.
    int columns = Support_CountCSVColumns(lines[0]);
    int grid = grids.Create(columns, count);
    if (grid < 0 || !Support_FillGridFromCSV(lines, count, grid, grids)) {
        if (grid >= 0) grids.Destroy(grid);
        grid = -1;
    }
    MemoryManager_Free(lines);
    MemoryManager_Free(text);
    return grid;
}
