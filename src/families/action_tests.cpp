// The actions that answer a question (action_if and the action_if_ family, each result 0 or 1), the two
// that run other code, and the ones that keep the score, lives, health, their captions and the high-score
// table.
#include <cmath>
#include <cstdint>
#include <string>

#include "audio/engine/audio_engine.h"
#include "audio/legacy/sound_table.h"
#include "audio/sound_system.h"
#include "core/game_random.h"
#include "core/script.h"
#include "core/value.h"
#include "core/vm_exec.h"
#include "families/action_functions.h"
#include "families/action_relative.h"
#include "families/highscore.h"
#include "families/interaction.h"
#include "input/io_state.h"
#include "lib/ds_compare.h"
#include "runner/dialogs.h"
#include "runner/gen8_header.h"
#include "world/commands.h"
#include "world/misc_builtins.h"
#include "world/object_type.h"
#include "world/room.h"
#include "world/run_values.h"
#include "world/step.h"

namespace {
constexpr int kScriptArgs = 5;

void Answer(RValue& result, bool yes) { RValue_SetReal(&result, yes ? 1.0 : 0.0); }

// Operation 1 less, 2 greater, anything else equal.
template <typename T>
bool Compared(T value, T against, int32_t operation) {
    if (operation == 1) return value < against;
    if (operation == 2) return value > against;
    return value == against;
}

QD_BUILTIN(F_ActionIf) {
    const RValue* v = BuiltinArgs{args, argc}.Value();
    if (v) result = *v;
}

// Objects 0: no solid instance there; any other value: no instance at all.
bool PlaceEmptyFor(CInstance* self, int argc, RValue* args) {
    BuiltinArgs a{args, argc};
    const float x = a.Float(), y = a.Float();
    const int32_t objects = a.Int();
    CInstance* inst = Instance_Of(self);
    if (!inst) return true;
    const ActionPoint p(inst, x, y);
    return objects == 0 ? Command_PlaceFree(inst, p.x, p.y) : Command_PlaceEmpty(inst, p.x, p.y);
}
QD_BUILTIN(F_ActionIfEmpty) { Answer(result, PlaceEmptyFor(self, argc, args)); }
QD_BUILTIN(F_ActionIfCollision) { Answer(result, !PlaceEmptyFor(self, argc, args)); }

QD_BUILTIN(F_ActionIfObject) {
    BuiltinArgs a{args, argc};
    const int32_t object = a.Int();
    const float x = a.Float(), y = a.Float();
    CInstance* inst = Instance_Of(self);
    if (!inst) return Answer(result, false);
    const ActionPoint p(inst, x, y);
    Answer(result, Command_PlaceMeeting(inst, object, p.x, p.y));
}

QD_BUILTIN(F_ActionIfNumber) {
    BuiltinArgs a{args, argc};
    const int32_t object = a.Int();
    const double number = a.Real();
    const int32_t operation = a.Int();
    Answer(result, Compared(double(Command_InstanceNumber(object)), number, operation));
}

// A draw over sides * 1000 places that lands on 0..1000. Beyond the 32-bit range the draw is made over
// the real interval, with the same chance, instead of wrapping the count.
QD_BUILTIN(F_ActionIfDice) {
    const double sides = BuiltinArgs{args, argc}.Real();
    if (sides <= 1.0) return Answer(result, true);
    const double places = std::nearbyint(sides * 1000.0);
    if (!std::isfinite(places)) return Answer(result, false);
    if (places <= 2147483647.0) return Answer(result, Random_Int(int32_t(places)) <= 1000);
    Answer(result, Random_Real(places) < 1001.0);
}

// Buttons 1 left, 2 right, 3 middle of mouse 0: held, or released since the last frame; any other value:
// no button held.
QD_BUILTIN(F_ActionIfMouse) {
    const int32_t button = BuiltinArgs{args, argc}.Int();
    if (button >= 1 && button <= 3)
        return Answer(result, IO_MouseButtonDown(button, 0) || IO_MouseButtonReleased(button, 0));
    bool held = false;
    for (int b = 1; b <= 3; ++b) held = held || IO_MouseButtonDown(b, 0);
    Answer(result, !held);
}

bool Aligned(double v, double snap) {
    if (snap <= 0.0) return true;
    return std::fabs(v - std::nearbyint(v / snap) * snap) < 0.001;
}
QD_BUILTIN(F_ActionIfAligned) {
    BuiltinArgs a{args, argc};
    const double hsnap = a.Real(), vsnap = a.Real();
    const CInstance* inst = Instance_Of(self);
    if (!inst) return Answer(result, false);
    Answer(result, Aligned(inst->x, hsnap) && Aligned(inst->y, vsnap));
}

QD_BUILTIN(F_ActionIfQuestion) {
    const RValue* v = BuiltinArgs{args, argc}.Value();
    const std::string text = v ? Interaction_DialogText(*v, Runner_NewerMode()) : std::string();
    Answer(result, InputQuery_ShowQuestion("", text.c_str()));
    IO_Clear();
}

// Operation 1 <, 2 >, 3 <=, 4 >=, anything else =, within the compare epsilon.
QD_BUILTIN(F_ActionIfVariable) {
    BuiltinArgs a{args, argc};
    const RValue* v1 = a.Value();
    const RValue* v2 = a.Value();
    const int32_t operation = a.Int();
    if (!v1 || !v2) return Answer(result, false);
    const int c = RValue_Compare(v1, v2, VM_CompareEpsilon());
    switch (operation) {
        case 1: return Answer(result, c < 0);
        case 2: return Answer(result, c > 0);
        case 3: return Answer(result, c <= 0);
        case 4: return Answer(result, c >= 0);
        default: return Answer(result, c == 0);
    }
}

namespace {
// The tests of a real game value (score, health) against the value and operation given.
void IfReal(RValue& result, int argc, RValue* args, double current) {
    BuiltinArgs a{args, argc};
    const double value = a.Real();
    const int32_t operation = a.Int();
    Answer(result, Compared(current, value, operation));
}
}  // namespace

QD_BUILTIN(F_ActionIfScore) { IfReal(result, argc, args, Run_Score()); }
QD_BUILTIN(F_ActionIfLife) {
    BuiltinArgs a{args, argc};
    const int32_t value = a.Int(), operation = a.Int();
    Answer(result, Compared(int32_t(Run_Lives()), value, operation));
}
QD_BUILTIN(F_ActionIfHealth) { IfReal(result, argc, args, Run_Health()); }

// The two forms of action_if_sound, the newer engine's and the legacy system's (the row chooses).
QD_BUILTIN(F_ActionIfSoundNew) { Answer(result, Audio_IsPlaying(BuiltinArgs{args, argc}.Int())); }
QD_BUILTIN(F_ActionIfSoundLegacy) {
    const CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int());
    Answer(result, s && LegacySound_IsPlaying(s->fileName, s->hardwareSlot));
}

int32_t CurrentRoom() { return Step_State().currentRoom; }
QD_BUILTIN(F_ActionIfNextRoom) { Answer(result, CurrentRoom() != Room_Last()); }
QD_BUILTIN(F_ActionIfPreviousRoom) { Answer(result, CurrentRoom() != Room_First()); }

// ---- running other code ----
QD_BUILTIN(F_ActionInherited) { F_EventInherited(result, self, other, argc, args); }

// The script sees exactly five arguments; a missing script runs nothing and says nothing.
QD_BUILTIN(F_ActionExecuteScript) {
    BuiltinArgs a{args, argc};
    const int32_t script = a.Int();
    RValue values[kScriptArgs];
    for (RValue& v : values) {
        const RValue* given = a.Value();
        if (given) v = *given;
        else v = RValue::Undefined();
    }
    if (!Script_Exists(script)) return;
    RValue local = RValue::Undefined();
    Script_Perform(script, self, other, kScriptArgs, &local, values);
    RValue_ReleaseToUndefined(&result);
    result = local;
    RValue_ReleaseToUndefined(&local);
}

// ---- score, lives, health, captions, high scores ----
QD_BUILTIN(F_ActionSetScore) {
    const int32_t value = BuiltinArgs{args, argc}.Int();
    Run_SetScore(Action_RelativeCount(value, Run_Score()));
}
QD_BUILTIN(F_ActionSetLife) {
    const int32_t value = BuiltinArgs{args, argc}.Int();
    Command_SetLives(Action_RelativeCount(value, Run_Lives()));
}
QD_BUILTIN(F_ActionSetHealth) {
    const double value = BuiltinArgs{args, argc}.Real();
    Command_SetHealth(Action_Relative(value, Run_Health()));
}

QD_BUILTIN(F_ActionSetCaption) {
    BuiltinArgs a{args, argc};
    Run_SetShowScoreSetByScript(true);
    for (RunPanel panel : {RunPanel::Score, RunPanel::Lives, RunPanel::Health}) {
        const bool shown = a.Bool();
        const char* caption = a.TextOrEmpty();
        Run_SetShown(panel, shown);
        Run_SetCaption(panel, caption);
    }
}

// A 200 by 200 box centred in the room; the eleven arguments are not read.
QD_BUILTIN(F_ActionHighscoreShow) {
    const CRoom* room = Room_Running();
    const int32_t w = room ? room->width / 2 : 0, h = room ? room->height / 2 : 0;
    HighScore_DrawTable(w - 100, h - 100, w + 100, h + 100);
}
QD_BUILTIN(F_ActionHighscoreClear) { HighScore_Clear(); }

const BuiltinRow kTestRows[] = {
    {"action_if", F_ActionIf, 1},
    {"action_if_empty", F_ActionIfEmpty, 3},
    {"action_if_collision", F_ActionIfCollision, 3},
    {"action_if_object", F_ActionIfObject, 3},
    {"action_if_number", F_ActionIfNumber, 3},
    {"action_if_dice", F_ActionIfDice, 1},
    {"action_if_mouse", F_ActionIfMouse, 1},
    {"action_if_aligned", F_ActionIfAligned, 2},
    {"action_if_question", F_ActionIfQuestion, 1},
    {"action_if_variable", F_ActionIfVariable, 3},
    {"action_if_score", F_ActionIfScore, 2},
    {"action_if_life", F_ActionIfLife, 2},
    {"action_if_health", F_ActionIfHealth, 2},
    {"action_if_sound", BySoundSystem<F_ActionIfSoundNew, F_ActionIfSoundLegacy>, 1},
    {"action_if_next_room", F_ActionIfNextRoom, 0},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
    {"action_inherited", F_ActionInherited, 0},
    {"action_execute_script", F_ActionExecuteScript, 6},
    {"action_set_score", F_ActionSetScore, 1},
    {"action_set_life", F_ActionSetLife, 1},
    {"action_set_health", F_ActionSetHealth, 1},
    {"action_set_caption", F_ActionSetCaption, 6},
    {"action_highscore_show", F_ActionHighscoreShow, 11},
    {"action_highscore_clear", F_ActionHighscoreClear, 0},
};
}  // namespace

std::span<const BuiltinRow> ActionTest_Rows() { return kTestRows; }
