// The profiler: a call tree of markers with call counts and times in microseconds, per-frame totals of
// the frame and of the game step, and (for the debugger link) a per-frame stream of the tree's times.
//
// Marker ids are kind << 28 | (index & 0x0FFFFFFF). Kinds: 0 a built-in function (its registry index),
// 1 a code entry (its code index), 6 an engine marker (ProfilerMarker). The time the profiler spends in
// its own pushes is measured and left out of every time it reports. Main thread only.
//
// The report text and the buffer reply are written by io (profiler_dump.h), which reads the tree through
// the accessors below; the file dump is due when Profiler_EndFrame says so, and its caller writes it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/vm_exec.h"

enum ProfilerKind : int32_t { PROFILER_BUILTIN = 0, PROFILER_CODE = 1, PROFILER_ENGINE = 6 };

enum ProfilerMarker : int32_t {
    PM_HandleCollision = 0, PM_Collision_Instance, PM_Compute_BoundingBox, PM_PreciseCollision, PM_HandleStep,
    PM_HandleInstanceMovement, PM_PhysicsWorldUpdate, PM_UpdateActiveLists, PM_HandleAlarm, PM_HandleMouse,
    PM_HandleOther, PM_ParticleSystem_UpdateAll, PM_DrawRoom, PM_DrawTheRoom, PM_GraphicsFlush, PM_SpriteDraw,
    PM_SpriteDrawSimple, PM_SoundTick, PM_ProcessMessages, PM_Mainloop_Process, PM_RoomSpeedSync, PM_DoAStep,
    PM_RoundTrip, PM_ProfileCode, PM_TickDebugger, PM_Start_Frame, PM_End_Frame, PM_Count
};
// The engine marker's name, or null outside the table.
const char* Profiler_MarkerName(int32_t index);
// The OS type's name ("?" above 18).
const char* Profiler_PlatformName(int32_t osType);

struct ProfilerNode {
    uint32_t markerId = 0;
    uint64_t calls = 0;
    uint64_t totalTime = 0;
    int32_t firstChild = -1;
    int32_t nextSibling = -1;
    int32_t frameTime = 0;
};

// Set-up: file mode when a dump file is given (already resolved; enabled at once), record mode otherwise
// unless the game is of the newer version. Interval in seconds (0: a dump only at the end).
void Profiler_Start(const char* dumpFile, int32_t intervalSeconds, bool newerVersion);
bool Profiler_Initialised();
void Profiler_BeginFrame();
// Around the game step: marker 21 and the step's time.
void Profiler_BeginStep();
void Profiler_EndStep();
// A marker: opens a child of the current node. Only while profiling is active (callers test it).
void Profiler_Push(int32_t kind, int32_t index);
// Closes the innermost marker; nothing when none is open.
void Profiler_Pop();
// The number of markers open now, and closing down to a number (an execution that an error ended).
int32_t Profiler_Depth();
void Profiler_PopTo(int32_t depth);
// The frame's end: totals, stream. True when a timed dump is due now (the caller writes it).
bool Profiler_EndFrame();
void Profiler_Enable(bool on);
void Profiler_Pause(bool on);
// Frame counts, totals, the tree back to a lone root (after the debugger took the report).
void Profiler_Reset();
void Profiler_Free();

// Whether the current frame is profiled: every marker owner tests this before each push and pop.
inline bool Profiler_Active() { return VM_ProfilerMarkers(); }
// The profiler's own time in the previous frame, which the frame loop leaves out of its pacing.
uint64_t Profiler_PreviousFrameOverhead();

// What the report and the debugger read.
struct ProfilerView {
    bool inFrame, fileMode, recordMode, enabled, paused;
    int32_t frameCount;
    uint64_t totalFrameTime, totalStepTime, totalWallTime;
    const std::string* dumpFile;
    int32_t dumpInterval;
};
ProfilerView Profiler_View();
const std::vector<ProfilerNode>& Profiler_Nodes();
// The stream of recorded frames, handed over and emptied.
std::vector<int32_t> Profiler_TakeStream();

// The name a report gives a marker: "[name]" for engine markers, the code entry's or built-in's name,
// "<?>" for anything unknown.
std::string Profiler_EntryName(uint32_t markerId);
// The report: header lines and one line per marker id (nodes merged over the tree), largest total first.
std::string Profiler_FormatReport(const char* gamePath, int32_t osType);

// An engine marker around a scope, pushed only while profiling is active (a marker below 0: none).
class ProfilerScope {
public:
    explicit ProfilerScope(int32_t marker, int32_t kind = PROFILER_ENGINE) : m_on(marker >= 0 && Profiler_Active()) {
        if (m_on) Profiler_Push(kind, marker);
    }
    ~ProfilerScope() {
        if (m_on && Profiler_Active()) Profiler_Pop();
    }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;

private:
    bool m_on;
};
