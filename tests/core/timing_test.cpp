#include <gtest/gtest.h>

#include "core/c_random.h"
#include "core/timing.h"

namespace {

struct FakeClock {
    int64_t now = 0;
    int64_t stepPerRead = 0;
    int64_t coarseTotal = 0;
    int coarseCalls = 0;
    int64_t jumpBackAt = -1;  // the clock goes back to 0 once it passes this
    int64_t extraLate = 0;  // how late each coarse wait returns
};

int64_t FakeNow(void* c) {
    auto* f = static_cast<FakeClock*>(c);
    f->now += f->stepPerRead;
    if (f->jumpBackAt >= 0 && f->now > f->jumpBackAt) { f->now = 0; f->jumpBackAt = -1; }
    return f->now;
}
void FakeSleep(int64_t us, void* c) {
    auto* f = static_cast<FakeClock*>(c);
    f->now += us + f->extraLate;
    f->coarseTotal += us;
    ++f->coarseCalls;
}

int g_pumps = 0;
void CountPump() { ++g_pumps; }

class TimingTest : public ::testing::Test {
protected:
    FakeClock clock;
    void SetUp() override {
        TimingClock c;
        c.now = FakeNow;
        c.coarseSleep = FakeSleep;
        c.ctx = &clock;
        Timing_SetClock(c);
        Timing_SetSleepMargin(10);
        Timing_SetHooks({.pump = CountPump});
        g_pumps = 0;
    }
    void TearDown() override {
        Timing_SetClock(TimingClock());
        Timing_SetHooks({});
    }
};

TEST_F(TimingTest, SleepWaitsCoarselyThenPollsToTheTarget) {
    clock.now = 1000;
    clock.stepPerRead = 7;
    int64_t end = Timing_SleepFor(33333);
    // The coarse wait stops one sleep margin (10 ms) early, to the microsecond.
    EXPECT_EQ(clock.coarseTotal, 23333);
    EXPECT_GE(end, 1007 + 33333);
    EXPECT_LT(end, 1007 + 33333 + 7 * 2);
    EXPECT_GT(g_pumps, 0);  // the fine part pumps messages

    // No margin (the default): only the last fraction of a millisecond is polled; a new clock starts
    // from the fine part's upper bound.
    Timing_SetSleepMargin(kTimingDefaultSleepMargin);
    EXPECT_EQ(Timing_FineSpinUs(), kTimingFineSpinUs);
    clock.coarseTotal = 0;
    const int64_t start = clock.now;
    end = Timing_SleepFor(16666);
    EXPECT_EQ(clock.coarseTotal, 16666 - kTimingFineSpinUs);
    EXPECT_LT(kTimingFineSpinUs, 1000);
    EXPECT_GE(end, start + 16666);
    // A negative margin reads as none, never as a longer sleep.
    Timing_SetSleepMargin(-3);
    clock.coarseTotal = 0;
    const int64_t fine = Timing_FineSpinUs();
    Timing_SleepFor(16666);
    EXPECT_EQ(clock.coarseTotal, 16666 - fine);
}

TEST_F(TimingTest, TheFinePartFollowsTheTimersLateness) {
    Timing_SetSleepMargin(0);
    clock.stepPerRead = 1;
    struct Case {
        int64_t late;  // how long after its end the coarse wait returns
        int64_t low, high;  // the fine part after 40 such sleeps
    } cases[] = {
        {0, kTimingFineSpinMinUs, kTimingFineSpinMinUs + 8},  // a punctual timer: the floor
        {80, 72, 82},  // the timer's usual lateness (the mean's whole steps stop within 8 of it)
        {5000, kTimingFineSpinUs - 8, kTimingFineSpinUs},  // a far-late wake counts as the bound, no more
    };
    for (const Case& c : cases) {
        clock.extraLate = c.late;
        for (int i = 0; i < 40; ++i) {
            const int64_t start = clock.now;
            // Never early, however short the fine part has become.
            EXPECT_GE(Timing_SleepFor(16666), start + 16666) << c.late;
        }
        EXPECT_GE(Timing_FineSpinUs(), c.low) << c.late;
        EXPECT_LE(Timing_FineSpinUs(), c.high) << c.late;
    }
    // A sleep margin asks for polling of its own: its coarse waits teach nothing.
    const int64_t before = Timing_FineSpinUs();
    Timing_SetSleepMargin(2);
    clock.extraLate = 0;
    Timing_SleepFor(16666);
    EXPECT_EQ(Timing_FineSpinUs(), before);
}

TEST_F(TimingTest, SleepEdgeCases) {
    clock.stepPerRead = 1;
    Timing_SleepFor(0);
    Timing_SleepFor(-5);
    EXPECT_EQ(clock.coarseCalls, 0);
    EXPECT_EQ(g_pumps, 0);

    // Shorter than the margin: no coarse wait, only polling.
    clock.now = 0;
    Timing_SleepFor(9000);
    EXPECT_EQ(clock.coarseCalls, 0);
    EXPECT_GE(clock.now, 9000);

    // Longer than 3 s is cut to 3 s.
    clock.now = 0;
    clock.stepPerRead = 1000;
    int64_t end = Timing_SleepFor(10000000);
    EXPECT_EQ(clock.coarseTotal, 2990000);
    EXPECT_LT(end, 3002000);

    // A clock that goes backwards ends the sleep.
    clock.now = 5000;
    clock.stepPerRead = 1;
    clock.coarseTotal = 0;
    Timing_SetSleepMargin(100);
    clock.jumpBackAt = 6000;
    end = Timing_SleepFor(50000);
    EXPECT_LT(end, 5000);
}

TEST_F(TimingTest, FrameTimerFixedRateAndClockFollowing) {
    clock.now = 500000;
    CFrameTimer t;
    t.SetFPS(60);
    EXPECT_EQ(t.lastTick, 500000);
    t.Tick();
    EXPECT_EQ(t.lastDelta, 16666);
    EXPECT_EQ(t.accumulated, 16666);
    EXPECT_EQ(t.GetFPS(), 60.0);
    t.paused = 1;
    t.Tick();
    EXPECT_EQ(t.accumulated, 16666);
    EXPECT_EQ(t.lastTick, 500000 + 2 * 16666);

    CFrameTimer f;
    f.SetFPS(0);
    EXPECT_EQ(f.lastTick, 0);
    EXPECT_EQ(f.GetFPS(), 30.0);  // no delta yet
    clock.now = 1000000;
    f.Tick();
    clock.now = 1020000;
    f.Tick();
    EXPECT_EQ(f.lastDelta, 20000);
    EXPECT_DOUBLE_EQ(f.GetFPS(), 50.0);
}

TEST(CRandomTest, ClassicGeneratorSequence) {
    CRandom_Seed(1);
    EXPECT_EQ(CRandom_Rand(), 41);
    EXPECT_EQ(CRandom_Rand(), 18467);
    EXPECT_EQ(CRandom_Rand(), 6334);
    CRandom_Seed(2101988);
    int a = CRandom_Rand();
    CRandom_Seed(2101988);
    EXPECT_EQ(CRandom_Rand(), a);
    EXPECT_GE(a, 0);
    EXPECT_LE(a, 32767);
}

}  // namespace
