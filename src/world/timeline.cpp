/*
 * Keeps the table of time lines and runs their moments. Loading fills a separate table and moves
 * it into place only when the whole read succeeds; the prepare pass then compiles the moments that
 * hold events, and TimeLine_PerformMoment runs one moment, chosen by its position and not by its
 * time. Inside a time line the times and the entries are two parallel vectors, so each insertion
 * or removal touches both at the same position.
 */
#include "world/timeline.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/asset_table.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "core/script.h"
#include "core/value.h"
#include "runner/asset_file.h"
#include "core/run_state.h"
#include "world/commands.h"
#include "world/event.h"

namespace {
// The time-line table; time lines added at run time are named "__newtimeline%d".
struct TimeLineTableState {
    AssetTable<CTimeLine> timelines;
};
TimeLineTableState g_TimeLineTable;
AssetTable<CTimeLine>& TimeLines() { return g_TimeLineTable.timelines; }
}  // namespace

// Defined here because the header only declares CEvent; delete needs the complete type to run its
// destructor.
void TimeLineEventDeleter::operator()(CEvent* e) const { delete e; }

bool CTimeLine::Load(const ObjectChunkView& chunk, uint32_t record) {
    Clear();
    uint32_t m = 0;
    // The count is at offset 4 and the pairs start at 8, so 3 moments end at offset 32. The sums
    // are 64-bit, so a huge count cannot wrap past the check, and nothing is resized before it
    // passes.
    if (!chunk.U32(uint64_t(record) + 4, &m) || !chunk.Holds(uint64_t(record) + 8, uint64_t(m) * 8) ||
        !chunk.Claim(m + 1ull, 8))
        return false;
    times_.resize(m);
    events_.resize(m);
    for (uint32_t j = 0; j < m; ++j) {
        uint32_t at = 0;
        // The range was checked above, so these reads are not tested again. Pair 2 has its time at
        // offset 24 and its event offset at 28.
        chunk.I32(uint64_t(record) + 8 + 8ull * j, &times_[j]);
        chunk.U32(uint64_t(record) + 12 + 8ull * j, &at);
        TimeLineEvent e(new CEvent());
        if (!e->Load(chunk, at)) {
            Clear();
            return false;
        }
        events_[j] = std::move(e);
    }
    return true;
}

void CTimeLine::Clear() {
    times_.clear();
    events_.clear();
}

// The pointer goes into the vector, so adding or deleting a moment can leave it dangling.
const TimeLineEntry* CTimeLine::GetEvent(int32_t i) const {
    return i >= 0 && i < GetCount() ? &events_[size_t(i)] : nullptr;
}

int32_t CTimeLine::GetMomentTime(int32_t i) const { return i >= 0 && i < GetCount() ? times_[size_t(i)] : 0; }

int32_t CTimeLine::FindTime(int32_t t) const {
    for (size_t i = 0; i < times_.size(); ++i)
        if (times_[i] == t) return int32_t(i);
    return -1;
}

// The scan stops at the first match, so the answer relies on ascending times. With 10, 20 and 30,
// time 15 gives 1 and time 31 gives 3.
int32_t CTimeLine::FindMoment(double t) const {
    for (size_t i = 0; i < times_.size(); ++i)
        if (double(times_[i]) >= t) return int32_t(i);
    return GetCount();
}

int32_t CTimeLine::FindLastMoment(double t) const {
    for (size_t i = times_.size(); i-- > 0;)
        if (double(times_[i]) <= t) return int32_t(i);
    return -1;
}

void CTimeLine::AddMomentScript(int32_t t, int32_t script) {
    // With times 10 and 30, adding 20 finds position 0 and inserts at 1. In an empty time line -1
    // becomes position 0.
    const int32_t last = FindLastMoment(t);
    if (last >= 0 && times_[size_t(last)] == t) return;
    const size_t at = size_t(last + 1);
    times_.insert(times_.begin() + ptrdiff_t(at), t);
    events_.insert(events_.begin() + ptrdiff_t(at), TimeLineEntry{TimeLineScript{script}});
}

void CTimeLine::DeleteMoment(int32_t t) {
    if (times_.empty()) return;  // nothing to find, nothing to remove
    int32_t i = FindMoment(t);
    // For a time past the last moment the index is pulled back to the last one, whose time then
    // fails the equality test.
    if (i >= GetCount()) i = GetCount() - 1;
    if (times_[size_t(i)] != t) return;
    times_.erase(times_.begin() + i);
    events_.erase(events_.begin() + i);
}

bool CTimeLine::Prepare() {
    // A moment that does not compile is reported as the time line's moment (the context stays as the
    // last compiled moment's).
    for (size_t i = 0; i < times_.size(); ++i) {
        Error_EnterContext({Error_EventContext().objectIndex, 100000, times_[i]});
        // Script moments hold only an index and are skipped. The first failure ends the pass.
        if (auto* e = std::get_if<TimeLineEvent>(&events_[i]); e && *e && !(*e)->Compile()) return false;
    }
    return true;
}

// ---------------------------------------------------------------- the table

void TimeLine_Init() { TimeLines().Clear(); }

bool TimeLine_Load(const ChunkContext& chunk) {
    AssetTable<CTimeLine> loaded;
    const bool read = ObjectChunk_ReadRecords(
        chunk, "TimeLine_Load", "time line", &loaded,
        [&loaded](const ObjectChunkView& v, const AssetView& file, uint32_t i, uint32_t at) {
            uint32_t nameAt = 0;
            const char* name = nullptr;
            auto tl = std::make_unique<CTimeLine>();
            if (!v.U32(at, &nameAt) || !file.String(nameAt, &name) || !tl->Load(v, at)) return false;
            loaded.Put(int32_t(i), std::move(tl), name);
            return true;
        });
    if (!read) return false;
    TimeLines() = std::move(loaded);
    return true;
}

bool TimeLine_Prepare() {
    for (int32_t i = 0; i < TimeLines().Count(); ++i) {
        CTimeLine* tl = TimeLines().Get(i);
        if (!tl) continue;
        // Sets the index that CTimeLine::Prepare reads back from the context for its own entries.
        Error_EnterContext({i, Error_EventContext().eventType, Error_EventContext().eventSubtype});
        if (!tl->Prepare()) return false;
    }
    return true;
}

CTimeLine* TimeLine_Get(int32_t index) { return TimeLines().Get(index); }
bool TimeLine_Exists(int32_t index) { return TimeLines().Exists(index); }
int32_t TimeLine_Find(const char* name) { return TimeLines().Find(name); }
const char* TimeLine_GetName(int32_t index) { return TimeLines().Name(index); }
int32_t TimeLine_Count() { return TimeLines().Count(); }
int32_t TimeLine_Add() { return TimeLines().Append(std::make_unique<CTimeLine>(), "__newtimeline"); }

// The slots after a deleted time line move down one index.
bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    TimeLines().Erase(index);
    return true;
}

void TimeLine_Free() { TimeLines().Clear(); }

void TimeLine_PerformMoment(CInstance* inst, CInstance* other, int32_t timeline, int32_t moment) {
    if (Run_RoomChangeRequest() != ROOM_CHANGE_NONE) return;
    const CTimeLine* tl = TimeLine_Get(timeline);
    const TimeLineEntry* entry = tl ? tl->GetEvent(moment) : nullptr;
    if (!entry || std::holds_alternative<std::monostate>(*entry)) return;
    // Entered only after the early returns, so each path from here reaches the matching leave.
    const ErrorEventContext saved = Error_EnterContext({timeline, 100000, tl->GetMomentTime(moment)});
    if (const auto* s = std::get_if<TimeLineScript>(entry)) {
        RValue result;
        Script_Perform(s->index, inst, other, 0, &result, nullptr);
        // The script's return value is not used, but it may hold a reference and has to be
        // released.
        RValue_ReleaseToUndefined(&result);
    } else if (const auto* e = std::get_if<TimeLineEvent>(entry); e && *e) {
        (*e)->Execute(inst, other);
    }
    Error_LeaveContext(saved);
}

