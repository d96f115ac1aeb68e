// The cycle-counter clock fed with scripted tick and cycle readings: edge
// waits, calibration windows long and short, lazy start, and a wrap of the
// 32-bit tick counter.
#include "timing/clock.h"

#include "tests/fake_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The clock's state is global; every test starts from a clock that has
// never been started, on a fresh fake machine.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeplatform::reset();
        clockStartTick = 0;
        clockStartCycles = 0;
        clockEndTick = 0;
        cyclesPerSecond = 0.0;
    }
};

struct EdgeCase {
    const char* name;
    std::vector<uint32_t> ticks;
    uint64_t edge;
    int reads; // the wait stops at the first changed value, not later
};

TEST_F(ClockTest, EdgeWaitReturnsTheFirstChangedTick)
{
    const EdgeCase cases[] = {
        {"one-ms step", {1000, 1001, 1002}, 1001, 2},
        {"ten-ms step after a long stand", {5000, 5000, 5000, 5000, 5010, 5020}, 5010, 5},
        {"sixteen-ms step", {7000, 7000, 7016, 7032}, 7016, 3},
        {"top of the 32-bit range, zero filled", {0xFFFFFFFEu, 0xFFFFFFFFu, 0}, 0xFFFFFFFFull, 2},
        {"wrap to zero", {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1}, 0, 3},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakeplatform::reset();
        fakeplatform::scriptTicks(c.ticks);
        EXPECT_EQ(waitTickEdge(), c.edge);
        EXPECT_EQ(fakeplatform::tickReads(), c.reads);
        EXPECT_TRUE(fakeplatform::sleeps().empty());
    }
}

// One run of the clock: optional clockStart and clockCalibrate, then two
// readings. Every tick and cycle reading is scripted, so the table lists the
// whole conversation with the machine.
struct ClockCase {
    const char* name;
    bool start;
    bool calibrate;
    std::vector<uint32_t> ticks;  // all tick readings, all used by the first reading
    std::vector<uint64_t> cycles; // all cycle readings, the last one for the second reading
    std::vector<uint32_t> sleeps;
    uint64_t startTick;
    uint64_t startCycles;
    int64_t endTick;
    double rate;
    double firstSeconds;
    double secondSeconds;
};

constexpr uint64_t kBase = 1'000'000;

TEST_F(ClockTest, CalibrationTable)
{
    const ClockCase cases[] = {
        // Start edge 1001, end edge 1501: 500 ticks is long enough.
        {"window of 500 ticks: no sleep", true, true,
         {1000, 1001, 1500, 1501},
         {kBase, kBase + 1'000'000'000, kBase + 1'200'000'000, kBase + 1'400'000'000},
         {}, 1001, kBase, 1501, 2e9, 0.6, 0.7},
        // 499 ticks is one short: the first reading sleeps and calibrates
        // again from the start edge 1001 to the new end edge 2501. The second
        // window's cycles give 3 GHz, which only the span from the original
        // start edge and cycles yields.
        {"window of 499 ticks: one sleep, second calibration from the same start", true, true,
         {1000, 1001, 1499, 1500, 2500, 2501},
         {kBase, kBase + 998'000'000, kBase + 4'500'000'000, kBase + 4'500'000'000, kBase + 4'800'000'000},
         {1000}, 1001, kBase, 2501, 3e9, 1.5, 1.6},
        // Coarse ticks: the edges are 5010 and 5510, a window of exactly 500.
        {"ticks stepping by 10 ms", true, true,
         {5000, 5000, 5000, 5010, 5500, 5500, 5510},
         {7'000'000'000, 8'300'000'000, 9'600'000'000, 9'860'000'000},
         {}, 5010, 7'000'000'000, 5510, 2.6e9, 1.0, 1.1},
        // Edges 7016 and 7512 are 496 ticks apart, so one sleep; the second
        // end edge 8528 makes a window of 1512 ticks over 2268e6 cycles.
        {"ticks stepping by 16 ms", true, true,
         {7000, 7016, 7496, 7496, 7512, 8512, 8528},
         {123'456, 123'456 + 496'000'000, 123'456 + 2'268'000'000, 123'456 + 2'268'000'000,
          123'456 + 2'418'000'000},
         {1000}, 7016, 123'456, 8528, 1.5e9, 1.512, 1.612},
        // The first reading starts the clock at 1001, sleeps, calibrates at
        // 2002 and returns the time since the lazy start: just over a second.
        {"never started", false, false,
         {1000, 1001, 2001, 2002},
         {50'000, 50'000 + 2'002'000'000, 50'000 + 2'002'002'000, 50'000 + 2'202'002'000},
         {1000}, 1001, 50'000, 2002, 2e9, 1.001001, 1.101001},
        {"started, never calibrated", true, false,
         {1000, 1001, 2001, 2002},
         {50'000, 50'000 + 2'002'000'000, 50'000 + 2'002'002'000, 50'000 + 2'202'002'000},
         {1000}, 1001, 50'000, 2002, 2e9, 1.001001, 1.101001},
        // Start edge 2^32 - 196, end edge 305: 501 ticks across the wrap.
        {"tick wrap inside a long window", true, true,
         {4294967099u, 4294967100u, 304, 305},
         {kBase, kBase + 1'002'000'000, kBase + 1'200'000'000, kBase + 1'400'000'000},
         {}, 4294967100u, kBase, 305, 2e9, 0.6, 0.7},
        // Across the wrap the first window is 297 ticks: one sleep, then 1298.
        {"tick wrap inside a short window", true, true,
         {4294967000u, 4294967100u, 100, 101, 1101, 1102},
         {kBase, kBase + 594'000'000, kBase + 2'596'000'000, kBase + 2'596'000'000, kBase + 2'996'000'000},
         {1000}, 4294967100u, kBase, 1102, 2e9, 1.298, 1.498},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fakeplatform::scriptTicks(c.ticks);
        fakeplatform::scriptCycles(c.cycles);

        if (c.start)
            clockStart();
        if (c.calibrate)
            clockCalibrate();
        const double first = clockSeconds();

        EXPECT_EQ(fakeplatform::sleeps(), c.sleeps);
        EXPECT_EQ(fakeplatform::tickReads(), static_cast<int>(c.ticks.size()));
        EXPECT_EQ(fakeplatform::cycleReads(), static_cast<int>(c.cycles.size()) - 1);
        EXPECT_EQ(clockStartTick, c.startTick);
        EXPECT_EQ(clockStartCycles, c.startCycles);
        EXPECT_EQ(clockEndTick, c.endTick);
        EXPECT_DOUBLE_EQ(cyclesPerSecond, c.rate);
        EXPECT_GT(cyclesPerSecond, 0.0);
        EXPECT_DOUBLE_EQ(first, c.firstSeconds);

        // Once calibrated a reading is one counter read and a division: no
        // tick read, no sleep, the rate kept.
        const double second = clockSeconds();
        EXPECT_DOUBLE_EQ(second, c.secondSeconds);
        EXPECT_EQ(fakeplatform::sleeps(), c.sleeps);
        EXPECT_EQ(fakeplatform::tickReads(), static_cast<int>(c.ticks.size()));
        EXPECT_EQ(fakeplatform::cycleReads(), static_cast<int>(c.cycles.size()));
        EXPECT_DOUBLE_EQ(cyclesPerSecond, c.rate);
    }
}

// The rate is the cycle difference times 1000, rounded, then divided by the
// tick difference: with these numbers the other order rounds differently.
TEST_F(ClockTest, RateIsProductBeforeDivision)
{
    const uint64_t cycles = 1'300'000'004;
    fakeplatform::scriptTicks({1000, 1001, 1999, 2000});
    fakeplatform::scriptCycles({0, cycles});
    clockStart();
    clockCalibrate();
    const double ticks = 999.0;
    const double expected = static_cast<double>(cycles) * 1000.0 / ticks;
    ASSERT_NE(expected, static_cast<double>(cycles) / ticks * 1000.0);
    EXPECT_EQ(cyclesPerSecond, expected);
}

// A reading that goes backwards (cycle counter behind the start) is passed
// on as a negative time rather than a huge positive one.
TEST_F(ClockTest, CounterBehindTheStartGivesNegativeTime)
{
    fakeplatform::scriptTicks({1000, 1001, 1500, 1501});
    fakeplatform::scriptCycles({3'000'000'000, 4'000'000'000, 2'000'000'000});
    clockStart();
    clockCalibrate();
    EXPECT_DOUBLE_EQ(clockSeconds(), -0.5);
    EXPECT_TRUE(fakeplatform::sleeps().empty());
}

} // namespace
