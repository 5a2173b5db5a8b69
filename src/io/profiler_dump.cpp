/*
 * Turns the profiler's collected data into a text report on disk or a binary report in a buffer. A
 * run starts with the dump path settled, and its end writes the file only in file mode with a name
 * set. The buffer report empties the profiler afterwards, while the text report resets nothing
 * here.
 */
#include "io/profiler_dump.h"

#include <cstring>
#include <string>

#include "core/console.h"
#include "core/profiler.h"
#include "io/buffer.h"
#include "io/debug_packet.h"
#include "runner/command_line.h"
#include "runner/save_area.h"

namespace {
// This runner's OS type (os_type): Linux.
constexpr int32_t kOSType = 6;

}  // namespace

void Profiler_StartRun(const char* dumpFile, int32_t intervalSeconds, bool newerVersion) {
    std::string path;
    if (dumpFile && *dumpFile) {
        path = dumpFile;
        // A bare name is a file of the save area; a name with a folder is where the user asked.
        if (!std::strchr(dumpFile, '/') && !std::strchr(dumpFile, '\\') && !LoadSave_ResolveSavePath(dumpFile, &path))
            path = dumpFile;
    }
    // The pointer is into a local string and holds only during this call.
    Profiler_Start(path.empty() ? nullptr : path.c_str(), intervalSeconds, newerVersion);
}

void Profiler_Dump() {
    const ProfilerView v = Profiler_View();
    const std::string file = *v.dumpFile;
    DebugConsole()->Output("Dumping profile data to %s\n", file.c_str());
    const std::string report = Profiler_FormatReport(Runner_GameFilePath().c_str(), kOSType);
    if (file.empty() || !LoadSave_ReplaceFile(file.c_str(), report.data(), report.size()))
        DebugConsole()->Output("...FAILED to open file\n");
}

void Profiler_DumpAtEnd() {
    if (!Profiler_Initialised()) return;
    const ProfilerView v = Profiler_View();
    if (v.fileMode && !v.dumpFile->empty()) Profiler_Dump();
}

void Profiler_WriteToBuffer(IBuffer* buffer) {
    DebugPacket out(buffer);
    const ProfilerView v = Profiler_View();
    // A lone zero stands for no report. Returning before the reset keeps what was collected for a
    // later request.
    if (!Profiler_Initialised() || v.inFrame || v.frameCount == 0) {
        out.S32(0);
        return;
    }
    out.S32(v.frameCount);
    out.F32(float(v.totalFrameTime) / 1000.0f);
    out.F32(float(v.totalStepTime) / 1000.0f);
    out.F32(float(v.totalWallTime) / 1000.0f);
    const std::vector<ProfilerNode>& nodes = Profiler_Nodes();
    out.S32(int32_t(nodes.size()));
    // With a single node the count is still written but no rows follow, so a reader must apply the
    // same test.
    if (nodes.size() > 1) {
        for (const ProfilerNode& n : nodes) {
            // The top four bits are the kind, the rest the index: 0x20000005 gives kind 2 and
            // index 5, written as 200005.
            const uint32_t kind = n.markerId >> 28, index = n.markerId & 0x0FFFFFFFu;
            out.U32(index + kind * 100000u);
            out.U32(uint32_t(n.calls));
            out.U32(uint32_t(n.totalTime));
            out.S32(n.firstChild);
            out.S32(n.nextSibling);
        }
    }
    if (v.recordMode) {
        out.U32(1);
        // Must be taken before Profiler_Reset below.
        const std::vector<int32_t> stream = Profiler_TakeStream();
        out.Bytes(stream.data(), stream.size() * sizeof(int32_t));
    } else {
        out.U32(0);
    }
    Profiler_Reset();
}
