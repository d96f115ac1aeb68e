// Frame time step and caption statistics fed with chosen clock readings:
// the clamp, the refresh interval, the three rates and their text.
#include "timing/frame_stats.h"

#include "timing/clock.h"
#include "tests/fake_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// Every heap allocation of the test program is counted, so that a test can
// show that a caption refresh after the first one allocates nothing.
namespace {
long allocations = 0;
}

void* operator new(std::size_t size)
{
    ++allocations;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        std::abort();
    return p;
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void resetFrameStats()
{
    frameDt = 0.0;
    previousFrameTime = 0.0;
    frameCount = 0;
    maxFrameDt = -1.0f;
    minFrameDt = 100000.0f;
    lastCaptionTime = -1000.0;
}

class FrameStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeplatform::reset();
        resetFrameStats();
    }
};

std::string captionOf(const char* caption) { return caption ? std::string(caption) : std::string("(none)"); }

// One clock reading and what it must leave: frameDt, and the caption it
// refreshes to ("(none)" when the caption stays).
struct Step {
    double t;
    float frameDt;
    const char* caption;
};

struct StepCase {
    const char* name;
    std::vector<Step> steps;
};

constexpr const char* kNone = "(none)";

// Every case starts from the program's start state, so the first reading
// always refreshes: the average is 1/(t + 1000), the other two 1/t.
TEST_F(FrameStatsTest, StepTable)
{
    const StepCase cases[] = {
        {"first caption after start; the next needs more than 0.2 s",
         {{1.25, 0.1f, "Program info : average fps=0.0009988\t; maximal fps=0.8\t; minimal fps=0.8;"},
          {1.45, 0.1f, kNone}}},
        // 0.25 + 0.2 is exactly 0.2 past the refresh at 0.25 (asserted below).
        {"exactly 0.2 s since the refresh does not refresh",
         {{0.25, 0.1f, "Program info : average fps=0.0009998\t; maximal fps=4\t; minimal fps=4;"},
          {0.25 + 0.2, 0.1f, kNone},
          {0.5, 0.05f, "Program info : average fps=8\t; maximal fps=20\t; minimal fps=5;"}}},
        {"a 0.5 s step is clamped, the minimal rate still 2",
         {{1.0, 0.1f, "Program info : average fps=0.000999\t; maximal fps=1\t; minimal fps=1;"},
          {1.5, 0.1f, "Program info : average fps=2\t; maximal fps=2\t; minimal fps=2;"}}},
        {"a one-frame window shows 1/d three times",
         {{1.0, 0.1f, "Program info : average fps=0.000999\t; maximal fps=1\t; minimal fps=1;"},
          {1.3, 0.1f, "Program info : average fps=3.333\t; maximal fps=3.333\t; minimal fps=3.333;"}}},
        // Four frames in 0.21 s; shortest step 0.016, longest 0.16.
        {"a window of several frames",
         {{1.0, 0.1f, "Program info : average fps=0.000999\t; maximal fps=1\t; minimal fps=1;"},
          {1.016, 0.016f, kNone},
          {1.032, 0.016f, kNone},
          {1.05, 0.018f, kNone},
          {1.21, 0.1f, "Program info : average fps=19.05\t; maximal fps=62.5\t; minimal fps=6.25;"}}},
        {"20000 fps in exponent notation",
         {{1.0, 0.1f, "Program info : average fps=0.000999\t; maximal fps=1\t; minimal fps=1;"},
          {1.00005, 0.00005f, kNone},
          {1.25, 0.1f, "Program info : average fps=8\t; maximal fps=2e+04\t; minimal fps=4.001;"}}},
        {"9999.7 fps rounds to 10000 and so to exponent notation",
         {{1.0, 0.1f, "Program info : average fps=0.000999\t; maximal fps=1\t; minimal fps=1;"},
          {1.0 + 1.0 / 9999.7, 0.000100003f, kNone},
          {1.25, 0.1f, "Program info : average fps=8\t; maximal fps=1e+04\t; minimal fps=4.002;"}}},
        {"9999 fps stays in plain notation",
         {{1.0, 0.1f, "Program info : average fps=0.000999\t; maximal fps=1\t; minimal fps=1;"},
          {1.0 + 1.0 / 9999.0, 0.00010001f, kNone},
          {1.25, 0.1f, "Program info : average fps=8\t; maximal fps=9999\t; minimal fps=4.002;"}}},
        // The clock reading goes back by 0.1 s: a negative step, a negative
        // minimum, so a negative maximal rate.
        {"a negative step passes through",
         {{1.0, 0.1f, "Program info : average fps=0.000999\t; maximal fps=1\t; minimal fps=1;"},
          {0.9, -0.1f, kNone},
          {1.3, 0.1f, "Program info : average fps=6.667\t; maximal fps=-10\t; minimal fps=2.5;"}}},
    };
    ASSERT_EQ((0.25 + 0.2) - 0.25, 0.2);
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetFrameStats();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(testing::Message() << "t=" << step.t);
            const std::string caption = captionOf(recordFrameTime(step.t));
            EXPECT_EQ(caption, step.caption);
            EXPECT_EQ(frameDt, static_cast<double>(step.frameDt));
            EXPECT_EQ(previousFrameTime, step.t);
        }
    }
}

struct ClampCase {
    const char* name;
    float raw;
    float frameDt;
};

// The raw step as a float against the clamp 0.1f; no lower bound. The
// statistics keep the raw step.
TEST_F(FrameStatsTest, ClampTable)
{
    const ClampCase cases[] = {
        {"exactly 0.1f is not clamped", 0.1f, 0.1f},
        {"just above 0.1f is clamped", std::nextafter(0.1f, 1.0f), 0.1f},
        {"just below 0.1f passes", std::nextafter(0.1f, 0.0f), std::nextafter(0.1f, 0.0f)},
        {"half a second", 0.5f, 0.1f},
        {"a normal frame", 0.016f, 0.016f},
        {"zero", 0.0f, 0.0f},
        {"negative", -0.25f, -0.25f},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetFrameStats();
        lastCaptionTime = 0.0; // a refresh at 0 leaves a window open for 0.2 s
        const char* caption = recordFrameTime(static_cast<double>(c.raw));
        EXPECT_EQ(frameDt, static_cast<double>(c.frameDt));
        EXPECT_EQ(frameCount, c.raw > 0.2f ? 0 : 1);
        if (!caption) {
            EXPECT_EQ(maxFrameDt, c.raw);
            EXPECT_EQ(minFrameDt, c.raw);
        }
    }
}

// The statistics window starts again after each refresh; frames and the
// extreme steps gather until the next one.
TEST_F(FrameStatsTest, StatisticsGatherBetweenRefreshes)
{
    ASSERT_NE(recordFrameTime(2.0), nullptr);
    EXPECT_EQ(frameCount, 0);
    EXPECT_EQ(maxFrameDt, -1.0f);
    EXPECT_EQ(minFrameDt, 100000.0f);
    EXPECT_EQ(lastCaptionTime, 2.0);

    EXPECT_EQ(recordFrameTime(2.03), nullptr);
    EXPECT_EQ(recordFrameTime(2.04), nullptr);
    EXPECT_EQ(recordFrameTime(2.09), nullptr);
    EXPECT_EQ(frameCount, 3);
    EXPECT_EQ(maxFrameDt, 0.05f);
    EXPECT_EQ(minFrameDt, 0.01f);
    EXPECT_EQ(lastCaptionTime, 2.0);
}

// The stream is kept and cleared between refreshes: a short caption after a
// long one shows no tail of the long one, a longer one after it is whole,
// and no refresh after the first allocates.
TEST_F(FrameStatsTest, LaterRefreshesReuseTheStream)
{
    EXPECT_EQ(captionOf(recordFrameTime(1.25)),
              "Program info : average fps=0.0009988\t; maximal fps=0.8\t; minimal fps=0.8;");

    const struct {
        double t;
        const char* caption;
    } refreshes[] = {
        {1.5, "Program info : average fps=4\t; maximal fps=4\t; minimal fps=4;"},
        {1.75 + 1.0 / 12345.0, "Program info : average fps=3.999\t; maximal fps=3.999\t; minimal fps=3.999;"},
        {2.0, "Program info : average fps=4.001\t; maximal fps=4.001\t; minimal fps=4.001;"},
        {2.5, "Program info : average fps=2\t; maximal fps=2\t; minimal fps=2;"},
    };
    for (const auto& refresh : refreshes) {
        SCOPED_TRACE(testing::Message() << "t=" << refresh.t);
        const long before = allocations;
        const char* caption = recordFrameTime(refresh.t);
        EXPECT_EQ(allocations, before);
        EXPECT_EQ(captionOf(caption), refresh.caption);
    }
    // Many more refreshes than the stream's first buffer holds captions:
    // a stream that kept its old text would have to grow.
    const long before = allocations;
    for (int refresh = 1; refresh <= 100; ++refresh)
        ASSERT_NE(recordFrameTime(2.5 + 0.25 * refresh), nullptr);
    EXPECT_EQ(allocations, before);
    EXPECT_EQ(captionOf(recordFrameTime(27.75)),
              "Program info : average fps=4\t; maximal fps=4\t; minimal fps=4;");
}

} // namespace
