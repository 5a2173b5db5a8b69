/*
 * Keeps a table of ten scores with names and moves it between memory and hiscore.dat. Adding an
 * entry shifts the lower ones down and sets a changed flag, which loading and saving clear and
 * HighScore_SaveIfChanged tests before it writes. The serialiser and the loader share one byte
 * layout, so a change to either needs the same change in the other.
 */
#include "families/highscore.h"
#include "core/fresh_state.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "core/memory_manager.h"
#include "families/interaction.h"
#include "runner/save_area.h"

namespace {
struct Entry {
    std::optional<std::string> name;
    int32_t score = 0;
};
// The table of places and whether it changed since it was read or written.
struct HighScoreTable {
    Entry places[kHighScorePlaces];
    bool changed = false;
} g_HighScores;
constexpr char kFileName[] = "hiscore.dat";
constexpr uint32_t kLongestName = 256;

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}  // namespace

void HighScore_Clear() {
    const std::string& nobody = Interaction_HighScore().nobody;
    for (Entry& e : g_HighScores.places) e = Entry{nobody, 0};
}

void HighScore_ResetState() { State_MakeFresh(&g_HighScores); }

// Equal scores keep their order: a new 30 in 50, 30, 10 passes the old 30 and takes place 3.
void HighScore_Add(const char* name, int32_t score) {
    int place = 0;
    while (place < kHighScorePlaces && g_HighScores.places[place].score >= score) ++place;
    if (place == kHighScorePlaces) return;
    // Runs from the bottom up so that no entry is overwritten before it has moved; the last one
    // drops out.
    for (int i = kHighScorePlaces - 1; i > place; --i) g_HighScores.places[i] = g_HighScores.places[i - 1];
    g_HighScores.places[place] = Entry{std::string(name ? name : ""), score};
    g_HighScores.changed = true;
}

const char* HighScore_GetName(int place) {
    if (place < 1 || place > kHighScorePlaces || !g_HighScores.places[place - 1].name) return nullptr;
    return g_HighScores.places[place - 1].name->c_str();
}

int32_t HighScore_GetScore(int place) { return place < 1 || place > kHighScorePlaces ? 0 : g_HighScores.places[place - 1].score; }

bool HighScore_Changed() { return g_HighScores.changed; }

std::string HighScore_Serialise() {
    std::string out = "HISC";
    // Holds the room for the total size, which is filled in below once the length is known.
    PutU32(out, 0);
    for (const Entry& e : g_HighScores.places) {
        const std::string name = e.name.value_or("");
        PutU32(out, uint32_t(name.size()));
        out += name;
        // A 5-byte name gets 3 filler bytes and an 8-byte name none, thanks to the outer
        // remainder.
        out.append((4 - name.size() % 4) % 4, char(0xF0));
        PutU32(out, uint32_t(e.score));
    }
    const uint32_t size = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = char((size >> (8 * i)) & 0xFF);
    return out;
}

void HighScore_Load(const char* path) {
    g_HighScores.changed = false;
    uint32_t size = 0;
    uint8_t* data = path ? LoadSave_ReadFile(path, &size) : nullptr;
    if (!data) return;
    if (size >= 8 && std::memcmp(data, "HISC", 4) == 0 && GetU32(data + 4) <= size) {
        // Entries are read while they fit in the data; one that runs past its end ends the reading.
        uint32_t at = 8;
        for (Entry& e : g_HighScores.places) {
            if (at + 4 > size) break;
            const uint32_t n = GetU32(data + at);
            const uint32_t padded = (n + 3) / 4 * 4;
            // Testing the length first also discards a `padded` that wrapped round for a huge n.
            if (n > kLongestName || at + 4 + padded + 4 > size) break;
            at += 4;
            // Serialising writes a missing name as length 0, so an empty one also comes back as
            // missing.
            if (n == 0) e.name.reset();
            else e.name = std::string(reinterpret_cast<const char*>(data + at), n);
            at += padded;
            e.score = int32_t(GetU32(data + at));
            at += 4;
        }
    }
    QD_FREE(data);
}

void HighScore_Save(const char* path) {
    g_HighScores.changed = false;
    if (!path) return;
    const std::string bytes = HighScore_Serialise();
    LoadSave_ReplaceFile(path, bytes.data(), bytes.size());
}

void HighScore_LoadDefault() {
    std::string path;
    if (LoadSave_ResolveSavePath(kFileName, &path)) HighScore_Load(path.c_str());
    else g_HighScores.changed = false;
}

void HighScore_SaveIfChanged() {
    if (!g_HighScores.changed) return;
    std::string path;
    if (LoadSave_PrepareSavePath(kFileName, &path)) HighScore_Save(path.c_str());
    // Clears the flag even when no path could be prepared, so the write is not retried until
    // another score is added.
    g_HighScores.changed = false;
}
