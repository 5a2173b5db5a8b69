// A clean world for each test: object types made in memory, events whose code logs what ran (through
// the real event path: ObjectLists, Event_Perform, PerformEvent, CEvent::Execute, Code_Execute with a
// compiled body), a running room and the neighbour hooks back to their defaults.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/console.h"

class CInstance;
class CEvent;
struct ChunkContext;

// A console that keeps every line it is given.
struct TapConsole : tagIConsole {
    std::string text;
    void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
};

// A sprite of the sprite table as the world's geometry reads it: its collision box (inclusive frame
// pixels), origin, frames and collision kind; a precise sprite may carry one mask of width x height
// cells (row by row, nonzero set) shared by its frames.
struct TestSprite {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t frames = 1;
    bool precise = false;
    bool rotatedRect = false;
    int32_t width = 0, height = 0;  // 0: one past the box's far edges
    std::vector<uint8_t> mask;
};

class WorldFixture : public ::testing::Test {
public:
    // Hands the chunk with that tag of a writer-made file to a chunk reader.
    static bool ReadChunk(std::vector<uint8_t>& file, const char* tag, bool (*reader)(const ChunkContext&));
    // The next sprite of the sprite table (emptied at each test's start and end), made as `sprite` says.
    static int32_t AddSprite(const TestSprite& sprite);
    // Gives the sprite at `index` the box, origin, frames, kind and mask `sprite` says.
    static void ShapeSprite(int32_t index, const TestSprite& sprite);

protected:
    void SetUp() override;
    void TearDown() override;

    // A new object type named `name` with an optional parent; events are added with On.
    int32_t AddObject(const char* name, int32_t parent = -1);
    // An event of the object whose code logs "<object of self> <event>" and then runs the action.
    CEvent* On(int32_t object, int32_t type, int32_t subtype, std::function<void(CInstance*)> action = {});
    // A room in the order and the game started in it (object lists rebuilt).
    void StartGame(int rooms = 1);
    CInstance* Create(int32_t object, float x = 0, float y = 0);

    // The log: "A Create", "B Alarm1", "A Step", "A BeginStep", "A Other4" ...
    std::vector<std::string> log;
    std::string Joined() const;
    TapConsole mainTap, debugTap;

    static std::string EventName(int32_t type, int32_t subtype);

private:
    tagIConsole* savedMain_ = nullptr;
    tagIConsole* savedDebug_ = nullptr;
    std::map<std::tuple<int32_t, int32_t, int32_t>, std::function<void(CInstance*)>> actions_;
    static void Body(CInstance* self, CInstance* other);
    static WorldFixture* current_;
    void Reset();
};
