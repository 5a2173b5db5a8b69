// The global built-in variables (script arguments, the running room with its backgrounds and views,
// score, lives and health, input, clock and frame rate, the event being performed, errors, the game's
// identity and folders) and the six platform variables, with the table's registration order.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/builtin_handler.h"
#include "core/code.h"

#include "core/fresh_state.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/ref_array.h"
#include "core/run_state.h"
#include "core/timing.h"
#include "core/value.h"
#include "core/value_convert.h"
#include "core/variable_registry.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_env.h"
#include "runner/command_line.h"
#include "core/run_state.h"
#include "runner/gen8_header.h"
#include "runner/save_area.h"
#include "runner/shell_state.h"
#include "world/builtin_variables.h"
#include "world/commands.h"
#include "world/event.h"
#include "world/run_values.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/step.h"
#include "world/world_hooks.h"
#include "assets/background_table.h"
#include "assets/background.h"
#include "gfx/surfaces.h"
#include "lib/fn_date.h"

namespace {
// Values held by the global variables that no other subsystem owns.
struct GlobalVariableState {
    // Read and written in this file by the font_texture_page_size accessors alone.
    int32_t fontTexturePageSize = 1024;
    int32_t eventAction = 0;
    int32_t eventData = -1;  // event_data: the map of the gesture event running, -1 outside one
    // Taken from the registry's count when Variable_BuiltIn_RegisterGlobal begins; until then it
    // is 0, which would class no id as an instance variable.
    int32_t globalStart = 0;  // the first id after the instance variables
};
// Private to this file, so the other parts of the runner reach these values through the four
// functions below or through the registered variables.
GlobalVariableState g_GlobalVariableState;
}  // namespace
// Hands over the struct as a whole, so a new field with a default initialiser needs no line here.
// globalStart is one of the fields and gets its working value from
// Variable_BuiltIn_RegisterGlobal.
void Variable_ResetGlobalState() { State_MakeFresh(&g_GlobalVariableState); }
void Variable_SetEventData(int32_t map) { g_GlobalVariableState.eventData = map; }
int32_t Variable_EventData() { return g_GlobalVariableState.eventData; }
int32_t Variable_GlobalStart() { return g_GlobalVariableState.globalStart; }

namespace {
// Answers true whatever the number, so a getter can store its result and report success in one
// expression.
bool SetReal(RValue* out, double d) {
    RValue_SetReal(out, d);
    return true;
}

// ---- arguments ----
bool GetArgumentRelative(CInstance*, int32_t, RValue* out) { return SetReal(out, Event_RelativeOn() ? 1 : 0); }
bool GetArgumentCount(CInstance*, int32_t, RValue* out) { return SetReal(out, Code_CurrentArgCount()); }

// The index is taken as it comes, not clamped: a missing index arrives as a negative number and is
// reported like one past the end. With two arguments, argument[1] is read and argument[2] is an
// error.
bool GetArgument(CInstance*, int32_t i, RValue* out) {
    if (i < 0 || i >= Code_CurrentArgCount() || !Code_CurrentArgs()) {
        Error_Report("illegal access of argument, argument is not provided to script", true);
        // The result is still given a value, so a caller that goes on after the report does not
        // read what out held before.
        RValue_SetUndefined(out);
        return true;
    }
    *out = Code_CurrentArgs()[i];
    return true;
}
// Only arguments the call provided exist: a write past them has no cell to go to and is dropped.
bool SetArgument(CInstance*, int32_t i, RValue* v) {
    // Any index outside 0 to 15, a missing one included, addresses argument 0. With two arguments
    // given, index -1 therefore writes argument 0, while index 5 keeps its value and is dropped by
    // the next check.
    if (i < 0 || i > 15) i = 0;
    if (i < Code_CurrentArgCount() && Code_CurrentArgs()) Code_CurrentArgs()[i] = *v;
    return true;
}
// Serves argument0 to argument15: N picks the argument at compile time and index picks an element
// inside its value, as in argument0[3]. An argument the call did not provide reads as undefined
// without an error report, unlike argument[N].
template <int N>
bool GetArgumentN(CInstance*, int32_t index, RValue* out) {
    if (Code_CurrentArgCount() > N && Code_CurrentArgs()) {
        // Gets the address of the cell in the running call's argument list, so the element is
        // taken from the current value, including one a script has written there earlier in the
        // call.
        Array_GetElement(out, &Code_CurrentArgs()[N], index);
    } else {
        RValue_SetUndefined(out);
    }
    return true;
}
// The counterpart of GetArgumentN: Array_SetValue is given the argument's own cell, so the write
// lands in the running call's list. For an argument not provided it does nothing and still reports
// success.
template <int N>
bool SetArgumentN(CInstance*, int32_t index, RValue* v) {
    if (Code_CurrentArgCount() > N && Code_CurrentArgs()) Array_SetValue(&Code_CurrentArgs()[N], v, index);
    return true;
}

// ---- constants ----
bool GetDebugMode(CInstance*, int32_t, RValue* out) { return SetReal(out, Runner_GeneralHeader().debuggerDisabled & 1 ? 0 : 1); }
bool GetPointerInvalid(CInstance*, int32_t, RValue* out) {
    // The kind and the payload are overwritten by hand below, so whatever out held must be let go
    // first; otherwise a reference to a string or an array would be lost.
    RValue_ReleaseToUndefined(out);
    out->kind = VALUE_PTR;
    // Written through the 64-bit member so that all bits of the pointer are set, which keeps it
    // distinct from pointer_null.
    out->v64 = -1;
    return true;
}
bool GetPointerNull(CInstance*, int32_t, RValue* out) {
    // Released first for the same reason as in GetPointerInvalid.
    RValue_ReleaseToUndefined(out);
    out->kind = VALUE_PTR;
    out->ptr = nullptr;
    return true;
}
bool GetUndefined(CInstance*, int32_t, RValue* out) {
    RValue_SetUndefined(out);
    return true;
}
bool GetZero(CInstance*, int32_t, RValue* out) { return SetReal(out, 0); }

// ---- the room ----
bool GetRoom(CInstance*, int32_t, RValue* out) { return SetReal(out, Step_State().currentRoom < 0 ? 0 : Step_State().currentRoom); }
// Meant for numbers: another kind gives its number (a string is parsed, never read as a double's bits).
bool SetRoom(CInstance*, int32_t, RValue* v) {
    // The number is rounded with halves to even, so 2.5 asks for room 2 and 3.5 for room 4; NaN
    // and numbers beyond 32 bits ask for room 0.
    Command_RoomGoto(Variable_RoundToInt(Variable_Number(v)));
    // A room change made by assigning the variable leaves transition kind 0, whatever
    // transition_kind was set to before.
    Run_SetTransitionKind(0);
    return true;
}
bool GetRoomFirst(CInstance*, int32_t, RValue* out) { return SetReal(out, Room_First()); }
bool GetRoomLast(CInstance*, int32_t, RValue* out) { return SetReal(out, Room_Last()); }
bool GetTransitionKind(CInstance*, int32_t, RValue* out) { return SetReal(out, Run_TransitionKind()); }
// The value is stored, a message goes to the console and the kind is put back to 0, so a script
// that reads transition_kind after writing it gets 0. The write itself counts as successful.
bool SetTransitionKind(CInstance*, int32_t, RValue* v) {
    Run_SetTransitionKind(Variable_RoundToInt(Variable_Number(v)));
    DebugConsole()->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    Run_SetTransitionKind(0);
    return true;
}
// Accepts the value and drops it. Paired with GetZero it lets scripts assign transition_steps
// without an error while the variable goes on reading 0.
bool SetIgnore(CInstance*, int32_t, RValue*) { return true; }

// The field is a template argument, so each room variable gets a plain function of its own that
// fits the registry's accessor signature. Without a running room it reads 0.
template <int32_t CRoom::*F>
bool GetRoomInt(CInstance*, int32_t, RValue* out) {
    const CRoom* r = Room_Running();
    return SetReal(out, r ? r->*F : 0);
}
// Rounds halves to even: 640.5 is stored as 640 and 641.5 as 642. Without a running room the value
// is dropped and the write still succeeds.
template <int32_t CRoom::*F>
bool SetRoomInt(CInstance*, int32_t, RValue* v) {
    if (CRoom* r = Room_Running()) r->*F = Variable_RoundToInt(Variable_Number(v));
    return true;
}
// For fields kept as a byte: any nonzero byte reads as 1, so scripts see just 0 or 1.
template <uint8_t CRoom::*F>
bool GetRoomFlag(CInstance*, int32_t, RValue* out) {
    const CRoom* r = Room_Running();
    return SetReal(out, r && r->*F ? 1 : 0);
}
// Stores 1 when the number rounds to 1 or more, else 0. So 0.6 sets the flag, while 0.5 (rounded
// to even 0), negative numbers, NaN and numbers beyond 32 bits clear it.
template <uint8_t CRoom::*F>
bool SetRoomFlag(CInstance*, int32_t, RValue* v) {
    if (CRoom* r = Room_Running()) r->*F = Variable_RoundedFlag(Variable_Number(v)) ? 1 : 0;
    return true;
}
// A caption may be null, both in a room that has none and after SetRoomCaption was given something
// other than a string; it reads as empty text then.
bool GetRoomCaption(CInstance*, int32_t, RValue* out) {
    const CRoom* r = Room_Running();
    RValue_SetString(out, r && r->caption ? r->caption : "");
    return true;
}
bool SetRoomCaption(CInstance*, int32_t, RValue* v) {
    CRoom* r = Room_Running();
    if (!r) return true;
    // The room owns its caption's memory: the old text is freed here and the new one is a
    // duplicate of the value's text, not a pointer into the value.
    MemoryManager_Free(r->caption);
    // Cleared before the kind is looked at, so a value that is not a string removes the caption
    // instead of leaving a pointer to freed memory.
    r->caption = nullptr;
    if (v->Kind() == VALUE_STRING) r->caption = String_Duplicate(RValue_GetText(v));
    return true;
}
// In the newer mode the speed belongs to the game and is the same in whichever room runs;
// otherwise each room holds its own and 0 is read when none is running. SetRoomSpeed makes the
// same choice and the two must stay in step.
bool GetRoomSpeed(CInstance*, int32_t, RValue* out) {
    if (Runner_NewerMode()) return SetReal(out, Run_GameSpeed());
    const CRoom* r = Room_Running();
    return SetReal(out, r ? r->speed : 0);
}
bool SetRoomSpeed(CInstance*, int32_t, RValue* v) {
    const double n = Variable_Number(v);
    // The test is on the rounded number: 0.6 passes as 1, while 0.5 rounds to 0 and is refused.
    // NaN and numbers beyond 32 bits also round to 0 here, so they are refused too.
    if (Variable_RoundToInt(n) < 1) {
        Error_Report("Trying to set the room speed to a value <= 0.", false);
        // One of the few ways a setter here can fail: false tells the caller that nothing was
        // stored.
        return false;
    }
    if (Runner_NewerMode()) {
        // The number is passed on unrounded, where the room's own field below takes a 32-bit
        // integer.
        Run_SetGameSpeed(n);
    } else if (CRoom* r = Room_Running()) {
        r->speed = Double_ToInt32(n);
    }
    return true;
}
bool GetBackgroundColour(CInstance*, int32_t, RValue* out) {
    const CRoom* r = Room_Running();
    return SetReal(out, r ? double(r->colour) : 0);
}
// The number passes through a signed 32-bit integer before it becomes unsigned: -1 is stored as
// 0xFFFFFFFF, but 4294967295 is outside the signed range and is stored as 0.
bool SetBackgroundColour(CInstance*, int32_t, RValue* v) {
    if (CRoom* r = Room_Running()) r->colour = uint32_t(Variable_RoundToInt(Variable_Number(v)));
    return true;
}
bool GetInstanceCount(CInstance*, int32_t, RValue* out) {
    const CRoom* r = Room_Running();
    return SetReal(out, r ? r->activeInstances.count : 0);
}
// Counts along the linked list of active instances, so a read costs time in proportion to the
// index and a script loop over all of them grows with the square of their number. The answer holds
// for the list as it is now: creating or removing instances can shift the positions.
bool GetInstanceId(CInstance*, int32_t i, RValue* out) {
    const CRoom* r = Room_Running();
    // The answer when no room is running or the index is outside the list; the index is not
    // clamped to element 0 as the background and view slots do.
    double id = -4;
    if (r && i >= 0 && i < r->activeInstances.count) {
        const CInstance* inst = r->activeInstances.first;
        // The check on inst ends the walk if the links run out before the count does, and -4 is
        // then returned.
        for (int32_t k = 0; k < i && inst; ++k) inst = inst->listNext;
        if (inst) id = inst->id;
    }
    return SetReal(out, id);
}

// ---- background and view slots of the running room ----
RoomBackground* Background(int32_t i) {
    // Null means that no room is running and nothing else: indices outside 0 to 7 give slot 0, so
    // callers have a single case to test for.
    CRoom* r = Room_Running();
    return r ? &r->backgrounds[Variable_ClampIndex(i, 8)] : nullptr;
}
RoomView* View(int32_t i) {
    // The same rule as for Background: null without a room, slot 0 for an index outside 0 to 7.
    CRoom* r = Room_Running();
    return r ? &r->views[Variable_ClampIndex(i, 8)] : nullptr;
}
// One getter for both kinds of slot. At turns the index into a slot, F names the field and T is
// its type, so each pairing becomes a separate function the table can point to. Without a running
// room it reads 0.
template <typename Slot, Slot* (*At)(int32_t), typename T, T Slot::*F>
bool GetSlot(CInstance*, int32_t i, RValue* out) {
    const Slot* s = At(i);
    return SetReal(out, s ? double(s->*F) : 0);
}
// How a slot field takes a value: 0 stored as a float, 1 rounded to an integer, 2 a rounded flag; with
// cull the view rectangles changed.
template <typename Slot, Slot* (*At)(int32_t), typename T, T Slot::*F, int How, bool Cull = false>
bool SetSlot(CInstance*, int32_t i, RValue* v) {
    Slot* s = At(i);
    // With no room the write is dropped before the value is converted, and the script goes on as
    // if it had succeeded.
    if (!s) return true;
    const double n = Variable_Number(v);
    // The conversion is chosen at compile time. For 2.5, How 0 keeps 2.5 in a float field, How 1
    // stores 2 and How 2 stores 1.
    if constexpr (How == 0) s->*F = T(n);
    else if constexpr (How == 1) s->*F = T(Variable_RoundToInt(n));
    else s->*F = T(Variable_RoundedFlag(n) ? 1 : 0);
    return true;
}
// These macros take the field's type from its declaration, so the table names just the field and
// the way of storing it. If a field changes type, T follows by itself, but its how number has to
// be checked by hand.
#define BG_GET(f) GetSlot<RoomBackground, Background, decltype(RoomBackground::f), &RoomBackground::f>
#define BG_SET(f, how) SetSlot<RoomBackground, Background, decltype(RoomBackground::f), &RoomBackground::f, how>
#define VIEW_GET(f) GetSlot<RoomView, View, decltype(RoomView::f), &RoomView::f>
#define VIEW_SET(f, how, cull) SetSlot<RoomView, View, decltype(RoomView::f), &RoomView::f, how, cull>

// The size is looked up from the background resource the slot shows at this moment, so it follows
// background_index and has no setter. No room or no such background reads as 0.
template <bool Height>
bool GetBackgroundSize(CInstance*, int32_t i, RValue* out) {
    const RoomBackground* b = Background(i);
    int32_t w = 0, h = 0;
    if (const CBackground* bg = b ? Background_Get(b->index) : nullptr) {
        w = bg->GetWidth();
        h = bg->GetHeight();
    }
    return SetReal(out, Height ? h : w);
}
bool GetViewCurrent(CInstance*, int32_t, RValue* out) { return SetReal(out, Run_ViewCurrent()); }

// ---- score, lives, health, captions ----
bool GetScore(CInstance*, int32_t, RValue* out) { return SetReal(out, Run_Score()); }
// Rounded to an integer, as lives are below; SetHealth passes its number on with the fraction.
bool SetScore(CInstance*, int32_t, RValue* v) {
    Run_SetScore(Variable_RoundToInt(Variable_Number(v)));
    return true;
}
bool GetLives(CInstance*, int32_t, RValue* out) { return SetReal(out, Run_Lives()); }
bool SetLives(CInstance*, int32_t, RValue* v) {
    Command_SetLives(int32_t(Variable_RoundToInt(Variable_Number(v))));
    return true;
}
bool GetHealth(CInstance*, int32_t, RValue* out) { return SetReal(out, Run_Health()); }
bool SetHealth(CInstance*, int32_t, RValue* v) {
    Command_SetHealth(Variable_Number(v));
    return true;
}
template <RunPanel P>
bool GetShow(CInstance*, int32_t, RValue* out) { return SetReal(out, Run_Shown(P) ? 1 : 0); }
template <RunPanel P>
bool SetShow(CInstance*, int32_t, RValue* v) {
    Run_SetShown(P, Variable_RoundedFlag(Variable_Number(v)));
    // Noted for the score panel alone, and also when the script hides it: what counts is that the
    // script has made the choice.
    if (P == RunPanel::Score) Run_SetShowScoreSetByScript(true);
    return true;
}
// Captions: unset captions read as empty text; a value that is not a string leaves the caption as it is.
template <RunPanel P>
bool GetCaption(CInstance*, int32_t, RValue* out) {
    RValue_SetString(out, Run_Caption(P) ? Run_Caption(P) : "");
    return true;
}
template <RunPanel P>
bool SetCaption(CInstance*, int32_t, RValue* v) {
    if (v->Kind() != VALUE_STRING) return true;
    Run_SetCaption(P, RValue_GetText(v));
    return true;
}
bool GetCursorSprite(CInstance*, int32_t, RValue* out) { return SetReal(out, Run_CursorSprite()); }
bool SetCursorSprite(CInstance*, int32_t, RValue* v) {
    Run_SetCursorSprite(Variable_RoundToInt(Variable_Number(v)));
    return true;
}

// ---- input ----
// Stand-ins for the variables whose owner sits above (see the header): 0 or empty text, no write.
bool ReadsZero(CInstance*, int32_t, RValue* out) { return SetReal(out, 0); }
bool ReadsEmptyText(CInstance*, int32_t, RValue* out) {
    RValue_SetString(out, "");
    return true;
}
// Reports success, so a script may assign these variables before their owner has put its accessors
// in; the value is lost.
bool WritesNothing(CInstance*, int32_t, RValue*) { return true; }

// ---- time and frame rate ----
bool GetFps(CInstance*, int32_t, RValue* out) { return SetReal(out, Run_Fps()); }
bool GetCurrentTime(CInstance*, int32_t, RValue* out) { return SetReal(out, double(Timing_Time() / 1000)); }
// 0 year, 1 month, 2 day, 3 weekday, 4 hour, 5 minute, 6 second.
template <int W>
bool GetDate(CInstance*, int32_t, RValue* out) {
    // Declared outside the branch because t may point to it and is read further down.
    std::tm local{};
    const std::tm* t = Date_GetNow();
    // Without a date from Date_GetNow the system clock is read at each call. Scripts that read
    // year, month and day one after another then get separate moments, which can fall on two sides
    // of midnight.
    if (!t) {
        OS_LocalTime(int64_t(std::time(nullptr)), &local);
        t = &local;
    }
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The
    // weekday is passed on as it is, with 0 for Sunday. The order of this list is what W indexes.
    const int v[7] = {t->tm_year + 1900, t->tm_mon + 1, t->tm_mday, t->tm_wday, t->tm_hour, t->tm_min, t->tm_sec};
    return SetReal(out, v[W]);
}

// ---- events and errors ----
bool GetEventType(CInstance*, int32_t, RValue* out) { return SetReal(out, Error_EventContext().eventType); }
bool GetEventNumber(CInstance*, int32_t, RValue* out) { return SetReal(out, Error_EventContext().eventSubtype); }
bool GetEventObject(CInstance*, int32_t, RValue* out) { return SetReal(out, Error_EventContext().objectIndex); }
bool GetEventAction(CInstance*, int32_t, RValue* out) { return SetReal(out, g_GlobalVariableState.eventAction); }
bool GetErrorOccurred(CInstance*, int32_t, RValue* out) { return SetReal(out, Error_Occurred() ? 1 : 0); }
// Meant for numbers: another kind gives its number.
bool SetErrorOccurred(CInstance*, int32_t, RValue* v) {
    // The raw number is compared, with no rounding: 0.5 sets the flag here, though it would clear
    // a flag that goes through Variable_RoundedFlag. NaN compares false and clears it.
    Error_SetOccurred(Variable_Number(v) >= 0.5);
    return true;
}
bool GetErrorLast(CInstance*, int32_t, RValue* out) {
    const char* t = Error_LastText();
    RValue_SetString(out, t ? t : "");
    return true;
}
bool SetErrorLast(CInstance*, int32_t, RValue* v) {
    // Hands over the value's string holder rather than its text. A value of another kind has no
    // such holder in that field, so it must not get this far and leaves the last error as it is.
    if (v->Kind() == VALUE_STRING) Error_SetLastHolder(v->pRefString);
    return true;
}

// ---- the game, folders, graphics ----
bool GetGameId(CInstance*, int32_t, RValue* out) { return SetReal(out, Runner_GeneralHeader().gameId); }
bool GetGameGuid(CInstance*, int32_t, RValue* out) {
    RValue_SetString(out, "");
    return true;
}
bool GetDisplayName(CInstance*, int32_t, RValue* out) {
    RValue_SetString(out, Runner_GeneralHeader().displayName ? Runner_GeneralHeader().displayName : "");
    return true;
}
bool GetProjectName(CInstance*, int32_t, RValue* out) {
    RValue_SetString(out, Runner_GeneralHeader().gameName ? Runner_GeneralHeader().gameName : "");
    return true;
}
bool GetSaveId(CInstance*, int32_t, RValue* out) {
    Variable_SetDirectoryString(out, LoadSave_SaveFolder().c_str());
    return true;
}
// Cuts a path after its last separator and keeps the separator: /games/demo/data.bin gives
// /games/demo/. Without a separator, or with the last one at the very start, the result is empty,
// and Variable_SetDirectoryString leaves it empty.
std::string FolderOf(const std::string& path) {
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos || at == 0 ? std::string() : path.substr(0, at + 1);
}
bool GetWorkingDirectory(CInstance*, int32_t, RValue* out) {
    Variable_SetDirectoryString(out, FolderOf(Runner_GameFilePath()).c_str());
    return true;
}
bool GetTempDirectory(CInstance*, int32_t, RValue* out) {
    const char* t = OS_GetEnv("TMPDIR");
    // A variable that is set but empty counts as not set; otherwise the directory would read as
    // empty text. The fallback reads as /tmp/ once the separator is appended.
    Variable_SetDirectoryString(out, t && t[0] ? t : "/tmp");
    return true;
}
bool GetProgramDirectory(CInstance*, int32_t, RValue* out) {
    Variable_SetDirectoryString(out, FolderOf(GetProgramPath()).c_str());
    return true;
}
bool GetAppSurface(CInstance*, int32_t, RValue* out) { return SetReal(out, GR_AppSurface().id); }
bool GetFontPageSize(CInstance*, int32_t, RValue* out) { return SetReal(out, g_GlobalVariableState.fontTexturePageSize); }
bool SetFontPageSize(CInstance*, int32_t, RValue* v) {
    // Converted as an argument of a built-in function is, not by the rounding the other setters
    // here share.
    g_GlobalVariableState.fontTexturePageSize = BuiltinArgs{v, 1}.Int();
    return true;
}

// ---- platform ----
template <int V>
bool GetConstant(CInstance*, int32_t, RValue* out) { return SetReal(out, V); }
bool GetOsVersion(CInstance*, int32_t, RValue* out) {
    // The kernel's major and minor release as major << 16 | minor, as the desktop systems report theirs.
    int major = 0, minor = 0;
    // Both numbers stay 0 when there is no release text or it does not start with digits; text
    // after the second number is ignored. A release beginning 3.2 gives 3 * 65536 + 2 = 196610.
    if (const char* release = OS_KernelRelease()) std::sscanf(release, "%d.%d", &major, &minor);
    return SetReal(out, double((major << 16) | minor));
}
bool GetBrowserWidth(CInstance*, int32_t, RValue* out) {
    // With no browser around the game, the window width in the game's header stands for the
    // browser's.
    return SetReal(out, Runner_GeneralHeader().windowWidth);
}
bool GetBrowserHeight(CInstance*, int32_t, RValue* out) {
    return SetReal(out, Runner_GeneralHeader().windowHeight);
}
}  // namespace

// ---- conversions ----
double Variable_Number(const RValue* v) { return v->Kind() == VALUE_REAL ? v->val : RValue_ToReal(v); }

int32_t Variable_RoundToInt(double d) {
    // Only NaN differs from itself. It has to be caught here because both range comparisons below
    // are false for it, and converting it to an integer is undefined.
    if (!(d == d)) return 0;
    // nearbyint follows the current rounding mode, and halves go to even in the default one: 2.5
    // gives 2, 3.5 gives 4 and -0.5 gives 0. Code that changes the mode would change every setter
    // that rounds through here.
    const double r = std::nearbyint(d);
    // Tested after rounding, since rounding can leave the range: 2147483647.4 becomes 2147483647
    // and is kept, while 2147483647.5 becomes 2147483648 and gives 0. The cast below is defined
    // for whatever passes.
    if (r < -2147483648.0 || r > 2147483647.0) return 0;
    return int32_t(r);
}
// Narrowing can change the outcome: 16777217 becomes 16777216, and 0.5000000001 becomes 0.5 and
// then 0, where Variable_RoundToInt alone gives 1. The largest 32-bit integer narrows to
// 2147483648, which is out of range and gives 0.
int32_t Variable_RoundAsFloat(double d) { return Variable_RoundToInt(double(float(d))); }

void Variable_SetDirectoryString(RValue* out, const char* path) {
    std::string text = path ? path : "";
    // Empty text, which a null path also becomes, gets no separator: a folder that is not known
    // must not turn into the root directory.
    if (!text.empty() && text.back() != '/' && text.back() != '\\') text += '/';
    RValue_SetString(out, text.c_str());
}

void Variable_BuiltIn_Init() {
    // The registry is emptied first so that a second call starts numbering from the beginning and
    // gives each variable the id it had before. The instance variables must come next, because the
    // global registration takes its start from their count.
    BuiltinVariable_FreeAll();
    Variable_BuiltIn_RegisterInstance();
    Variable_BuiltIn_RegisterGlobal();
}

void Variable_BuiltIn_RegisterGlobal() {
    // Must be read before the first add below: at this point the registry holds just the instance
    // variables, so its count is the first global id.
    g_GlobalVariableState.globalStart = BuiltinVariable_Count();
    auto add = BuiltinVariable_Add;
    // The order of these lines sets the ids, so a line inserted or moved shifts every id after it.
    // A line added here also needs BUILTIN_GLOBAL_VARIABLE_COUNT raised, which now matches the 118
    // lines before the platform call. A null in the last place registers a variable without a
    // setter.
    add("argument_relative", GetArgumentRelative, nullptr);
    add("argument", GetArgument, SetArgument);
    add("argument0", GetArgumentN<0>, SetArgumentN<0>);
    add("argument1", GetArgumentN<1>, SetArgumentN<1>);
    add("argument2", GetArgumentN<2>, SetArgumentN<2>);
    add("argument3", GetArgumentN<3>, SetArgumentN<3>);
    add("argument4", GetArgumentN<4>, SetArgumentN<4>);
    add("argument5", GetArgumentN<5>, SetArgumentN<5>);
    add("argument6", GetArgumentN<6>, SetArgumentN<6>);
    add("argument7", GetArgumentN<7>, SetArgumentN<7>);
    add("argument8", GetArgumentN<8>, SetArgumentN<8>);
    add("argument9", GetArgumentN<9>, SetArgumentN<9>);
    add("argument10", GetArgumentN<10>, SetArgumentN<10>);
    add("argument11", GetArgumentN<11>, SetArgumentN<11>);
    add("argument12", GetArgumentN<12>, SetArgumentN<12>);
    add("argument13", GetArgumentN<13>, SetArgumentN<13>);
    add("argument14", GetArgumentN<14>, SetArgumentN<14>);
    add("argument15", GetArgumentN<15>, SetArgumentN<15>);
    add("argument_count", GetArgumentCount, nullptr);
    add("debug_mode", GetDebugMode, nullptr);
    add("pointer_invalid", GetPointerInvalid, nullptr);
    add("pointer_null", GetPointerNull, nullptr);
    add("undefined", GetUndefined, nullptr);
    add("room", GetRoom, SetRoom);
    add("room_first", GetRoomFirst, nullptr);
    add("room_last", GetRoomLast, nullptr);
    add("transition_kind", GetTransitionKind, SetTransitionKind);
    add("transition_steps", GetZero, SetIgnore);
    add("score", GetScore, SetScore);
    add("lives", GetLives, SetLives);
    add("health", GetHealth, SetHealth);
    add("game_id", GetGameId, nullptr);
    add("game_guid", GetGameGuid, nullptr);
    add("game_display_name", GetDisplayName, nullptr);
    add("game_project_name", GetProjectName, nullptr);
    add("game_save_id", GetSaveId, nullptr);
    add("working_directory", GetWorkingDirectory, nullptr);
    add("temp_directory", GetTempDirectory, nullptr);
    add("program_directory", GetProgramDirectory, nullptr);
    add("instance_count", GetInstanceCount, nullptr);
    add("instance_id", GetInstanceId, nullptr);
    add("room_width", GetRoomInt<&CRoom::width>, SetRoomInt<&CRoom::width>);
    add("room_height", GetRoomInt<&CRoom::height>, SetRoomInt<&CRoom::height>);
    add("room_caption", GetRoomCaption, SetRoomCaption);
    add("room_speed", GetRoomSpeed, SetRoomSpeed);
    add("room_persistent", GetRoomFlag<&CRoom::persistent>, SetRoomFlag<&CRoom::persistent>);
    // Both spellings are entries with ids of their own but share their accessors and the room's
    // field, so a write through one is seen through the other.
    add("background_color", GetBackgroundColour, SetBackgroundColour);
    add("background_showcolor", GetRoomFlag<&CRoom::showColour>, SetRoomFlag<&CRoom::showColour>);
    add("background_colour", GetBackgroundColour, SetBackgroundColour);
    add("background_showcolour", GetRoomFlag<&CRoom::showColour>, SetRoomFlag<&CRoom::showColour>);
    // The second argument of BG_SET is the how of SetSlot: flags use 2, indices and colours 1, and
    // positions, scales, speeds and alpha 0.
    add("background_visible", BG_GET(visible), BG_SET(visible, 2));
    add("background_foreground", BG_GET(foreground), BG_SET(foreground, 2));
    add("background_index", BG_GET(index), BG_SET(index, 1));
    add("background_x", BG_GET(x), BG_SET(x, 0));
    add("background_y", BG_GET(y), BG_SET(y, 0));
    add("background_width", GetBackgroundSize<false>, nullptr);
    add("background_height", GetBackgroundSize<true>, nullptr);
    add("background_htiled", BG_GET(htiled), BG_SET(htiled, 2));
    add("background_vtiled", BG_GET(vtiled), BG_SET(vtiled, 2));
    add("background_xscale", BG_GET(xscale), BG_SET(xscale, 0));
    add("background_yscale", BG_GET(yscale), BG_SET(yscale, 0));
    add("background_hspeed", BG_GET(hspeed), BG_SET(hspeed, 0));
    add("background_vspeed", BG_GET(vspeed), BG_SET(vspeed, 0));
    add("background_blend", BG_GET(blend), BG_SET(blend, 1));
    add("background_alpha", BG_GET(alpha), BG_SET(alpha, 0));
    add("view_enabled", GetRoomFlag<&CRoom::enableViews>, SetRoomFlag<&CRoom::enableViews>);
    add("view_current", GetViewCurrent, nullptr);
    add("view_visible", VIEW_GET(visible), VIEW_SET(visible, 2, false));
    // The view's rectangle in the room is stored with its fraction, while the port below is
    // rounded to whole numbers.
    add("view_xview", VIEW_GET(xview), VIEW_SET(xview, 0, true));
    add("view_yview", VIEW_GET(yview), VIEW_SET(yview, 0, true));
    add("view_wview", VIEW_GET(wview), VIEW_SET(wview, 0, true));
    add("view_hview", VIEW_GET(hview), VIEW_SET(hview, 0, true));
    add("view_xport", VIEW_GET(xport), VIEW_SET(xport, 1, true));
    add("view_yport", VIEW_GET(yport), VIEW_SET(yport, 1, true));
    add("view_wport", VIEW_GET(wport), VIEW_SET(wport, 1, true));
    add("view_hport", VIEW_GET(hport), VIEW_SET(hport, 1, true));
    add("view_angle", VIEW_GET(angle), VIEW_SET(angle, 0, true));
    add("view_hborder", VIEW_GET(hborder), VIEW_SET(hborder, 1, false));
    add("view_vborder", VIEW_GET(vborder), VIEW_SET(vborder, 1, false));
    // View speeds are rounded, unlike the background speeds above: 0.5 becomes 0 and 1.5 becomes
    // 2.
    add("view_hspeed", VIEW_GET(hspeed), VIEW_SET(hspeed, 1, false));
    add("view_vspeed", VIEW_GET(vspeed), VIEW_SET(vspeed, 1, false));
    add("view_object", VIEW_GET(object), VIEW_SET(object, 1, false));
    add("view_surface_id", VIEW_GET(surfaceId), VIEW_SET(surfaceId, 1, false));
    add("view_camera", VIEW_GET(cameraId), VIEW_SET(cameraId, 1, false));
    add("mouse_x", ReadsZero, nullptr);
    add("mouse_y", ReadsZero, nullptr);
    add("mouse_button", ReadsZero, WritesNothing);
    add("mouse_lastbutton", ReadsZero, WritesNothing);
    add("keyboard_key", ReadsZero, WritesNothing);
    add("keyboard_lastkey", ReadsZero, WritesNothing);
    add("keyboard_lastchar", ReadsEmptyText, WritesNothing);
    add("keyboard_string", ReadsEmptyText, WritesNothing);
    add("cursor_sprite", GetCursorSprite, SetCursorSprite);
    add("show_score", GetShow<RunPanel::Score>, SetShow<RunPanel::Score>);
    add("show_lives", GetShow<RunPanel::Lives>, SetShow<RunPanel::Lives>);
    add("show_health", GetShow<RunPanel::Health>, SetShow<RunPanel::Health>);
    add("caption_score", GetCaption<RunPanel::Score>, SetCaption<RunPanel::Score>);
    add("caption_lives", GetCaption<RunPanel::Lives>, SetCaption<RunPanel::Lives>);
    add("caption_health", GetCaption<RunPanel::Health>, SetCaption<RunPanel::Health>);
    add("fps", GetFps, nullptr);
    add("fps_real", ReadsZero, nullptr);
    add("current_time", GetCurrentTime, nullptr);
    add("current_year", GetDate<0>, nullptr);
    add("current_month", GetDate<1>, nullptr);
    add("current_day", GetDate<2>, nullptr);
    add("current_weekday", GetDate<3>, nullptr);
    add("current_hour", GetDate<4>, nullptr);
    add("current_minute", GetDate<5>, nullptr);
    add("current_second", GetDate<6>, nullptr);
    add("event_type", GetEventType, nullptr);
    add("event_number", GetEventNumber, nullptr);
    add("event_object", GetEventObject, nullptr);
    add("event_action", GetEventAction, nullptr);
    add("secure_mode", GetZero, nullptr);
    add("error_occurred", GetErrorOccurred, SetErrorOccurred);
    add("error_last", GetErrorLast, SetErrorLast);
    add("application_surface", GetAppSurface, nullptr);
    add("font_texture_page_size", GetFontPageSize, SetFontPageSize);
    // Registered last, so the platform ids follow all the others: with 85 instance and 118 global
    // variables before it, os_type gets id 203.
    Variable_BuiltIn_RegisterPlatform();
}

// This system's own values: Linux (os_linux, 6), a desktop device (0), the kernel release, no browser.
void Variable_BuiltIn_RegisterPlatform() {
    // The constant is a template argument, so a fixed value needs no getter of its own.
    BuiltinVariable_Add("os_type", GetConstant<6>, nullptr);
    BuiltinVariable_Add("os_device", GetConstant<-1>, nullptr);
    BuiltinVariable_Add("os_version", GetOsVersion, nullptr);
    BuiltinVariable_Add("os_browser", GetConstant<-1>, nullptr);
    BuiltinVariable_Add("browser_width", GetBrowserWidth, nullptr);
    BuiltinVariable_Add("browser_height", GetBrowserHeight, nullptr);
}
