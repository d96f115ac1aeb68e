// The real platform layer over Linux, linked alone: ticks, sleeps and cycles
// held against the system's monotonic clock (the random sequence every
// machine must share is in platform_random_sequence.cpp). These check units,
// not speed: each bound leaves room for any delay a busy machine can add,
// and only a wrong unit, a wrong start state or a lost part of a conversion
// falls outside it.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <csignal>
#include <cstdint>
#include <ctime>

namespace {

// Milliseconds on the system's monotonic clock, as a double so that
// fractions of a millisecond are kept.
double monotonicMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// Sleeps on the system's own call, so that the tick and cycle checks do not
// depend on the platform's sleep.
void systemSleepMs(long ms)
{
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

// Each tick reading is sandwiched between two monotonic readings, so the
// tick difference must lie between the inner and the outer span, give or
// take the one millisecond that whole-millisecond counting can lose or gain
// at each end.
TEST(SystemPlatform, TicksCountMillisecondsOfTheMonotonicClock)
{
    for (long sleptMs : {200L, 1100L}) {
        SCOPED_TRACE(testing::Message() << "over a sleep of " << sleptMs << " ms");
        const double before0 = monotonicMs();
        const uint32_t tick0 = tickCount();
        const double before1 = monotonicMs();
        systemSleepMs(sleptMs);
        const double after0 = monotonicMs();
        const uint32_t tick1 = tickCount();
        const double after1 = monotonicMs();

        // The counter wraps at 2^32 ms; the difference is taken across it.
        const double ticks = static_cast<double>(static_cast<uint32_t>(tick1 - tick0));
        EXPECT_GE(ticks, after0 - before1 - 1.0);
        EXPECT_LE(ticks, after1 - before0 + 1.0);
    }
}

// A sleep asked in milliseconds must last at least that long; a sleep in
// seconds would last a thousand times longer and one in microseconds a
// thousandth. The upper bound is a hundred times the length asked: wide
// enough for any scheduling delay, far short of a unit error. The short
// sleep comes first, so that a sleep in seconds fails within seconds.
TEST(SystemPlatform, SleepsLastAtLeastTheMillisecondsAskedAndNotAUnitLonger)
{
    // 1000 ms is the one length the clock asks for: whole seconds only.
    // 10 and 250 ms have no whole seconds at all.
    for (uint32_t askedMs : {10u, 250u, 1000u}) {
        SCOPED_TRACE(testing::Message() << "asked " << askedMs << " ms");
        const double start = monotonicMs();
        sleepMilliseconds(askedMs);
        const double slept = monotonicMs() - start;
        ASSERT_GE(slept, static_cast<double>(askedMs));
        ASSERT_LT(slept, 100.0 * askedMs);
    }
}

volatile std::sig_atomic_t alarms = 0;

void countAlarm(int)
{
    alarms = alarms + 1;
}

// A signal handled in the middle of a sleep cuts the system's sleep short;
// the platform must sleep on for the rest of the time.
TEST(SystemPlatform, SleepRunsOnAfterASignal)
{
    struct sigaction action {};
    action.sa_handler = countAlarm;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    alarms = 0;
    itimerval timer{};
    timer.it_value.tv_usec = 20000;
    ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);

    const double start = monotonicMs();
    sleepMilliseconds(200);
    const double slept = monotonicMs() - start;
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);

    EXPECT_EQ(alarms, 1);
    EXPECT_GE(slept, 200.0);
}

TEST(SystemPlatform, CycleCounterRises)
{
    const uint64_t before = cycleCount();
    systemSleepMs(10);
    const uint64_t after = cycleCount();
    EXPECT_GT(after, before);
}

} // namespace
