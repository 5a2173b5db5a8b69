// An event performed for one instance after another, as Event_PerformFound performs it: the walks of the
// step's and the draw's events over the instances of objects.
#pragma once
#include <cstdint>
#include <optional>

#include "core/error_report.h"
#include "core/vm_exec.h"
#include "world/commands.h"

// For a stretch of instances that share one found event, what every performance of it sets up alike (the
// error context naming its owner, the relative flag kept to restore, the interpreter's run set-up) is set
// up once, when the stretch's first instance is performed, and undone when another event is met or the
// pass ends. Nothing but the pass's own performances may run code between its first Perform and its end.
class EventPass {
public:
    EventPass(int32_t type, int32_t subtype) : type_(type), subtype_(subtype) {}
    ~EventPass() { Close(); }
    EventPass(const EventPass&) = delete;
    EventPass& operator=(const EventPass&) = delete;
    // Event_PerformFound(inst, inst, found, type, subtype).
    bool Perform(CInstance* inst, const FoundEvent& found);

private:
    void Open(const FoundEvent& found);
    void Close();
    [[gnu::noinline]] bool PerformApart(CInstance* inst, const FoundEvent& found);
    [[gnu::noinline, gnu::cold]] bool ReportNesting();
    int32_t type_, subtype_;
    bool open_ = false;
    FoundEvent found_;         // the stretch's event and its owner
    CCode* code_ = nullptr;    // the event's code when the stretch opened
    std::optional<VMCodeRuns> runs_;  // its bytecode's runs; none: each performance takes the whole way
    ErrorEventContext savedContext_{};
    bool savedRelative_ = false;
};
