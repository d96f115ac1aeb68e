// The per-frame entry point of the frame statistics, which sets the window
// caption through SDL, fed with chosen clock readings.
#include "timing/frame_stats.h"

#include "tests/fake_platform.h"
#include "timing/clock.h"

#include <gtest/gtest.h>

namespace {

// The per-frame entry point reads the clock once and records that reading.
TEST(FrameCaption, UpdateReadsTheClockOnce)
{
    fakeplatform::reset();
    frameDt = 0.0;
    previousFrameTime = 0.0;
    frameCount = 0;
    maxFrameDt = -1.0f;
    minFrameDt = 100000.0f;
    lastCaptionTime = -1000.0;
    clockStartTick = 0;
    clockStartCycles = 0;
    clockEndTick = 0;
    cyclesPerSecond = 0.0;
    fakeplatform::scriptTicks({1000, 1001, 1600, 1601});
    fakeplatform::scriptCycles({0, 1'200'000'000, 1'500'000'000});
    clockStart();
    clockCalibrate(); // 600 ticks: 2e9 cycles a second
    const int cycleReads = fakeplatform::cycleReads();

    updateFrameStats();
    EXPECT_EQ(fakeplatform::cycleReads(), cycleReads + 1);
    EXPECT_EQ(previousFrameTime, 0.75);
    EXPECT_EQ(lastCaptionTime, 0.75);
    EXPECT_EQ(frameDt, static_cast<double>(0.1f));
    EXPECT_TRUE(fakeplatform::sleeps().empty());
}

} // namespace
