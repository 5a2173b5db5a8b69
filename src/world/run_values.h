// The run's values that scripts see as built-in variables and the saved game keeps: score, lives and
// health with their show flags and captions, the room transition kind, the cursor sprite, the switch of
// the Draw events and the view being drawn. They sit in the world, the lowest layer that reads them (its
// built-in variables and the save); the drawing sets the current view and the switch and reads the cursor
// sprite, the engine reads the switch and sets the values a game starts with. Main thread only.
#pragma once
#include <cstdint>

enum class RunPanel { Score, Lives, Health };  // the three values with a show flag and a caption

double Run_Score();
void Run_SetScore(double score);
double Run_Lives();
void Run_SetLives(double lives);
double Run_Health();
void Run_SetHealth(double health);
bool Run_Shown(RunPanel panel);
void Run_SetShown(RunPanel panel, bool shown);
// Whether a script (or a loaded game) set show_score.
bool Run_ShowScoreSetByScript();
void Run_SetShowScoreSetByScript(bool set);
// The caption, null while none is set; the setter keeps a copy (null clears it).
const char* Run_Caption(RunPanel panel);
void Run_SetCaption(RunPanel panel, const char* text);

int32_t Run_TransitionKind();
void Run_SetTransitionKind(int32_t kind);
int32_t Run_CursorSprite();  // -1: none
void Run_SetCursorSprite(int32_t sprite);
// Whether the step runs the Draw events (draw_enable_drawevent).
bool Run_DrawEventsEnabled();
void Run_SetDrawEventsEnabled(bool on);
// The view whose Draw events run (view_current); 0 outside the room drawing.
int32_t Run_ViewCurrent();
void Run_SetViewCurrent(int32_t view);

// The values a run starts with (the health caption "Health: ", every other caption unset).
void RunValues_Start();
// The captions freed and every value back to a new process's.
void RunValues_ResetState();
