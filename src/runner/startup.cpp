/*
 * Takes the runner from a game file to a started game and releases the subsystems again at the
 * end. Runner_StartUp is the spine: it loads the file, opens the window, readies graphics, shows
 * the splash, loads the game data and hands over to Run_Start. Work owned by other subsystems is
 * reached through tables of function pointers: the start-up hooks, the built-in families and the
 * release steps. An empty slot is passed over, so each owner must fill its slots before the
 * sequence reaches them.
 */
#include "runner/startup.h"

#include <cstring>
#include <ctime>
#include <string>

#include "core/c_random.h"
#include "core/code.h"
#include "core/compiled_link.h"
#include "core/console.h"
#include "core/function_registry.h"
#include "core/memory_manager.h"
#include "core/runner_flags.h"
#include "core/script.h"
#include "core/value.h"
#include "core/variable_ids.h"
#include "core/variable_registry.h"
#include "platform/os/os_files.h"
#include "platform/window/platform_window.h"
#include "runner/asset_file.h"
#include "runner/command_line.h"
#include "runner/constants.h"
#include "core/crc_base64.h"
#include "runner/debug_overlay.h"
#include "runner/error_dialog.h"
#include "runner/frame_loop.h"
#include "runner/gen8_header.h"
#include "runner/load_game.h"
#include "runner/message_pump.h"
#include "runner/options.h"
#include "core/timing.h"
#include "runner/window.h"

RunState g_RunState;

namespace {
StartupHooks g_Hooks;
void (*g_Families[TKL_FAMILY_COUNT])() = {};
void (*g_ReleaseSteps[RELEASE_STEP_COUNT])() = {};
// Each thread has its own copy, which begins at 0. Runner_StartUp sets the copy of its own thread
// to 1, so Runner_IsMainThread needs neither a lock nor a stored thread id; before that it answers
// false on every thread.
thread_local int t_MainThreadMarker = 0;
bool g_BoundsTesting = true;
void* g_CurrentRoom = nullptr;
int g_SplashFramesDrawn = 0;  // process-wide: from the second frame of the process on, each one waits

// Skips an empty slot and drops any result. A hook whose answer decides something, such as
// initGraphicsDevice, is therefore tested and called directly.
template <typename F, typename... A>
void Call(F f, A... a) {
    if (f) f(a...);
}

// Indexed by ReleaseStep, so the names must stand in the order of the enum: a step inserted there
// needs its name at the same place here. A list that is too short still compiles and leaves null
// names at its end.
const char* const kReleaseNames[RELEASE_STEP_COUNT] = {
    "gestures", "collector shutdown", "data structures", "collector reset", "platform built-ins", "network",
    "steam", "high scores", "constants", "functions", "motion grids", "rooms", "instance table",
    "persistent instances", "object lists", "objects", "particles", "sprites", "vertex formats",
    "debug overlay", "backgrounds", "textures", "scripts", "variables", "fonts", "shaders", "files",
    "time lines", "game data", "sounds", "profiler", "graphics", "window", "gdiplus", "buffers"};

void ReleaseGameData() {
    UnloadGameData();
    CompiledLink_Free();
}
void ReleaseVariables() {
    BuiltinVariable_FreeAll();
    Variable_FreeTables();
    Variable_FreeGlobalMarks();
}
void ReleaseWindow() { Win32_DestroyMainWindow(); }

// The shell's own steps; the owners of the others fill their slots.
void InstallOwnReleaseSteps() {
    g_ReleaseSteps[RELEASE_CONSTANTS] = Code_Constant_Free;
    g_ReleaseSteps[RELEASE_FUNCTIONS] = Function_FreeAll;
    g_ReleaseSteps[RELEASE_ROOMS] = Code_FreeTable;  // the room code table (rooms add their own release later)
    g_ReleaseSteps[RELEASE_SCRIPTS] = Script_FreeAll;
    g_ReleaseSteps[RELEASE_VARIABLES] = ReleaseVariables;
    g_ReleaseSteps[RELEASE_GAME_DATA] = ReleaseGameData;
    g_ReleaseSteps[RELEASE_WINDOW] = ReleaseWindow;
}
// The comma expression fills the shell's slots during static initialisation. The table itself
// starts as constant nulls, so nothing clears these slots afterwards. The order against static
// initialisers of other files is not fixed, so those should not set the same slots.
bool g_OwnStepsInstalled = (InstallOwnReleaseSteps(), true);

bool WindowWanted() { return !g_Headless && PlatformWindow_HasDisplay(); }

// Shows frames 0 to 4 and then passes -1 to end the sequence. The first run in a process waits
// four times, between the frames; since the counter is not reset, a later run waits before its
// frame 0 as well, five times in all.
void SplashSequence() {
    if (g_Headless || !Splash_IsAvailable()) return;
    for (int i = 0; i < 5; ++i) {
        if (g_SplashFramesDrawn > 0) Timing_SleepFor(500000);
        g_Hooks.showSplash(i);
        ++g_SplashFramesDrawn;
        // Messages are handled after each frame, so the window does not go unattended for the
        // whole sequence.
        Win32_ProcessMessages();
    }
    g_Hooks.showSplash(-1);
}
}  // namespace

// Hands out the live table, not a copy: a hook set through it counts from its next use.
StartupHooks& Startup_Hooks() { return g_Hooks; }

// A family out of range is dropped without a word; a null fn empties the slot.
void TKLFamily_Set(TKLFamily family, void (*fn)()) {
    if (family >= 0 && family < TKL_FAMILY_COUNT) g_Families[family] = fn;
}
// A function that takes a family and returns a pointer to a void function. Null means either an
// empty slot or a family out of range.
void (*TKLFamily_Get(TKLFamily family))() {
    return family >= 0 && family < TKL_FAMILY_COUNT ? g_Families[family] : nullptr;
}
void TKLFamily_ResetAll() {
    for (auto& f : g_Families) f = nullptr;
}

void ReleaseStep_Set(ReleaseStep step, void (*fn)()) {
    if (step >= 0 && step < RELEASE_STEP_COUNT) g_ReleaseSteps[step] = fn;
}
void (*ReleaseStep_Get(ReleaseStep step))() {
    return step >= 0 && step < RELEASE_STEP_COUNT ? g_ReleaseSteps[step] : nullptr;
}
// Clearing alone would also lose the shell's own steps, so they are installed again; a slot of
// theirs that was replaced goes back to the shell's function.
void ReleaseStep_ResetAll() {
    for (auto& s : g_ReleaseSteps) s = nullptr;
    InstallOwnReleaseSteps();
}
const char* ReleaseStep_Name(ReleaseStep step) {
    return step >= 0 && step < RELEASE_STEP_COUNT ? kReleaseNames[step] : "";
}

// Calls the family functions in the order of the label table. A label covers the whole enum range
// from first to last, both included, so "Buffers.." runs everything from TKL_BUFFERS to
// TKL_VERTEX. A family added inside such a range is picked up by itself; one outside all the
// ranges needs its own entry.
void InitTKLFunctions() {
    struct Label {
        const char* text;
        TKLFamily first, last;
    };
    static const Label kLabels[] = {
        {"HighScore..", TKL_HIGHSCORE, TKL_HIGHSCORE}, {"Game..", TKL_GAME, TKL_GAME},
        {"Math..", TKL_MATH, TKL_MATH},                {"Graphic..", TKL_GRAPHIC, TKL_GRAPHIC},
        {"Action..", TKL_ACTION, TKL_ACTION},          {"File..", TKL_FILE, TKL_FILE},
        {"Resource..", TKL_RESOURCE, TKL_RESOURCE},    {"Interaction..", TKL_INTERACTION, TKL_INTERACTION},
        {"3D..", TKL_3D, TKL_3D},                      {"Particle..", TKL_PARTICLE, TKL_PARTICLE},
        {"Misc..", TKL_MISC, TKL_MISC},                {"DS..", TKL_DS, TKL_DS},
        {"Sound..", TKL_SOUND, TKL_SOUND},             {"Physics..", TKL_PHYSICS, TKL_PHYSICS},
        {"Gamepad..", TKL_GAMEPAD, TKL_GAMEPAD},       {"Buffers..", TKL_BUFFERS, TKL_VERTEX},
        {"Networking..", TKL_NETWORKING, TKL_NETWORKING}, {"Shaders..", TKL_SHADERS, TKL_PUSH},
        {"Quendar..", TKL_QUENDAR, TKL_LAYERS},
    };
    for (const Label& l : kLabels) {
        QuietConsole->Output("%s", l.text);
        for (int f = l.first; f <= l.last; ++f)
            // Steam mode leaves out the Steam family's own table; the DLL-call built-ins are the
            // misc family's business (it reads the same flag).
            Call(g_Families[f]);
    }
    QuietConsole->Output("Fini\n");
}

// Starts the run values afresh. The captions are heap blocks owned by g_RunState, so they are
// freed before the assignment below overwrites their pointers; in the other order the blocks would
// leak.
void Run_InitState() {
    Run_SetRunningState(0);
    Run_SetQuitRequested(false);
    RunState& s = g_RunState;
    QD_FREE(s.captionHealth);
    QD_FREE(s.captionScore);
    QD_FREE(s.captionLives);
    s = RunState{};
    // A heap copy rather than the literal, because the captions are released with QD_FREE.
    s.captionHealth = String_Duplicate("Health: ");
    RoomChangeCode = ROOM_CHANGE_NONE;
    g_GeneralHeader.gameId = 0;
}

void Run_FreeState() {
    RunState& s = g_RunState;
    QD_FREE(s.captionHealth);
    QD_FREE(s.captionScore);
    QD_FREE(s.captionLives);
    // Nulled so that the next Run_InitState, which frees the captions first, does not free the
    // same blocks twice.
    s.captionHealth = s.captionScore = s.captionLives = nullptr;
    g_GameFilePath.clear();
    LoadGame_FreeRun();
    g_GeneralHeader.gameId = 0;
    s.appSurfaceId = 0xFEEEDEAD;
    s.appSurfaceWidth = s.appSurfaceHeight = -1;
    s.appSurfaceEnabled = true;
}

// Prepares what needs no game file. The run state is reset before the built-in variables are
// registered, and the pre and post hooks enclose the shell's own steps. There is no failure path,
// so the result is true.
bool Runner_InitRuntime() {
    Call(g_Hooks.runtimePreInit);
    Timing_InitClock();
    CRC32_BuildTable();
    Call(g_Hooks.clearPointerEvents);
    Code_Constant_Init();
    Run_InitState();
    Call(g_Hooks.registerBuiltinVariables);
    Call(g_Hooks.runtimePostInit);
    Call(g_Hooks.registerCameraFunctions);
    Win32_ProcessMessages();
    return true;
}

// The device comes before the background, sprite and font textures, and a device that fails ends
// the step before any of them. Without a device hook the step still succeeds.
bool Runner_InitGraphics() {
    const GameOptions& o = g_GameOptions;
    // OPTN option 0 asks for a display-mode change (the value it has at this moment).
    if (o.Bit(0) && g_Hooks.setDisplayMode) {
        static const int kDepth[] = {-1, 16, 32};
        static const int kRes[][2] = {{-1, -1}, {320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
        static const int kFreq[] = {-1, 60, 70, 85, 100, 120};
        // The options are indexes into the tables above, and 0 or a value out of range becomes -1.
        // For example depth 2, resolution 3 and frequency 9 give setDisplayMode(32, 800, 600, -1).
        const int d = (o.colourDepth >= 1 && o.colourDepth <= 2) ? kDepth[o.colourDepth] : -1;
        const int r = (o.resolution >= 1 && o.resolution <= 6) ? o.resolution : 0;
        const int f = (o.frequency >= 1 && o.frequency <= 5) ? kFreq[o.frequency] : -1;
        g_Hooks.setDisplayMode(d, kRes[r][0], kRes[r][1], f);
    }
    QuietConsole->Output("GR_D3D_Init()\n");
    if (g_Hooks.initGraphicsDevice &&
        !g_Hooks.initGraphicsDevice(g_GeneralHeader.windowWidth, g_GeneralHeader.windowHeight, g_GeneralHeader.infoFlags))
        return false;
    QuietConsole->Output("Background_InitTextures()\n");
    Call(g_Hooks.initBackgroundTextures);
    QuietConsole->Output("Sprite_InitTextures()\n");
    Call(g_Hooks.initSpriteTextures);
    QuietConsole->Output("Font_InitTextures()\n");
    Call(g_Hooks.initFontTextures);
    return true;
}

// Runs the start sequence in its fixed order and gives false at the first of these that fails: the
// game file, graphics, the game data or PrepareGame. It undoes nothing itself on failure, so a
// window opened earlier is still there for the caller to release.
bool Runner_StartUp() {
    QuietConsole->Output("Create Error Form\n");
    ErrorForm_Init();
    MainConsole->Output("\n***************************************\n*     Quendar Games Runner v%d.%d(%d)[r%d]    *\n"
                        "***************************************\t \n",
                        kRunnerVersionMajor, kRunnerVersionMinor, kRunnerVersionBuild, kRunnerRevision);
    // Strings and arrays count their references atomically once a second thread exists, so there is
    // no global lock of them to create here.
    t_MainThreadMarker = 1;
    LoadGame_InstallHooks();
    if (!RunnerLoadGame()) return false;
    g_RunState.startTime = int64_t(time(nullptr));

    QuietConsole->Output("Get Resolution\n");
    // Must come before the console and window steps, which read header values: the newer mode, the
    // window size and the info flags.
    ScanHeaderChunks(GameData_Data(), GameData_Size());
    // The header decides how console lines are printed; where each console goes stays as it is.
    ConsoleSettings cs = Console_Settings();
    cs.newerMode = g_NewerMode;
    // The three pointers are saved across Console_Configure and put back, so a console that was
    // already redirected keeps its target.
    tagIConsole *mainC = MainConsole, *debugC = DebugConsole, *quietC = QuietConsole;
    Console_Configure(cs);
    MainConsole = mainC;
    DebugConsole = debugC;
    QuietConsole = quietC;

    QuietConsole->Output("Create Window\n");
    if (WindowWanted()) {
        WindowConfig wc = Window_GetConfig();
        // Running in a window takes out the full-screen bit alone, and only in the window's own
        // configuration. It has to be stored before Win32_CreateMainWindow, which chooses the
        // window style from it.
        wc.infoFlags = g_StartupSettings.inAWindow ? (g_GeneralHeader.infoFlags & ~INFO_FULLSCREEN)
                                                   : g_GeneralHeader.infoFlags;
        Window_SetConfig(wc);
        Win32_CreateMainWindow(g_GeneralHeader.windowWidth, g_GeneralHeader.windowHeight);
    }
    QuietConsole->Output("Init Graphics\n");
    if (!Runner_InitGraphics()) return false;
    QuietConsole->Output("IO Init\n");
    Call(g_Hooks.ioInit);
    QuietConsole->Output("Process Messages\n");
    Win32_ProcessMessages();
    QuietConsole->Output("Splash!\n");
    SplashSequence();
    QuietConsole->Output("Start Frame\n");
    Call(g_Hooks.startFrame);
    QuietConsole->Output("Part Create Textures\n");
    Call(g_Hooks.particleTextures);
    QuietConsole->Output("Debug Init Remote Interface\n");
    Call(g_Hooks.debuggerInit);
    QuietConsole->Output("VM Init\n");
    Call(g_Hooks.vmInit);
    QuietConsole->Output("Create Score Form\n");
    Call(g_Hooks.createScoreForm);
    QuietConsole->Output("Create Load Form\n");
    QuietConsole->Output("Do The Work\n");
    // A fixed seed before the load, so that random draws from here on repeat from start to start
    // until something seeds again.
    CRandom_Seed(kRestartRandomSeed);
    if (!LoadGameData()) {
        DebugConsole->Output("Failed to load the game\n");
        return false;
    }
    Variable_InitGlobalMarks();
    QuietConsole->Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    QuietConsole->Output("Run_Start\n");
    Run_Start();
    return true;
}

// The state test lets the start hook run once per run: a call while the game is running skips it
// but still lifts the debugger's pause and resets the frame timers.
void Run_Start() {
    if (Run_GetRunningState() == 0) {
        Run_SetRunningState(1);
        if (g_Hooks.runStartGame) {
            g_Hooks.runStartGame();
        } else {
            // Until rooms can run there is no first room to start: the game ends at the end of its
            // first frame, as a game whose room order is empty.
            RoomChangeCode = ROOM_CHANGE_END_GAME;
        }
    }
    // Sets the state again whatever the start hook left in it.
    Run_SetRunningState(1);
    g_RunState.pausedByDebugger = false;
    // Reset after the start hook, so the time spent in that hook lies before the new starting
    // point.
    Run_ResetFrameTimers();
    if (g_GeneralHeader.debuggerDisabled == 0 && g_Hooks.startProfiler) {
        // An empty file name is passed as null. Otherwise the hook gets a pointer into
        // g_StartupSettings, valid only as long as that string is unchanged.
        const std::string& f = g_StartupSettings.profileDumpFile;
        g_Hooks.startProfiler(f.empty() ? nullptr : f.c_str(), g_StartupSettings.profileDumpFrames);
    }
}

void Run_EndGame() { Call(g_Hooks.runEndGame); }

// The enum order is the release order, so moving an entry there changes what is still alive when a
// step runs. The slots stay filled, and a second call runs every step again; ReleaseWindow, for
// one, then finds no window and returns.
void ReleaseAllSubsystems() {
    for (int i = 0; i < RELEASE_STEP_COUNT; ++i) Call(g_ReleaseSteps[i]);
}

// The flag is kept here as well as passed on, so BoundsTesting answers even when no hook is set.
void SetBoundsTesting(bool on) {
    g_BoundsTesting = on;
    Call(g_Hooks.setBoundsTesting, on);
}
bool BoundsTesting() { return g_BoundsTesting; }

void Matrix_BuildIdentity(float m[16]) {
    // In the flat array the diagonal lies 5 apart, at 0, 5, 10 and 15.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void Run_SetCurrentRoom(void* room) { g_CurrentRoom = room; }
void* Run_GetCurrentRoom() { return g_CurrentRoom; }
bool Runner_IsMainThread() { return t_MainThreadMarker == 1; }

bool Splash_IsAvailable() {
    // SplashSequence calls showSplash without a test of its own and relies on this one.
    if (!g_Hooks.showSplash) return false;
    // The file name is appended directly, so the working folder has to end with a '/'.
    const std::string path = std::string(LoadGame_WorkingFolder()) + "splash.png";
    return OS_IsRegularFile(path.c_str());
}

// Fits an image of w by h into a buffer of W by H with its aspect kept, centred, as fractions of
// the buffer. A 1600x800 buffer (2.0) with a square image (1.0) gives width 0.5 and left 0.25; an
// 800x800 buffer with a 400x200 image gives height 0.5 and top 0.25. Equal aspects fill the
// buffer.
SplashRect Splash_Fit(float W, float H, float w, float h) {
    SplashRect r{0.0f, 0.0f, 1.0f, 1.0f};
    // A size of zero or less gives the full rectangle and keeps the divisions below from dividing
    // by zero.
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return r;
    const float buffer = W / H, image = w / h;
    if (buffer > image) {
        r.width = image / buffer;
        r.left = (1.0f - r.width) * 0.5f;
    } else if (buffer < image) {
        r.height = buffer / image;
        r.top = (1.0f - r.height) * 0.5f;
    }
    return r;
}
