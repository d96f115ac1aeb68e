// The real platform layer over Windows, linked alone: ticks, sleeps and
// cycles held against the system's performance counter, and msvcrt's own
// rand against the program's generator (the random sequence every machine
// must share is in platform_random_sequence.cpp). As on Linux these check
// units, not speed: each bound leaves room for any delay a busy machine can
// add, and only a wrong unit, a wrong start state or a lost part of a
// conversion falls outside it.
#include "platform/platform.h"
#include "platform/random15.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Milliseconds on the performance counter, as a double so that fractions of
// a millisecond are kept.
double counterMs()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Waits on the performance counter, so that the tick and cycle checks do
// not depend on any sleep.
void spinMs(double ms)
{
    const double end = counterMs() + ms;
    while (counterMs() < end) {
    }
}

// The particle field draws six numbers for each of its 50,000 particles.
constexpr int kFieldDraws = 300000;

// The C library's rand, taken by name from msvcrt.dll so that it is the
// system's generator and no other, drawn on a thread of its own: msvcrt
// keeps one generator per thread, starting unseeded at 1.
struct RandDraws {
    int (*rand)();
    std::vector<int> draws;
};

DWORD WINAPI drawFromRand(LPVOID context)
{
    RandDraws& r = *static_cast<RandDraws*>(context);
    for (int& n : r.draws)
        n = r.rand();
    return 0;
}

// Why the program keeps its own generator: here the system's rand happens to
// be the same classic generator and draws the same field, but the C library
// of Linux draws another sequence altogether, so only the program's own
// generator gives one field on every platform. Should this system's rand
// ever change, this test says so; the program's field would not change.
TEST(WindowsPlatform, CLibraryRandDrawsTheSameSequenceAsTheProgramsGenerator)
{
    HMODULE msvcrt = GetModuleHandleA("msvcrt.dll");
    if (msvcrt == nullptr)
        msvcrt = LoadLibraryA("msvcrt.dll");
    ASSERT_NE(msvcrt, nullptr);
    RandDraws r{reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(msvcrt, "rand"))),
                std::vector<int>(kFieldDraws, -1)};
    ASSERT_NE(r.rand, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, drawFromRand, &r, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);

    uint32_t state = kRandom15Seed;
    int differences = 0;
    for (int i = 0; i < kFieldDraws; ++i) {
        const int own = nextRandom15(state);
        if (r.draws[i] != own && ++differences <= 3)
            ADD_FAILURE() << "draw " << i << ": rand gives " << r.draws[i] << ", the program's generator " << own;
    }
    EXPECT_EQ(differences, 0) << "of " << kFieldDraws << " draws";
}

// The largest step of the tick counter seen over a few of its changes: one
// millisecond where the counter is fine-grained, 10 to 16 where it follows
// the system's timer interrupt.
double tickStepMs()
{
    uint32_t step = 1;
    uint32_t last = tickCount();
    for (int changes = 0; changes < 4;) {
        const uint32_t now = tickCount();
        if (now != last) {
            if (now - last > step)
                step = now - last;
            last = now;
            ++changes;
        }
    }
    return step;
}

// The tick counter must count milliseconds, as the performance counter
// measures them. Under wine a tick reading comes from a page that the wine
// server refreshes when it gets to run, so on a busy machine a reading may
// be stale by tens of milliseconds, more than the counter's own step; a
// wrong unit is off by a factor of a thousand. So the ticks over a wait of
// a second and a half must lie within a factor of two of the milliseconds
// the performance counter saw pass between the two readings.
TEST(WindowsPlatform, TicksCountMillisecondsOfThePerformanceCounter)
{
    const double waitedMs = 1500.0;
    const double before = counterMs();
    const uint32_t tick0 = tickCount();
    spinMs(waitedMs);
    const uint32_t tick1 = tickCount();
    const double measuredMs = counterMs() - before;

    const double ticks = static_cast<double>(static_cast<uint32_t>(tick1 - tick0));
    EXPECT_GT(ticks, 0.5 * measuredMs);
    EXPECT_LT(ticks, 2.0 * measuredMs);
}

// A sleep asked in milliseconds must last at least that long (less one step
// of the system's timer, by which Windows may end a sleep early), and not a
// hundred times longer.
TEST(WindowsPlatform, SleepsLastAtLeastTheMillisecondsAskedAndNotAUnitLonger)
{
    const double step = tickStepMs();
    for (uint32_t askedMs : {10u, 250u, 1000u}) {
        SCOPED_TRACE(testing::Message() << "asked " << askedMs << " ms, tick step " << step << " ms");
        const double start = counterMs();
        sleepMilliseconds(askedMs);
        const double slept = counterMs() - start;
        ASSERT_GE(slept, askedMs - step);
        ASSERT_LT(slept, 100.0 * askedMs);
    }
}

TEST(WindowsPlatform, CycleCounterRises)
{
    const uint64_t before = cycleCount();
    spinMs(10);
    const uint64_t after = cycleCount();
    EXPECT_GT(after, before);
}

// The program writes numbers through the C++ streams: the caption, the pose
// dump and the error lines. Here they must come out as on Linux (two-digit
// exponents, "inf" and "nan"), not in msvcrt's own forms ("1e+004",
// "1.#INF"), so that a Windows user reads the same text.
TEST(WindowsPlatform, StreamsWriteNumbersAsOnLinux)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2.0e4, "2e+04"},
        {1.0e-5, "1e-05"},
        {1.0e300, "1e+300"},
        {0.297366, "0.2974"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        out.precision(4);
        out << c.value;
        EXPECT_EQ(out.str(), c.text);
    }
}

} // namespace
