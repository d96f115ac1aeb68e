// Cost of one clock reading once the clock is calibrated, beside one bare
// read of the cycle counter it is built on. The frame loop reads the clock
// once a frame, so this is the whole per-frame price of timing.
#include "timing/clock.h"

#include "platform/platform.h"

#include <benchmark/benchmark.h>

namespace {

// Calibrate once over a window long enough (600 ms) that no reading will
// sleep for a second and calibrate again inside the measured loop.
void calibrateOnce()
{
    static const bool calibrated = [] {
        clockStart();
        sleepMilliseconds(600);
        clockCalibrate();
        return true;
    }();
    (void)calibrated;
}

void BM_ClockSeconds(benchmark::State& state)
{
    calibrateOnce();
    for (auto _ : state)
        benchmark::DoNotOptimize(clockSeconds());
    state.counters["cycles_per_second"] = cyclesPerSecond;
}
BENCHMARK(BM_ClockSeconds);

void BM_ReadCycleCounter(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readCycleCounter());
}
BENCHMARK(BM_ReadCycleCounter);

} // namespace
