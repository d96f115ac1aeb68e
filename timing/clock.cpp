// Cycle-counter clock calibrated over the program's start-up.
#include "timing/clock.h"

#include "platform/platform.h"

uint64_t clockStartTick = 0;
uint64_t clockStartCycles = 0;
int64_t clockEndTick = 0;
double cyclesPerSecond = 0.0;

namespace {

// Ticks between the start edge and the last end edge. The tick counter is
// 32 bits wide and wraps after about 49.7 days, so the difference is taken
// modulo 2^32: a wrap inside the window must not give a negative rate, a
// negative time or a sleep on every frame. An end tick of 0 (never
// calibrated) or -1 (started lazily) counts as no window at all.
int64_t calibrationTicks()
{
    if (clockEndTick <= 0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(clockEndTick) - clockStartTick);
}

} // namespace

uint64_t readCycleCounter()
{
    return cycleCount();
}

uint64_t waitTickEdge()
{
    const uint32_t first = tickCount();
    uint32_t now = first;
    while (now == first)
        now = tickCount();
    return now;
}

void clockStart()
{
    clockStartTick = waitTickEdge();
    clockStartCycles = readCycleCounter();
}

void clockCalibrate()
{
    clockEndTick = static_cast<int64_t>(waitTickEdge());
    const uint64_t endCycles = readCycleCounter();
    const int64_t cycles = static_cast<int64_t>(endCycles - clockStartCycles);
    const int64_t ticks = calibrationTicks();
    cyclesPerSecond = static_cast<double>(cycles) * 1000.0 / static_cast<double>(ticks);
}

double clockSeconds()
{
    if (clockStartTick == 0) {
        clockEndTick = -1;
        clockStart();
    }
    if (calibrationTicks() < kClockMinCalibrationTicks) {
        sleepMilliseconds(kClockRecalibrationSleepMs);
        clockCalibrate();
    }
    return static_cast<double>(static_cast<int64_t>(readCycleCounter() - clockStartCycles)) / cyclesPerSecond;
}
