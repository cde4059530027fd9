// The frame wait on a scripted clock: where frames end, what is slept, when the idle step runs.
#include "app/HJKFramePacer.h"
#include "fakes/ScriptedFrameClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

const int64_t kUs = 1000;
const int64_t kMs = 1000 * kUs;
const int64_t kTick = ScriptedFrameClock::kTick;

class FramePacerTest : public testing::Test {
protected:
    // The game works for `work`, then waits; how long the frame took from the end of the previous wait.
    int64_t Frame(int64_t work)
    {
        int64_t start = clock.now;
        clock.deadlines.clear();
        clock.now += work;
        pacer.Wait(CountIdle, &idleSteps);
        EXPECT_DOUBLE_EQ(1e9 / static_cast<double>(clock.now - start), pacer.GetMeasuredRate());
        return clock.now - start;
    }
    static void CountIdle(void* count) { ++*static_cast<int*>(count); }

    ScriptedFrameClock clock;
    CHJKFramePacer pacer{clock};
    int idleSteps = 0;
    const std::vector<int64_t>& deadlines = clock.deadlines;  // the sleeps of the last frame
};

TEST_F(FramePacerTest, AFrameEndsOnePeriodAfterThePreviousWaitEnded)
{
    EXPECT_EQ(0.0, pacer.GetMeasuredRate());
    for (double rate : {60.0, 30.0, 1000.0}) {
        SCOPED_TRACE(rate);
        pacer.SetRate(rate);
        int64_t period = static_cast<int64_t>(1e9 / rate);
        for (int frame = 0; frame < 5; ++frame) {
            int64_t took = Frame(period / 4);
            EXPECT_GT(took, period);
            EXPECT_LE(took, period + 2 * kTick);
            EXPECT_LE(pacer.GetMeasuredRate(), rate);
            ASSERT_EQ(1u, deadlines.size()) << "the wait sleeps";
        }
    }
}

TEST_F(FramePacerTest, ASlowFrameEndsItsWaitAtOnceAndIsNotMadeUpFor)
{
    pacer.SetRate(60.0);
    const int64_t period = 1000000000 / 60;
    Frame(5 * kMs);
    EXPECT_LE(Frame(100 * kMs), 100 * kMs + 2 * kTick);
    EXPECT_TRUE(deadlines.empty());
    EXPECT_LT(pacer.GetMeasuredRate(), 10.0);
    // The next period runs from the late end: the frame after is not shortened.
    int64_t took = Frame(5 * kMs);
    EXPECT_GT(took, period);
    EXPECT_LE(took, period + 2 * kTick);
}

TEST_F(FramePacerTest, ZeroOrNegativeRateRemovesThrottling)
{
    for (double rate : {0.0, -5.0}) {
        SCOPED_TRACE(rate);
        pacer.SetRate(0.5);
        pacer.SetRate(rate);
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_LE(Frame(5 * kMs), 5 * kMs + 2 * kTick) << "ends as soon as the clock moves";
            EXPECT_TRUE(deadlines.empty());
        }
    }
    pacer.SetRate(20.0);
    EXPECT_GT(Frame(0), 50 * kMs);
}

TEST_F(FramePacerTest, TheSleepFollowsHowLateThisMachineWakes)
{
    pacer.SetRate(60.0);
    const int64_t period = 1000000000 / 60;
    // Lateness up to the longest spin is absorbed once learnt; a busier machine overshoots by the rest.
    const struct {
        int64_t lateness;
        int64_t overshoot;
    } cases[] = {{0, 2 * kTick}, {300 * kUs, 2 * kTick}, {2 * kMs, 1500 * kUs + 2 * kTick}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lateness);
        clock.lateness = c.lateness;
        int64_t took = 0;
        for (int frame = 0; frame < 40; ++frame)
            took = Frame(5 * kMs);
        EXPECT_GT(took, period);
        EXPECT_LE(took, period + c.overshoot);
        // The sleep always stops between 100 and 500 microseconds before the boundary.
        ASSERT_EQ(1u, deadlines.size());
        int64_t boundary = clock.now - took + period;
        EXPECT_GE(deadlines[0], boundary - 500 * kUs);
        EXPECT_LE(deadlines[0], boundary - 100 * kUs);
    }
}

TEST_F(FramePacerTest, TheIdleStepRunsAboutOnceAMillisecondWhileSpinning)
{
    pacer.SetRate(60.0);
    clock.sleepsWork = false;
    Frame(0);
    EXPECT_GE(idleSteps, 15);
    EXPECT_LE(idleSteps, 16);
}

}  // namespace
