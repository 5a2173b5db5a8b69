// The library's debug view: one row per source of the current context with its buffers, drawn over the
// game by the debug overlay while audio debugging is on.
#include "audio/al/al_records.h"
#include "core/mutex.h"
#include "gfx/debug_overlay_draw.h"

namespace {
// Sets text columns by the measured widths of runs of M, then walks the current context's source
// list under its lock, which keeps the mixer from moving positions or queues halfway through a
// row. A row's numbers come first, its queued buffers follow as boxes, and a marker in the current
// buffer's box shows how far it has played. Nothing is written back to the sources.
constexpr uint32_t kOutline = 0x0FF00000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlue = 0xFFFF0000u;

uint32_t RowColour(int state) {
    switch (state) {
        case AL_PLAYING: return 0xFFFFFFFFu;
        case AL_PAUSED: return 0xFF00FFFFu;
        default: return 0xFF0000FFu;
    }
}
}  // namespace

void AudioLibrary_DrawDebug() {
    const float w3 = float(DebugOverlay_TextWidth("MMM", 3));
    const float w5 = float(DebugOverlay_TextWidth("MMMMM", 5));
    const float w8 = float(DebugOverlay_TextWidth("MMMMMMMM", 8));
    const float h = float(DebugOverlay_LineHeight());
    DebugOverlay_PrintOutlined(10, 100, kOutline, kWhite, "Audio Debug!");
    DebugOverlay_PrintOutlined(10, 100 + h, kOutline, kWhite, "Active Sources");
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    MutexLock hold(c->lock);
    float y = 100 + 2 * h;
    for (const ALsource* s = c->sourcesHead; s; s = s->next) {
        // Skipped before `y` moves on, so such a source leaves no gap between rows.
        if (s->state == AL_INITIAL) continue;
        const uint32_t colour = RowColour(s->state);
        const ALbuffer* current = s->currentBuffer;
        DebugOverlay_PrintOutlined(10, y, kOutline, colour, "%d", s->id);
        DebugOverlay_PrintOutlined(10 + w3, y, kOutline, colour, "%d", current ? current->id : -1);
        DebugOverlay_PrintOutlined(10 + 2 * w3, y, kOutline, colour, "%d", s->buffersProcessed);
        DebugOverlay_PrintOutlined(10 + 3 * w3, y, kOutline, colour, "%d", s->buffersQueued);
        // Shown in 65536ths: a gain of 0.5 prints as 32768.
        DebugOverlay_PrintOutlined(10 + 4 * w3, y, kOutline, colour, "%d", int(s->appliedGain * 65536.0f));
        const char* name = !current ? "none" : current->debugName ? current->debugName : "test";
        DebugOverlay_PrintOutlined(10 + 4 * w3 + w5, y, kOutline, colour, "%-10s", name);
        DebugOverlay_PrintOutlined(10 + 4 * w3 + w5 + 2 * w8, y, kOutline, colour, "%08x", s->positionFrames);
        float x = 10 + 4 * w3 + w5 + 3 * w8;
        for (const ALbuffer* b = s->queueHead; b; b = b->queueNext, x += 105) {
            DebugOverlay_DrawRect(x, y, 100, h, colour);
            DebugOverlay_PrintOutlined(x + 40, y, 0, kBlue, "%d", b->id);
            // The box is 100 wide, so frame 22050 of 44100 puts the marker at x + 50. The length
            // test prevents a division by zero, and the 64-bit product keeps long buffers from
            // overflowing.
            if (b == current && b->length > 0)
                DebugOverlay_DrawRect(x + float(uint64_t(s->positionFrames) * 100 / uint64_t(b->length)), y, 1, h, kBlue);
        }
        y += h;
    }
}
