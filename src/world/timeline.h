// Time lines: assets listing moments, each a step number with code to run at that step, and the table
// that holds them (read from the TMLN chunk, grown and shrunk by scripts).
//
// A moment's entry is a tagged variant: none, an event owned by the time line (code from the asset
// file), or a script index (moments added by scripts). Moments read from the file keep the file's order;
// moments added at run time keep the times strictly ascending. Deleting a time line moves every later
// one down one index, so scripts holding a later index then name the next time line.
#pragma once
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

class CEvent;
class CInstance;
struct ChunkContext;
struct ObjectChunkView;

struct TimeLineScript {
    int32_t index = 0;
};
struct TimeLineEventDeleter {
    void operator()(CEvent* e) const;
};
using TimeLineEvent = std::unique_ptr<CEvent, TimeLineEventDeleter>;
using TimeLineEntry = std::variant<std::monostate, TimeLineEvent, TimeLineScript>;

class CTimeLine {
public:
    CTimeLine() = default;
    ~CTimeLine() = default;
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Reads the M moments of the record at `record` (the count and its M time/offset pairs lie in the
    // chunk, and so does each event entry). False on anything outside the chunk.
    bool Load(const ObjectChunkView& chunk, uint32_t record);
    void Clear();
    int32_t GetCount() const { return int32_t(times_.size()); }
    // The entry of moment i; null when i is outside the moments.
    const TimeLineEntry* GetEvent(int32_t i) const;
    int32_t GetMomentTime(int32_t i) const;  // 0 outside the moments
    int32_t FindTime(int32_t t) const;       // the moment at exactly t, -1 none
    int32_t FindMoment(double t) const;      // first moment at or after t; the count when none
    int32_t FindLastMoment(double t) const;  // last moment at or before t; -1 when none
    // Inserts a script moment at t after the last moment at or before t; nothing when t has a moment.
    void AddMomentScript(int32_t t, int32_t script);
    // Removes the moment at exactly t; nothing when there is none (or no moments at all).
    void DeleteMoment(int32_t t);
    bool Prepare();

private:
    std::vector<int32_t> times_;
    std::vector<TimeLineEntry> events_;
};

void TimeLine_Init();
bool TimeLine_Load(const ChunkContext& chunk);
bool TimeLine_Prepare();
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_Exists(int32_t index);
int32_t TimeLine_Find(const char* name);
const char* TimeLine_GetName(int32_t index);  // "<undefined>" for a missing slot
int32_t TimeLine_Count();
int32_t TimeLine_Add();  // "__newtimeline<index>"
bool TimeLine_Delete(int32_t index);
void TimeLine_Free();

// Runs moment `moment` of time line `timeline` on inst (nothing while a room change is pending), with the
// event context naming the time line, type 100000 and the moment's time; the context is restored after.
void TimeLine_PerformMoment(CInstance* inst, CInstance* other, int32_t timeline, int32_t moment);
// The time-line entries of the world's command table.
