// The room, game, message, media, sound and particle actions and the names kept with an empty handler.
// Room and game requests only set the room-change request; the change happens at the frame's end. The
// particle actions share one particle system and sixteen type and sixteen emitter slots (this file's
// state): their type and emitter arguments are slot numbers, never particle type or emitter indices.
#include <cmath>
#include <cstring>
#include <string>

#include "core/fresh_state.h"
#include "assets/background.h"
#include "assets/background_table.h"
#include "assets/sprite.h"
#include "assets/sprite_table.h"
#include "audio/engine/audio_engine.h"
#include "audio/legacy/legacy_builtins.h"
#include "audio/legacy/sound_table.h"
#include "audio/sound_system.h"
#include "core/error_report.h"
#include "core/timing.h"
#include "core/value.h"
#include "draw/fn_graphic.h"
#include "draw/particles.h"
#include "draw/room_draw.h"
#include "draw/window_ops.h"
#include "families/action_functions.h"
#include "families/action_relative.h"
#include "families/interaction.h"
#include "families/platform_register.h"
#include "families/saved_game.h"
#include "gfx/device.h"
#include "gfx/frame.h"
#include "input/io_state.h"
#include "platform/os/os_process.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"
#include "runner/window.h"
#include "world/builtins.h"
#include "world/commands.h"
#include "world/room.h"
#include "world/run_values.h"

namespace {
// Handlers read their arguments in order through a BuiltinArgs cursor, convert them and pass them
// to the room, dialog, window, sound or particle services, and kMediaRows binds them to their
// action names. The particle handlers meet in g_Particles, where -1 means none: System() makes the
// shared system on demand, and FilledType() makes a slot's type on first use. Emitters are
// stricter: a create action must fill the slot before a burst or stream can use it.
// ActionFunctions_Register empties that state, then adds this table after the motion, test and
// drawing ones.
constexpr int kSlots = 16;

// The action particle system and its slots; -1 marks none.
struct ActionParticles {
    // Go through System() before handing this to a particle call that needs a live system, because
    // the index can outlive the system it names.
    int32_t system = -1;
    // Holds particle type indices by slot number. An entry may name a type that has since been
    // destroyed, so FilledType checks that it exists before reusing it.
    int32_t types[kSlots];
    int32_t emitters[kSlots];
    // The arrays have no initialisers of their own. Left at zero they would read as index 0, which
    // the "< 0" tests below take for a filled slot.
    ActionParticles() {
        for (int i = 0; i < kSlots; ++i) types[i] = emitters[i] = -1;
    }
};
ActionParticles g_Particles;

// Slot numbers come straight from game code, so this must pass before either array is indexed: 0
// and 15 are accepted, -1 and 16 are not.
bool SlotInRange(int32_t slot) { return slot >= 0 && slot < kSlots; }

// ---- rooms and the game ----
QD_BUILTIN(F_ActionAnotherRoom) { Command_RoomGoto(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_ActionCurrentRoom) { Command_RoomRestart(); }
QD_BUILTIN(F_ActionNextRoom) { Command_RoomGotoNext(); }
QD_BUILTIN(F_ActionPreviousRoom) { Command_RoomGotoPrevious(); }
QD_BUILTIN(F_ActionEndGame) { Direct_GameEnd(); }
QD_BUILTIN(F_ActionRestartGame) { Direct_GameRestart(); }
QD_BUILTIN(F_ActionSaveGame) { Command_GameSave(BuiltinArgs{args, argc}.Text()); }
QD_BUILTIN(F_ActionLoadGame) { Command_GameLoad(BuiltinArgs{args, argc}.Text()); }

// ---- messages, media and settings ----
QD_BUILTIN(F_ActionMessage) {
    // The argument may be absent, in which case Value() gives null and an empty message is shown
    // instead of dereferencing it.
    const RValue* v = BuiltinArgs{args, argc}.Value();
    const std::string text = v ? Interaction_DialogText(*v, Runner_NewerMode()) : std::string();
    Interaction_ShowMessage(text.c_str());
}
QD_BUILTIN(F_ActionShowInfo) { IO_Clear(); }

// The splash settings are kept; this runner plays no video, so the video is never found.
QD_BUILTIN(F_ActionShowVideo) {
    BuiltinArgs a{args, argc};
    // The first argument is stepped over so that the next read yields the full-screen flag; the
    // third is never read.
    a.Skip();
    const bool fullscreen = a.Bool();
    Interaction_SetSplashFullscreen(fullscreen);
    Error_Report("Video file not found (or name too long).", false);
    IO_Clear();
}

// Only web addresses go to the desktop's opener, as one argument and without a shell.
bool WebAddress(const char* text) {
    return text && (strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0);
}
QD_BUILTIN(F_ActionWebpage) {
    const char* address = BuiltinArgs{args, argc}.Text();
    // The tests run left to right and stop at the first failure, so the opener is reached only by
    // an address that passed both checks. A refused address and a failed launch give the same
    // report.
    if (!WebAddress(address) || !Platform_UrlAllowed(address) || !Shell_Execute(address))
        Error_Report("Failed to open the webpage.", false);
}
QD_BUILTIN(F_ActionSnapshot) { F_ScreenSave(result, self, other, argc, args); }

// 1 windowed, 2 full screen, anything else switches.
QD_BUILTIN(F_ActionFullscreen) {
    const int32_t mode = BuiltinArgs{args, argc}.Int();
    // The current state is queried only for the switching case: mode 0 in a window gives full
    // screen, and mode 0 in full screen gives a window.
    GR_Window_SetFullscreen(mode == 1 ? false : mode == 2 ? true : !GR_Window_GetFullscreen());
}
QD_BUILTIN(F_ActionSetCursor) {
    BuiltinArgs a{args, argc};
    const int32_t sprite = a.Int(), show = a.Int();
    Run_SetCursorSprite(sprite);
    Window_SetShowCursorOption(show > 0);
    // The window cursor is set along with the option: 0 when the action shows it, -1 for a show
    // argument of 0 or less. The cursor sprite is set in both cases.
    GR_Window_SetCursor(show > 0 ? 0 : -1);
}
// With redraw the room is drawn and shown first; the wait itself is at most 3 s.
QD_BUILTIN(F_ActionSleep) {
    BuiltinArgs a{args, argc};
    const double ms = a.Real();
    const bool redraw = a.Bool();
    if (redraw) {
        // The room is drawn into the current frame, which is then ended and presented. A new frame
        // must be started before returning, since the event that called this action goes on
        // running and may still draw.
        DrawRoom();
        End_Frame(true);
        Start_Frame();
    }
    // Milliseconds become whole microseconds: 2.5 gives 2500.
    const double us = std::nearbyint(ms * 1000.0);
    // Zero, negative and NaN times fail the first test and do not wait. The limit is applied while
    // the value is still a double, so a huge or infinite time never reaches the integer
    // conversion, where it would be undefined: 5000 ms is 5.0e6 and becomes 3000000.
    if (us > 0) Timing_SleepFor(us < 3.0e6 ? int64_t(us) : int64_t(3000000));
}

// ---- sounds, CD audio and resource replacement ----
// Each sound action in two forms, the newer engine's and the legacy system's (the row chooses).
QD_BUILTIN(F_ActionSoundNew) {
    BuiltinArgs a{args, argc};
    const int32_t sound = a.Int();
    const bool loop = a.Bool();
    Audio_PlaySimpleSound(sound, 1.0, loop ? 1 : 0);
}
QD_BUILTIN(F_ActionSoundLegacy) {
    BuiltinArgs a{args, argc};
    const int32_t sound = a.Int();
    const bool loop = a.Bool();
    CSound* s = Sound_Get(sound);
    // The sound is looked up by index and may be missing, so this leaves before its file name is
    // read.
    if (!s) return Error_Report("Trying to play non-existing sound.", false);
    LegacySound_Play(s->fileName, s->GetHardwareSlot(), loop);
}
QD_BUILTIN(F_ActionEndSoundNew) { Audio_StopSound(BuiltinArgs{args, argc}.Int()); }
QD_BUILTIN(F_ActionEndSoundLegacy) {
    CSound* s = Sound_Get(BuiltinArgs{args, argc}.Int());
    // As with playing, an unknown index is reported and nothing is stopped.
    if (!s) return Error_Report("Trying to stop non-existing sound.", false);
    LegacySound_Stop(s->fileName, s->hardwareSlot);
}

// The resource must exist and the file be found (the save area, then the game's folder).
bool ReplaceAllowed(bool exists, const char* file) {
    // Existence is tested before the file, so a call that fails on both counts reports just the
    // missing resource. The replace handlers rely on this result before they fetch the asset's
    // settings.
    if (!exists) {
        Error_Report("Trying to replace non-existing resource.", false);
        return false;
    }
    // A missing file argument is treated like a file that is in neither place, and the null test
    // comes first so that neither lookup receives null.
    if (!file || !(LoadSave_SaveFileExists(file) || LoadSave_BundleFileExists(file))) {
        Error_Report("File does not exist.", false);
        return false;
    }
    return true;
}
QD_BUILTIN(F_ActionReplaceSprite) {
    BuiltinArgs a{args, argc};
    const int32_t sprite = a.Int();
    const char* file = a.Text();
    const int32_t frames = a.Int();
    if (!ReplaceAllowed(Sprite_Exists(sprite), file)) return;
    const CSprite* s = Sprite_Get(sprite);
    // The settings are read from the present sprite as the call's arguments are evaluated, before
    // the replacement starts. Do not use s after this call, as the sprite it points to may have
    // changed.
    Sprite_Replace(sprite, file, frames, s->precise, s->transparent, s->smooth, s->preload, s->xOrigin, s->yOrigin);
    // This has to follow the replacement: boxes derived from the old image may not fit the new
    // one.
    Room_MarkSpriteBoxesDirty(sprite);
}
// action_replace_sound and _background: (index, file); the asset keeps its own settings.
template <typename Exists, typename Replace>
void ReplaceKeepingSettings(RValue* args, int argc, Exists exists, Replace replace) {
    BuiltinArgs a{args, argc};
    const int32_t index = a.Int();
    const char* file = a.Text();
    // The replace callback runs only for an index that exists, which is why the lambdas passed in
    // dereference their asset without a null test.
    if (ReplaceAllowed(exists(index), file)) replace(index, file);
}
QD_BUILTIN(F_ActionReplaceSound) {
    ReplaceKeepingSettings(args, argc, Sound_Exists, [](int32_t sound, const char* file) {
        const CSound* s = Sound_Get(sound);
        Sound_Replace(sound, file, s->kind, s->preload != 0);
    });
}
QD_BUILTIN(F_ActionReplaceBackground) {
    ReplaceKeepingSettings(args, argc, Background_Exists, [](int32_t background, const char* file) {
        const CBackground* b = Background_Get(background);
        Background_Replace(background, file, b->transparent, b->smooth, b->preload);
    });
}

// ---- particles and effects ----
int32_t System() {
    // The stored index is checked as well as its sign, because the system can be destroyed by
    // other means than the action that resets it to -1. A stale index is then replaced by a new
    // system.
    if (g_Particles.system < 0 || !ParticleSystem_Exists(g_Particles.system))
        g_Particles.system = ParticleSystem_Create(-1, true);
    return g_Particles.system;
}
// The type held in a slot (-1 when empty or outside the table).
int32_t TypeIn(int32_t slot) { return SlotInRange(slot) ? g_Particles.types[slot] : -1; }
// The type of a slot, made when the slot is empty; -1 for a slot outside the table (nothing is touched).
int32_t FilledType(int32_t slot) {
    // The shared system is made before the slot is checked, so even a call with a bad slot number
    // leaves a system behind.
    System();
    if (!SlotInRange(slot)) return -1;
    // A reference, so that a newly created type is stored in the slot and the next action on that
    // slot configures the same type.
    int32_t& t = g_Particles.types[slot];
    if (t < 0 || !ParticleType_Exists(t)) t = ParticleType_Create();
    return t;
}

QD_BUILTIN(F_ActionPartsystCreate) {
    const float depth = BuiltinArgs{args, argc}.Float();
    const int32_t ps = System();
    // An existing system is reused and reset rather than replaced, so its index stays the same.
    // The depth is set after the reset so that the reset cannot undo it.
    ParticleSystem_Reset(ps);
    ParticleSystem_SetDepth(ps, depth);
    // The slots just forget their indices; no type is destroyed here. The next type action on a
    // slot therefore starts from a new type.
    for (int i = 0; i < kSlots; ++i) g_Particles.types[i] = g_Particles.emitters[i] = -1;
}
QD_BUILTIN(F_ActionPartsystDestroy) {
    // Nothing happens when there is no system, and none is made just to be destroyed. The type
    // slots keep their types, which the next system can use.
    if (g_Particles.system >= 0) ParticleSystem_Destroy(g_Particles.system);
    g_Particles.system = -1;
}
QD_BUILTIN(F_ActionPartsystClear) {
    // Tests the index directly instead of calling System(), since a system made here would have no
    // particles to clear.
    if (g_Particles.system >= 0) ParticleSystem_ClearParticles(g_Particles.system);
}
QD_BUILTIN(F_ActionParttypeCreate) {
    BuiltinArgs a{args, argc};
    // Each read advances the cursor, so the declarations must follow the action's argument order.
    // Declarators are evaluated left to right; the same reads placed inside one call's argument
    // list would have no fixed order.
    const int32_t slot = a.Int(), shape = a.Int(), sprite = a.Int();
    const float minSize = a.Float(), maxSize = a.Float(), increase = a.Float();
    const int32_t t = FilledType(slot);
    // A slot outside the table gives -1, and the whole action is then dropped without a report.
    // The other type actions do the same.
    if (t < 0) return;
    ParticleType_Shape(t, shape);
    ParticleType_Sprite(t, sprite, true, false, false);
    ParticleType_Size(t, minSize, maxSize, increase, 0.0f);
}
QD_BUILTIN(F_ActionParttypeCreateOld) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int(), shape = a.Int();
    const float minSize = a.Float(), maxSize = a.Float();
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    const int32_t t = FilledType(slot);
    if (t < 0) return;
    ParticleType_Shape(t, shape);
    // This form has no argument for growth, so the size change per step is 0.
    ParticleType_Size(t, minSize, maxSize, 0.0f, 0.0f);
    ParticleType_Colour2(t, c1, c2);
}
// Changing 0 mixes the two colours; any other value goes from colour 1 to colour 2 over the life.
QD_BUILTIN(F_ActionParttypeColour) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int(), changing = a.Int();
    const uint32_t c1 = uint32_t(a.Int()), c2 = uint32_t(a.Int());
    const float startAlpha = a.Float(), endAlpha = a.Float();
    const int32_t t = FilledType(slot);
    if (t < 0) return;
    if (changing != 0) ParticleType_Colour2(t, c1, c2);
    else ParticleType_ColourMix(t, c1, c2);
    // Applies to both colour modes, so the alpha runs from start to end even when the colour is a
    // fixed mix.
    ParticleType_Alpha2(t, startAlpha, endAlpha);
}
QD_BUILTIN(F_ActionParttypeLife) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int(), minLife = a.Int(), maxLife = a.Int();
    const int32_t t = FilledType(slot);
    if (t >= 0) ParticleType_Life(t, minLife, maxLife);
}
QD_BUILTIN(F_ActionParttypeSpeed) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int();
    const float minSpeed = a.Float(), maxSpeed = a.Float(), minDir = a.Float(), maxDir = a.Float(),
                friction = a.Float();
    const int32_t t = FilledType(slot);
    if (t < 0) return;
    // Friction is passed as a negative speed change: a friction of 0.1 becomes -0.1, slowing the
    // particle each step, and a negative friction speeds it up.
    ParticleType_Speed(t, minSpeed, maxSpeed, -friction, 0.0f);
    ParticleType_Direction(t, minDir, maxDir, 0.0f, 0.0f);
}
QD_BUILTIN(F_ActionParttypeGravity) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int();
    const float amount = a.Float(), direction = a.Float();
    const int32_t t = FilledType(slot);
    if (t >= 0) ParticleType_Gravity(t, amount, direction);
}
// The step and death types are slots used as they are: an empty one gives no type.
QD_BUILTIN(F_ActionParttypeSecondary) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int(), stepType = a.Int(), stepCount = a.Int(), deathType = a.Int(),
                  deathCount = a.Int();
    const int32_t t = FilledType(slot);
    if (t < 0) return;
    // TypeIn does not fill an empty slot as FilledType does, so the step and death types must be
    // created before this action names them. The count goes before the type here, the reverse of
    // the action's own argument order.
    ParticleType_Step(t, stepCount, TypeIn(stepType));
    ParticleType_Death(t, deathCount, TypeIn(deathType));
}
QD_BUILTIN(F_ActionPartemitCreate) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int(), shape = a.Int();
    const float xmin = a.Float(), xmax = a.Float(), ymin = a.Float(), ymax = a.Float();
    // Emitters belong to a particle system, so one must exist before the slot's emitter can be
    // checked or created.
    const int32_t ps = System();
    if (!SlotInRange(slot)) {
        Error_Report("The particle emitter must first be created.", false);
        return;
    }
    int32_t& em = g_Particles.emitters[slot];
    // The check is made against the current system, so an index left from an earlier one is
    // replaced. A live emitter is kept, and repeating the action just gives it a new region.
    if (em < 0 || !ParticleEmitter_Exists(ps, em)) em = ParticleEmitter_Create(ps);
    // The final 0 is fixed because the action has no argument for it.
    ParticleEmitter_SetRegion(ps, em, xmin, xmax, ymin, ymax, shape, 0);
}
QD_BUILTIN(F_ActionPartemitDestroy) {
    const int32_t slot = BuiltinArgs{args, argc}.Int();
    const int32_t ps = System();
    // Destroying an emitter that was never made is silently ignored, unlike a burst or stream from
    // one, which is reported.
    if (!SlotInRange(slot) || g_Particles.emitters[slot] < 0) return;
    ParticleEmitter_Destroy(ps, g_Particles.emitters[slot]);
    // Without this the slot would still look filled, and a later burst would use the destroyed
    // index instead of reporting it.
    g_Particles.emitters[slot] = -1;
}
// The emitter of a slot, or -1 after reporting that it was never made.
int32_t EmitterFor(int32_t slot) {
    System();
    if (!SlotInRange(slot) || g_Particles.emitters[slot] < 0) {
        Error_Report("The particle emitter must first be created.", false);
        return -1;
    }
    return g_Particles.emitters[slot];
}
QD_BUILTIN(F_ActionPartemitBurst) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int(), type = a.Int(), count = a.Int();
    const int32_t em = EmitterFor(slot);
    // EmitterFor has already run System(), so the system index can be used directly. The type is a
    // slot lookup, and an empty or out-of-range slot passes on -1.
    if (em >= 0) ParticleEmitter_Burst(g_Particles.system, em, TypeIn(type), count);
}
QD_BUILTIN(F_ActionPartemitStream) {
    BuiltinArgs a{args, argc};
    const int32_t slot = a.Int(), type = a.Int(), count = a.Int();
    const int32_t em = EmitterFor(slot);
    // Unlike the burst, this stores a setting on the emitter, so the stream goes on after the
    // action returns.
    if (em >= 0) ParticleEmitter_SetStream(g_Particles.system, em, TypeIn(type), count);
}
QD_BUILTIN(F_ActionEffect) {
    BuiltinArgs a{args, argc};
    const int32_t kind = a.Int();
    const float x = a.Float(), y = a.Float();
    const int32_t size = a.Int(), colour = a.Int();
    const bool below = a.Bool();
    // Only the position follows the relative flag. With the flag on and the instance at (100, 50),
    // an effect at (10, 5) appears at (110, 55), while size and colour stay as given.
    const ActionPoint p(Instance_Of(self), x, y);
    CreateEffect(below, kind, p.x, p.y, size, uint32_t(colour));
}

// Kept for old games: they accept their arguments and do nothing.
QD_BUILTIN(F_ActionNothing) {}

// Each row gives the name, the handler and the argument count. The two spellings of colour share a
// handler, and BySoundSystem selects between the new and legacy sound forms. When a handler gains
// or loses an argument, its count here has to change too.
const BuiltinRow kMediaRows[] = {
    {"action_another_room", F_ActionAnotherRoom, 1},
    {"action_current_room", F_ActionCurrentRoom, 0},
    {"action_next_room", F_ActionNextRoom, 0},
    {"action_previous_room", F_ActionPreviousRoom, 0},
    {"action_end_game", F_ActionEndGame, 0},
    {"action_restart_game", F_ActionRestartGame, 0},
    {"action_save_game", F_ActionSaveGame, 1},
    {"action_load_game", F_ActionLoadGame, 1},
    {"action_message", F_ActionMessage, 1},
    {"action_show_info", F_ActionShowInfo, 0},
    {"action_show_video", F_ActionShowVideo, 3},
    {"action_webpage", F_ActionWebpage, 1},
    {"action_snapshot", F_ActionSnapshot, 1},
    {"action_fullscreen", F_ActionFullscreen, 1},
    {"action_set_cursor", F_ActionSetCursor, 2},
    {"action_sleep", F_ActionSleep, 2},
    {"action_sound", BySoundSystem<F_ActionSoundNew, F_ActionSoundLegacy>, 2},
    {"action_end_sound", BySoundSystem<F_ActionEndSoundNew, F_ActionEndSoundLegacy>, 1},
    {"action_cd_play", F_CdPlay, 2},
    {"action_cd_stop", F_CdStop, 0},
    {"action_cd_pause", F_CdPause, 0},
    {"action_cd_resume", F_CdResume, 0},
    {"action_cd_present", F_CdPresent, 0},
    {"action_cd_playing", F_CdPlaying, 0},
    {"action_replace_sprite", F_ActionReplaceSprite, 3},
    {"action_replace_sound", F_ActionReplaceSound, 2},
    {"action_replace_background", F_ActionReplaceBackground, 2},
    {"action_partsyst_create", F_ActionPartsystCreate, 1},
    {"action_partsyst_destroy", F_ActionPartsystDestroy, 0},
    {"action_partsyst_clear", F_ActionPartsystClear, 0},
    {"action_parttype_create", F_ActionParttypeCreate, 6},
    {"action_parttype_create_old", F_ActionParttypeCreateOld, 6},
    {"action_parttype_color", F_ActionParttypeColour, 6},
    {"action_parttype_colour", F_ActionParttypeColour, 6},
    {"action_parttype_life", F_ActionParttypeLife, 3},
    {"action_parttype_speed", F_ActionParttypeSpeed, 6},
    {"action_parttype_gravity", F_ActionParttypeGravity, 3},
    {"action_parttype_secondary", F_ActionParttypeSecondary, 5},
    {"action_partemit_create", F_ActionPartemitCreate, 6},
    {"action_partemit_destroy", F_ActionPartemitDestroy, 1},
    {"action_partemit_burst", F_ActionPartemitBurst, 3},
    {"action_partemit_stream", F_ActionPartemitStream, 3},
    {"action_effect", F_ActionEffect, 6},
    {"action_path_old", F_ActionNothing, 3},
    {"action_draw_font", F_ActionNothing, 1},
    {"action_draw_font_old", F_ActionNothing, 6},
    {"action_fill_color", F_ActionNothing, 1},
    {"action_fill_colour", F_ActionNothing, 1},
    {"action_line_color", F_ActionNothing, 1},
    {"action_line_colour", F_ActionNothing, 1},
    {"action_highscore", F_ActionNothing, 0},
};
}  // namespace

// The span refers to a table with static storage, so callers may keep it for the life of the
// program.
std::span<const BuiltinRow> ActionMedia_Rows() { return kMediaRows; }

void Action_ResetState() { State_MakeFresh(&g_Particles); }
// Reports the stored index as it is and, unlike System(), neither creates a system nor checks that
// it still exists.
int32_t Action_ParticleSystem() { return g_Particles.system; }
int32_t Action_TypeSlot(int32_t slot) { return SlotInRange(slot) ? g_Particles.types[slot] : -1; }
int32_t Action_EmitterSlot(int32_t slot) { return SlotInRange(slot) ? g_Particles.emitters[slot] : -1; }

void ActionFunctions_Register() {
    // Emptied before any name is added, so a new run cannot pick up particle indices from the one
    // before.
    Action_ResetState();
    // The tables are added in the family's fixed order, so new actions belong in their part's
    // table rather than in a separate call here.
    Function_AddRows(ActionMotion_Rows());
    Function_AddRows(ActionTest_Rows());
    Function_AddRows(ActionDraw_Rows());
    Function_AddRows(ActionMedia_Rows());
}
