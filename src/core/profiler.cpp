/*
 * Measures where frame time goes by building a call tree of markers in one global state. A push
 * finds or adds a child of the current node, and the matching pop books the elapsed time on it.
 * Profiler_BeginFrame switches marking on and clears the stack; Profiler_EndFrame closes leftover
 * markers, adds to the totals and, in record mode, appends the frame to the stream.
 * Profiler_FormatReport later merges the nodes by marker id. Profiler_Start has to come first,
 * because no frame is profiled before it.
 */
#include "core/profiler.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/code.h"
#include "core/fresh_state.h"
#include "core/function_registry.h"
#include "core/timing.h"

namespace {
// Indexed by ProfilerMarker, so the order must match that enum.
constexpr const char* kMarkerNames[PM_Count] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame"};
constexpr const char* kPlatformNames[] = {"Win32",  "MacOSX", "PSP",   "iOS",           "Android",
                                          "Symbian", "Linux", "WindowsPhone", "Tizen", "Windows8Native",
                                          "WiiU",   "3DS",    "PSVita", "BB10",         "PS4",
                                          "XboxOne", "PS3",   "Xbox360", "Windows UWP"};
constexpr int32_t kStreamStartWords = 32768;

struct StackEntry {
    int32_t kind;
    int32_t index;
    // An index rather than a pointer, because adding nodes can reallocate the vector.
    int32_t node;
    uint64_t start;  // on the overhead-free clock
};

struct Profiler {
    uint64_t overhead = 0;
    std::vector<StackEntry> stack;
    std::vector<ProfilerNode> nodes;
    bool initialised = false, enabled = false, paused = false, inFrame = false, recordMode = false,
         fileMode = false;
    std::string dumpFile;
    uint64_t lastDump = 0;
    int32_t dumpInterval = 0;
    int32_t frameCount = 0;
    uint64_t frameStart = 0, totalFrameTime = 0, totalWallTime = 0, stepStart = 0, totalStepTime = 0, stepTime = 0;
    int32_t currentNode = 0;
    std::vector<int32_t> stream;
    uint64_t previousFrameOverhead = 0;
};
Profiler g_profiler;

uint64_t Now() { return uint64_t(Timing_Time()); }
// Readings compare only within one frame: Profiler_BeginFrame sets the overhead back to 0, which
// makes this clock jump forward.
uint64_t FreeClock() { return Now() - g_profiler.overhead; }

void SetActive(bool on) { VM_SetProfilerMarkers(on); }

void NewTree() {
    Profiler& p = g_profiler;
    p.stack.clear();
    p.stack.reserve(10);
    p.nodes.clear();
    p.nodes.reserve(128);
    // Node 0 is the root. Its marker id 0 is also the id of built-in function 0, so the report has
    // to skip it by position, not by id.
    p.nodes.push_back(ProfilerNode{});
    p.currentNode = 0;
}

int32_t FindOrAddChild(uint32_t id) {
    Profiler& p = g_profiler;
    int32_t last = -1;
    for (int32_t c = p.nodes[size_t(p.currentNode)].firstChild; c >= 0; c = p.nodes[size_t(c)].nextSibling) {
        if (p.nodes[size_t(c)].markerId == id) return c;
        last = c;
    }
    const int32_t n = int32_t(p.nodes.size());
    ProfilerNode node;
    node.markerId = id;
    p.nodes.push_back(node);
    // Links are written after the push_back and by index, since growth may have moved the nodes.
    // Appending after the last sibling keeps children in first-call order.
    if (last < 0) p.nodes[size_t(p.currentNode)].firstChild = n;
    else p.nodes[size_t(last)].nextSibling = n;
    return n;
}
}  // namespace

const char* Profiler_MarkerName(int32_t index) { return index >= 0 && index < PM_Count ? kMarkerNames[index] : nullptr; }

const char* Profiler_PlatformName(int32_t osType) {
    return osType >= 0 && osType <= 18 ? kPlatformNames[osType] : "?";
}

void Profiler_Start(const char* dumpFile, int32_t intervalSeconds, bool newerVersion) {
    State_MakeFresh(&g_profiler);
    Profiler& p = g_profiler;
    p.initialised = true;
    p.fileMode = dumpFile && *dumpFile;
    // With no dump file and a newer-version game neither mode is set: the tree can still be
    // filled, but no stream is written and no timed dump falls due.
    p.recordMode = !p.fileMode && !newerVersion;
    p.dumpInterval = intervalSeconds;
    NewTree();
    SetActive(false);
    if (p.recordMode) p.stream.reserve(kStreamStartWords);
    if (p.fileMode) {
        p.enabled = true;
        p.dumpFile = dumpFile;
    }
}

bool Profiler_Initialised() { return g_profiler.initialised; }

void Profiler_BeginFrame() {
    Profiler& p = g_profiler;
    if (!p.initialised || !p.enabled || p.paused) {
        SetActive(false);
        // Zero marks a gap, so the wall time spent unprofiled is not added when profiling resumes.
        p.frameStart = 0;
        return;
    }
    SetActive(true);
    p.inFrame = true;
    p.previousFrameOverhead = p.overhead;
    p.overhead = 0;
    p.stack.clear();
    p.currentNode = 0;
    const uint64_t now = Now();
    // Wall time runs from one frame start to the next, so it includes any waiting after
    // Profiler_EndFrame, which the frame time leaves out.
    if (p.frameStart != 0) p.totalWallTime += now - p.frameStart;
    p.frameStart = now;
}

void Profiler_BeginStep() {
    Profiler& p = g_profiler;
    p.stepStart = FreeClock();
    p.stepTime = 0;
    Profiler_Push(PROFILER_ENGINE, PM_DoAStep);
}

void Profiler_EndStep() {
    Profiler& p = g_profiler;
    Profiler_Pop();
    p.stepTime = FreeClock() - p.stepStart;
    p.totalStepTime += p.stepTime;
}

void Profiler_Push(int32_t kind, int32_t index) {
    Profiler& p = g_profiler;
    if (!p.initialised) return;
    const uint64_t t0 = Now();
    // Engine marker 21 gives 6 << 28 | 21 = 0x60000015.
    const uint32_t id = uint32_t(kind) << 28 | (uint32_t(index) & 0x0FFFFFFFu);
    const int32_t node = FindOrAddChild(id);
    p.currentNode = node;
    p.stack.push_back(StackEntry{kind, index, node, 0});
    const uint64_t t1 = Now();
    p.overhead += t1 - t0;
    // Uses the overhead that already includes this push, so the push takes no time on the free
    // clock. With overhead 10, t0 = 1000 and t1 = 1003, the overhead becomes 13 and start is 990,
    // the same as 1000 - 10.
    p.stack.back().start = t1 - p.overhead;
}

void Profiler_Pop() {
    Profiler& p = g_profiler;
    if (p.stack.empty()) return;
    // The time includes nested markers. It is cut to 32 bits, so it wraps for a marker open longer
    // than about 71 minutes.
    const uint32_t elapsed = uint32_t(FreeClock() - p.stack.back().start);
    const int32_t n = p.stack.back().node;
    p.stack.pop_back();
    ProfilerNode& node = p.nodes[size_t(n)];
    node.calls += 1;
    node.totalTime += elapsed;
    node.frameTime += int32_t(elapsed);
    p.currentNode = p.stack.empty() ? 0 : p.stack.back().node;
}

int32_t Profiler_Depth() { return int32_t(g_profiler.stack.size()); }

// The test for an empty stack ends the loop when depth is negative.
void Profiler_PopTo(int32_t depth) {
    while (int32_t(g_profiler.stack.size()) > depth && !g_profiler.stack.empty()) Profiler_Pop();
}

bool Profiler_EndFrame() {
    Profiler& p = g_profiler;
    p.inFrame = false;
    // Tests the live flag, not `enabled`: a frame switched off or paused midway is not counted,
    // and its open markers stay until the next Profiler_BeginFrame clears them.
    if (!VM_ProfilerMarkers()) return false;
    // Markers an error left open close with the frame.
    Profiler_PopTo(0);
    p.frameCount += 1;
    const uint64_t now = Now();
    // Started at 5000 and ended at 21000 with 400 of overhead, a frame counts as 15600
    // microseconds.
    const uint64_t frameTime = now - p.overhead - p.frameStart;
    p.totalFrameTime += frameTime;
    if (p.recordMode) {
        const int32_t n = int32_t(p.nodes.size());
        p.stream.push_back(int32_t(uint32_t(frameTime)));
        p.stream.push_back(int32_t(uint32_t(p.stepTime)));
        p.stream.push_back(n);
        // The three header words are followed by three words per node, root included, but a lone
        // root writes none. A reader must therefore expect no node words when the count is 1.
        if (n > 1) {
            for (ProfilerNode& node : p.nodes) {
                const int32_t kind = int32_t(node.markerId >> 28), index = int32_t(node.markerId & 0x0FFFFFFFu);
                // Engine marker 21 becomes 600021.
                p.stream.push_back(index + kind * 100000);
                p.stream.push_back(node.frameTime);
                node.frameTime = 0;
                // Next sibling in the high half, first child in the low half, with -1 stored as
                // 0xFFFF: sibling 5 and no child give 0x0005FFFF.
                p.stream.push_back(int32_t(uint32_t(node.nextSibling & 0xFFFF) << 16 | uint32_t(node.firstChild & 0xFFFF)));
            }
        }
    }
    if (p.fileMode && p.dumpInterval > 0) {
        // The first profiled frame only starts the timer, so the first dump falls due after a full
        // interval.
        if (p.lastDump == 0) p.lastDump = now;
        if (now - p.lastDump > uint64_t(p.dumpInterval) * 1000000u) {
            p.lastDump = now;
            return true;
        }
    }
    return false;
}

void Profiler_Enable(bool on) {
    // Switching on takes effect at the next Profiler_BeginFrame; switching off stops the markers
    // at once.
    g_profiler.enabled = on;
    if (!on) SetActive(false);
}

void Profiler_Pause(bool on) {
    g_profiler.paused = on;
    if (on) SetActive(false);
}

void Profiler_Reset() {
    Profiler& p = g_profiler;
    p.frameCount = 0;
    p.totalFrameTime = p.totalStepTime = p.totalWallTime = 0;
    NewTree();
}

void Profiler_Free() {
    Profiler& p = g_profiler;
    if (!p.initialised) return;
    State_MakeFresh(&g_profiler);
    SetActive(false);
}

uint64_t Profiler_PreviousFrameOverhead() { return g_profiler.previousFrameOverhead; }

ProfilerView Profiler_View() {
    const Profiler& p = g_profiler;
    // The numbers and flags are a snapshot, but dumpFile points into the global state and follows
    // later changes.
    return ProfilerView{p.inFrame,    p.fileMode,       p.recordMode,     p.enabled,       p.paused,
                        p.frameCount, p.totalFrameTime, p.totalStepTime,  p.totalWallTime, &p.dumpFile,
                        p.dumpInterval};
}

const std::vector<ProfilerNode>& Profiler_Nodes() { return g_profiler.nodes; }

std::vector<int32_t> Profiler_TakeStream() {
    std::vector<int32_t> out;
    // The swap hands the buffer over without copying, so the reserved space goes with it and is
    // reserved again.
    out.swap(g_profiler.stream);
    if (g_profiler.recordMode) g_profiler.stream.reserve(kStreamStartWords);
    return out;
}

std::string Profiler_EntryName(uint32_t markerId) {
    const int32_t kind = int32_t(markerId >> 28), index = int32_t(markerId & 0x0FFFFFFFu);
    if (kind == PROFILER_ENGINE) {
        const char* n = Profiler_MarkerName(index);
        return n ? "[" + std::string(n) + "]" : "<?>";
    }
    if (kind == PROFILER_CODE) {
        for (CCode* c = Code_ListHead(); c; c = c->next)
            if (c->codeIndex == index) return c->name && *c->name ? c->name : "<?>";
        return "<?>";
    }
    // The 28-bit mask keeps the index from being negative, so the upper bound is enough.
    if (kind == PROFILER_BUILTIN && index < Function_Count()) return Function_Records()[index].name;
    return "<?>";
}

namespace {
// One line formatted into at most 1,022 characters, a line feed appended.
template <typename... A>
void PrintLine(std::string& out, const char* format, A... args) {
    char line[1023];
    std::snprintf(line, sizeof line, format, args...);
    out += line;
    out += '\n';
}
}  // namespace

std::string Profiler_FormatReport(const char* gamePath, int32_t osType) {
    const Profiler& p = g_profiler;
    struct Entry {
        uint32_t id;
        uint64_t calls = 0, time = 0;
    };
    std::vector<Entry> entries;
    std::map<uint32_t, size_t> at;
    for (size_t i = 1; i < p.nodes.size(); ++i) {
        const ProfilerNode& n = p.nodes[i];
        // Maps a marker id to its place in `entries`. Nodes A 30, B 50 and A 40 merge to A 70 and
        // B 50, so A is listed first; the stable sort keeps ties in the order they were first met.
        auto [it, added] = at.emplace(n.markerId, entries.size());
        if (added) entries.push_back(Entry{n.markerId});
        entries[it->second].calls += n.calls;
        entries[it->second].time += n.totalTime;
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time > b.time; });

    std::string out;
    // The line feed in the format and the one PrintLine adds leave a blank line under the title.
    PrintLine(out, "%s (%s)\n", gamePath ? gamePath : "", Profiler_PlatformName(osType));
    const float frameMs = float(p.totalFrameTime) / 1000.0f;
    const float frames = float(p.frameCount);
    PrintLine(out, "%-30s %d", "Frame Count:", p.frameCount);
    PrintLine(out, "%-30s %d", "Frame total ms:", int32_t(frameMs));
    PrintLine(out, "%-30s %.2f", "Average frame time(ms):", double(frameMs / frames));
    PrintLine(out, "%-30s %.2f", "Average step time(ms):", double(float(p.totalStepTime) / 1000.0f / frames));
    PrintLine(out, "%s", "");
    PrintLine(out, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Entry& e : entries) {
        const std::string name = Profiler_EntryName(e.id);
        // Microseconds to milliseconds: 45000 over 30 frames is 1500 per frame, printed as 1.500.
        const float perFrame = float(double(e.time) / double(frames) * 0.001);
        // Calls are counted at the pop, so a marker that was opened but never closed has a node
        // with 0 calls.
        const float perCall = e.calls ? float(double(e.time) / double(e.calls) * 0.001) : 0.0f;
        const float callsPerFrame = float(double(e.calls) / double(frames));
        PrintLine(out, "%-50s %-12.3f %-12.3f %.3f", name.c_str(), double(perFrame), double(perCall),
                  double(callsPerFrame));
    }
    return out;
}
