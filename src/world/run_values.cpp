/*
 * Holds the run's values in one file-level struct, g_values, behind plain getters and setters that
 * check no ranges. The captions are the only members that own memory: Run_SetCaption stores a
 * duplicate and frees the one it replaces. RunValues_ResetState frees all three before the struct
 * is made fresh, and RunValues_Start builds on that reset and then sets the health caption.
 */
#include "world/run_values.h"

#include "core/fresh_state.h"
#include "core/memory_manager.h"
#include "core/value.h"

namespace {
struct Panel {
    bool shown = false;
    char* caption = nullptr;  // memory manager
};
struct RunValues {
    double score = 0;
    double lives = -1;
    double health = 100.0;
    // Indexed by RunPanel, so the order must match the enum. Only the score is shown at first.
    Panel panels[3] = {{true, nullptr}, {false, nullptr}, {false, nullptr}};  // score, lives, health
    bool showScoreSetByScript = false;
    int32_t transitionKind = 0;
    int32_t cursorSprite = -1;
    int32_t viewCurrent = 0;
    bool drawEventsEnabled = true;
};
RunValues g_values;

Panel& PanelOf(RunPanel p) { return g_values.panels[int(p)]; }
}  // namespace

double Run_Score() { return g_values.score; }
void Run_SetScore(double score) { g_values.score = score; }
double Run_Lives() { return g_values.lives; }
void Run_SetLives(double lives) { g_values.lives = lives; }
double Run_Health() { return g_values.health; }
void Run_SetHealth(double health) { g_values.health = health; }
bool Run_Shown(RunPanel panel) { return PanelOf(panel).shown; }
void Run_SetShown(RunPanel panel, bool shown) { PanelOf(panel).shown = shown; }
bool Run_ShowScoreSetByScript() { return g_values.showScoreSetByScript; }
void Run_SetShowScoreSetByScript(bool set) { g_values.showScoreSetByScript = set; }
// The pointer belongs to g_values and is good only until this panel's caption is set again or the
// values are reset.
const char* Run_Caption(RunPanel panel) { return PanelOf(panel).caption; }
void Run_SetCaption(RunPanel panel, const char* text) {
    // The old text is freed last, so a caller may pass the pointer Run_Caption returned for this
    // same panel: it is copied while still alive.
    char* old = PanelOf(panel).caption;
    PanelOf(panel).caption = text ? String_Duplicate(text) : nullptr;
    MemoryManager_Free(old);
}

int32_t Run_TransitionKind() { return g_values.transitionKind; }
void Run_SetTransitionKind(int32_t kind) { g_values.transitionKind = kind; }
int32_t Run_CursorSprite() { return g_values.cursorSprite; }
void Run_SetCursorSprite(int32_t sprite) { g_values.cursorSprite = sprite; }
bool Run_DrawEventsEnabled() { return g_values.drawEventsEnabled; }
void Run_SetDrawEventsEnabled(bool on) { g_values.drawEventsEnabled = on; }
int32_t Run_ViewCurrent() { return g_values.viewCurrent; }
void Run_SetViewCurrent(int32_t view) { g_values.viewCurrent = view; }

void RunValues_ResetState() {
    // Freed first, since the fresh struct no longer holds these pointers.
    for (Panel& p : g_values.panels) MemoryManager_Free(p.caption);
    State_MakeFresh(&g_values);
}

void RunValues_Start() {
    RunValues_ResetState();
    // Goes through the setter so that the stored text is a duplicate; a later change or reset
    // passes it to MemoryManager_Free, which a literal must not reach.
    Run_SetCaption(RunPanel::Health, "Health: ");
}
