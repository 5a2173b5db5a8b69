// Statistics and achievements: refused until Steam has sent the user's statistics; writes mark a store
// that the step's pump makes once.
#include <memory>

#include "core/console.h"
#include "io/steam.h"
#include "io/steam_builtins.h"
#include "io/steam_internal.h"
#include "io/steam_leaderboards.h"
#include "core/fresh_state.h"

namespace {
// Both flags go back to false at init and at shutdown. statsReceived is raised by the `received`
// callback and opens the builtins; storePending gathers the writes of a step, so ten changed stats
// still cost one store.
struct UserStatsState {
    bool statsReceived = false;
    bool storePending = false;
};
UserStatsState g_Stats;

// Compares all 64 bits of the callback's game id with the app id, so an id with upper bits set
// does not match. Without a utils interface nothing matches, and the callback is dropped.
bool StatsForThisGame(uint64_t gameId) {
    const SSteamInterfaces& i = Steam_Interfaces();
    return i.utils && gameId == uint64_t(i.utils->GetAppID());
}

// Lives from init to shutdown through g_StatCallbacks. `received` is the one that changes state;
// the other two report to the console.
struct UserStatCallbacks {
    SteamCallback<UserStatsStored_t> stored{[](const UserStatsStored_t& r) {
        if (!StatsForThisGame(r.m_nGameID)) return;
        if (r.m_eResult == kSteamResultOK)
            MainConsole()->Output("StoreStats - success\n");
        else if (r.m_eResult == kSteamResultInvalidParam)
            MainConsole()->Output("StoreStats - some failed to validate\n");
        else
            MainConsole()->Output("Error storing stats\n");
    }};
    SteamCallback<UserAchievementStored_t> achievementStored{[](const UserAchievementStored_t& r) {
        if (StatsForThisGame(r.m_nGameID)) MainConsole()->Output("achievement store SUCCESS\n");
    }};
    // A failure leaves statsReceived as it was: if no success came before, the reads and writes go
    // on answering 0.
    SteamCallback<UserStatsReceived_t> received{[](const UserStatsReceived_t& r) {
        if (!StatsForThisGame(r.m_nGameID)) return;
        if (r.m_eResult == kSteamResultOK) {
            MainConsole()->Output("Received stats and achievements from Steam\n");
            g_Stats.statsReceived = true;
        } else {
            MainConsole()->Output("RequestStats - failed: %d\n", r.m_eResult);
        }
    }};
};
std::unique_ptr<UserStatCallbacks> g_StatCallbacks;

ISteamUserStats* Stats() { return Steam_Interfaces().userStats; }

// The value of a write: 1 with a store marked when Steam's copy took it.
void Written(RValue& result, bool ok) {
    // Raised here but not lowered on failure: a refused write must not drop the store that an
    // earlier one still waits for.
    if (ok) g_Stats.storePending = true;
    RValue_SetReal(&result, ok ? 1 : 0);
}

// Not initialised: -1; statistics not received: 0 (both true: the handler has its answer).
bool Refused(RValue& result) {
    // Tested first, so that scripts can tell "no Steam" (-1) from "not yet" (0). A failed read
    // also gives 0; steam_stats_ready tells the two apart.
    if (!Steam_IsInitialised()) {
        RValue_SetReal(&result, -1);
        return true;
    }
    if (!g_Stats.statsReceived) {
        RValue_SetReal(&result, 0);
        return true;
    }
    return false;
}
}  // namespace

// The callbacks and the fresh flags must be in place before RequestCurrentStats: a reset after the
// request could wipe out its answer.
void Steam_UserStats_Init() {
    g_StatCallbacks = std::make_unique<UserStatCallbacks>();
    Leaderboards_Init();
    State_MakeFresh(&g_Stats);
    if (Stats()) Stats()->RequestCurrentStats();
}

// When StoreStats returns false the mark stays, so the next call tries again.
void Steam_UserStats_Process() {
    if (!g_Stats.statsReceived || !g_Stats.storePending) return;
    MainConsole()->Output("StoreStats called\n");
    if (Stats()->StoreStats()) g_Stats.storePending = false;
}

// The callbacks go first, so that none of them can raise a flag after the reset.
void Steam_UserStats_Shutdown() {
    g_StatCallbacks.reset();
    Leaderboards_Shutdown();
    State_MakeFresh(&g_Stats);
}

QD_BUILTIN(F_steam_stats_ready) {
    if (!Steam_IsInitialised()) return RValue_SetReal(&result, -1);
    RValue_SetReal(&result, g_Stats.statsReceived ? 1 : 0);
}

// A locked achievement and a name that Steam does not know both read as 0.
QD_BUILTIN(F_steam_get_achievement) {
    if (Refused(result)) return;
    bool achieved = false;
    const bool ok = Stats()->GetAchievement(BuiltinArgs{args, argc}.TextOrEmpty(), &achieved);
    RValue_SetReal(&result, ok && achieved ? 1 : 0);
}

QD_BUILTIN(F_steam_set_achievement) {
    if (Refused(result)) return;
    Written(result, Stats()->SetAchievement(BuiltinArgs{args, argc}.TextOrEmpty()));
}

QD_BUILTIN(F_steam_clear_achievement) {
    if (Refused(result)) return;
    Written(result, Stats()->ClearAchievement(BuiltinArgs{args, argc}.TextOrEmpty()));
}

QD_BUILTIN(F_steam_get_stat_int) {
    if (Refused(result)) return;
    // The type of this variable picks the whole-number overload of GetStat; GetFloatStat passes a
    // float to reach the other one.
    int32_t value = 0;
    const bool ok = Stats()->GetStat(BuiltinArgs{args, argc}.TextOrEmpty(), &value);
    RValue_SetReal(&result, ok ? value : 0);
}

namespace {
// Serves average-rate stats too, since Steam hands their computed average back as a float.
void GetFloatStat(RValue& result, int argc, RValue* args) {
    if (Refused(result)) return;
    float value = 0;
    const bool ok = Stats()->GetStat(BuiltinArgs{args, argc}.TextOrEmpty(), &value);
    RValue_SetReal(&result, ok ? double(value) : 0);
}
}  // namespace

QD_BUILTIN(F_steam_get_stat_float) { GetFloatStat(result, argc, args); }
QD_BUILTIN(F_steam_get_stat_avg_rate) { GetFloatStat(result, argc, args); }

namespace {
// A stat's new value (whole or real, as `read` takes it from the second argument) handed to the library.
template <typename Read>
void SetStat(RValue& result, RValue* args, int argc, Read read) {
    if (Refused(result)) return;
    BuiltinArgs a{args, argc};
    // Read in a statement of its own because each read moves the cursor on: as two arguments of
    // one call, name and value could be read in either order.
    const char* name = a.TextOrEmpty();
    Written(result, Stats()->SetStat(name, read(a)));
}
}  // namespace

// The lambda's return type picks the SetStat overload: a.Int() the whole one, the cast to float in
// the builtin below the real one.
QD_BUILTIN(F_steam_set_stat_int) { SetStat(result, args, argc, [](BuiltinArgs& a) { return a.Int(); }); }
QD_BUILTIN(F_steam_set_stat_float) { SetStat(result, args, argc, [](BuiltinArgs& a) { return float(a.Real()); }); }

// Hands over the amount gained and the time it took, not a finished rate; Steam keeps the running
// average.
QD_BUILTIN(F_steam_set_stat_avg_rate) {
    if (Refused(result)) return;
    BuiltinArgs a{args, argc};
    const char* name = a.TextOrEmpty();
    const float count = float(a.Real());
    const double length = a.Real();
    Written(result, Stats()->UpdateAvgRateStat(name, count, length));
}

// The two resets write no result in any case.
namespace {
// Marks the store itself instead of through Written, which would also write a result.
void ResetAll(bool achievementsToo) {
    if (!Steam_IsInitialised() || !g_Stats.statsReceived) return;
    if (Stats()) Stats()->ResetAllStats(achievementsToo);
    g_Stats.storePending = true;
}
}  // namespace
QD_BUILTIN(F_steam_reset_all_stats) { ResetAll(false); }
QD_BUILTIN(F_steam_reset_all_stats_achievements) { ResetAll(true); }
