// Both renderers draw the same scenes in one GL context, one after the
// other, and their pictures are compared pixel by pixel.
//
// The measure: for each pixel, the largest difference over red, green and
// blue. A pixel agrees when that is at most kChannelTolerance (2 of 255), or
// when it differs only because a line or a sprite's edge lies one pixel
// over: each picture's pixel then has a pixel within one step (the 3 x 3
// neighbourhood) in the other picture that agrees with it. Every pixel of
// every scene must agree.
//
// Why this tolerance: both renderers run the same rasteriser on the same
// data, but not the same arithmetic. The sprite sizes, texture coordinates
// and blends come from GL's own fixed-function program on one side and from
// the program's shaders on the other, in a different order of operations,
// and the teapot's points come from GL's evaluator on one side and from the
// processor (in double precision) on the other. A rounding apart in a
// colour shows as one step in a channel; summed over several overlapping
// sprites, two. A point a rounding apart can move a line's pixel, or the
// last pixel of a sprite's edge, by one. A real fault (a wrong size, an
// unclamped colour, a missing part of the pot, a wrong glow) changes whole
// sprites or lines, far beyond both.
#include "app/projection.h"
#include "app/video.h"
#include "render/frame_render.h"
#include "render/gl_setup.h"
#include "render/shader_renderer.h"
#include "sim/camera_flight.h"
#include "sim/particle_field.h"
#include "tests/fake_platform.h"
#include "tests/gl_test_window.h"
#include "tests/renderer_scenes.h"
#include "timing/frame_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 96; // small: 50,000 sprites stay cheap on a software rasteriser
constexpr int kHeight = 64;
constexpr int kResizedWidth = 77; // odd sizes after a resize
constexpr int kResizedHeight = 51;
constexpr int kChannelTolerance = 2;

struct Picture {
    int width, height;
    std::vector<uint8_t> rgba; // bottom row first

    const uint8_t* at(int x, int y) const { return &rgba[4 * (std::size_t(y) * width + x)]; }
};

int channelDifference(const uint8_t* a, const uint8_t* b)
{
    int d = 0;
    for (int c = 0; c < 3; ++c)
        d = std::max(d, std::abs(a[c] - b[c]));
    return d;
}

// Whether a's pixel (x, y) has a pixel within one step in b that agrees.
bool agreesNearby(const Picture& a, const Picture& b, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < b.width && ny < b.height &&
                channelDifference(a.at(x, y), b.at(nx, ny)) <= kChannelTolerance)
                return true;
        }
    return false;
}

struct Agreement {
    long compared = 0;
    long differing = 0;      // any channel different
    long beyondTolerance = 0; // more than the tolerance, not explained by a one-pixel shift
    long shifted = 0;         // more than the tolerance, explained by a one-pixel shift
    int largest = 0;
    long lit = 0;             // pixels lit in the fixed-function picture
};

Agreement compare(const Picture& fixed, const Picture& shaded)
{
    Agreement out;
    for (int y = 0; y < fixed.height; ++y)
        for (int x = 0; x < fixed.width; ++x) {
            ++out.compared;
            const int d = channelDifference(fixed.at(x, y), shaded.at(x, y));
            out.lit += fixed.at(x, y)[0] + fixed.at(x, y)[1] + fixed.at(x, y)[2] > 0;
            out.largest = std::max(out.largest, d);
            if (d > 0)
                ++out.differing;
            if (d <= kChannelTolerance)
                continue;
            if (agreesNearby(fixed, shaded, x, y) && agreesNearby(shaded, fixed, x, y))
                ++out.shifted;
            else
                ++out.beyondTolerance;
        }
    return out;
}

class RendererComparison : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(openTestWindow(kWidth, kHeight)) << "no GL window: is DISPLAY set?";
        ASSERT_EQ(screenSurface->w, kWidth);
        ASSERT_EQ(screenSurface->h, kHeight);
        setUpBoth(kWidth, kHeight);
        startPosition = cameraPosition;
        startOrientation = cameraOrientation;
        std::printf("| scene | pixels compared | pixels lit | pixels differing | largest difference "
                    "| beyond %d, shifted one pixel | beyond %d, not shifted |\n",
                    kChannelTolerance, kChannelTolerance);
    }

    void SetUp() override
    {
        width = kWidth;
        height = kHeight;
        fakeplatform::reset(); // the program's own random sequence from its start
        initParticles();
        cameraPosition = startPosition;
        cameraOrientation = startOrientation;
    }

    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    static void setUpBoth(int w, int h)
    {
        fixed_function::initGL();
        fixed_function::fitProjection(w, h);
        shader::setUpContext();
        shader::fitProjection(w, h);
    }

    // The resize sequence for both renderers: release, new mode, set up.
    void resizeBoth(int w, int h)
    {
        fixed_function::deleteGlowTexture();
        shader::releaseContext();
        ASSERT_TRUE(openTestWindow(w, h));
        ASSERT_EQ(screenSurface->w, w);
        ASSERT_EQ(screenSurface->h, h);
        setUpBoth(screenSurface->w, screenSurface->h);
        width = w;
        height = h;
    }

    Picture fixedFrame()
    {
        fixed_function::renderFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Picture{width, height, readPixels(width, height)};
    }

    Picture shaderFrame()
    {
        shader::renderFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Picture{width, height, readPixels(width, height)};
    }

    // Draws the scene with the fixed-function renderer, the shader one,
    // and the fixed-function one again (which must find the state it left),
    // prints the table row and checks the agreement.
    void expectSamePicture(const char* scene, long minimumLit)
    {
        const Picture fixed = fixedFrame();
        const Picture shaded = shaderFrame();
        const Picture fixedAgain = fixedFrame();
        EXPECT_TRUE(fixed.rgba == fixedAgain.rgba) << scene << ": the shader frame changed the fixed-function one";
        const Agreement a = compare(fixed, shaded);
        std::printf("| %s | %ld | %ld | %ld | %d | %ld | %ld |\n", scene, a.compared, a.lit, a.differing, a.largest,
                    a.shifted, a.beyondTolerance);
        std::fflush(stdout);
        EXPECT_GE(a.lit, minimumLit) << scene << ": too little drawn to compare";
        EXPECT_EQ(a.beyondTolerance, 0) << scene;
    }

    int width = kWidth, height = kHeight;
    static Vec3 startPosition;
    static Quaternion startOrientation;
};

Vec3 RendererComparison::startPosition{};
Quaternion RendererComparison::startOrientation(1, 0, 0, 0);

// Frames of the flow, as the program runs them at 60 frames a second with
// no key held.
void flowFrames(int frames)
{
    frameDt = 1.0 / 60.0;
    for (int i = 0; i < frames; ++i)
        flyCamera();
    frameDt = 0.0;
}

TEST_F(RendererComparison, StartPoseFirstFrame)
{
    expectSamePicture("start pose, first frame", kWidth * kHeight / 2);
}

TEST_F(RendererComparison, StartPoseLaterFrame)
{
    flowFrames(300);
    expectSamePicture("start pose, 300 frames later", kWidth * kHeight / 2);
}

TEST_F(RendererComparison, FarOutWithTheWholeCloudInView)
{
    flowFrames(300);
    scenes::lookFromFarOut(kWidth, kHeight);
    expectSamePicture("far out, the whole cloud in view", 200);
}

TEST_F(RendererComparison, TeapotCloseUp)
{
    scenes::lookAtTeapotCloseUp();
    expectSamePicture("teapot close-up", 300);
}

TEST_F(RendererComparison, ColoursAboveOne)
{
    // A grid of sprites 8 to 20 pixels wide ahead of the eye, colours in
    // the seeding's range of 0.8 to 1.8, some pairs on one spot so that
    // their light adds.
    cameraOrientation = Quaternion(1, 0, 0, 0);
    cameraPosition = Vec3{0, 0, 500};
    scenes::hideParticles();
    int n = 0;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 6; ++column) {
            const double ahead = 130.0 + 40.0 * ((row + column) % 5);
            const Vec3 where{(column - 2.5) / 6.0 * ahead, (row - 1.5) / 6.0 * ahead, 500.0 - ahead};
            const float r = 0.8f + 0.2f * float((n * 7) % 6), g = 0.8f + 0.25f * float((n * 5) % 5);
            const float b = 0.8f + 0.5f * float(n % 3);
            particles[n++] = Particle{r, g, b, scenes::worldToParticle(where)};
            if ((row + column) % 3 == 0)
                particles[n++] = Particle{b, r, g, scenes::worldToParticle(where)};
        }
    expectSamePicture("colours above 1", 400);
}

// Last: it leaves the window at the odd size.
TEST_F(RendererComparison, OddWindowSizeAfterAResize)
{
    resizeBoth(kResizedWidth, kResizedHeight);
    flowFrames(300);
    expectSamePicture("77 x 51 after a resize, 300 frames later", kResizedWidth * kResizedHeight / 2);
    scenes::lookFromFarOut(kResizedWidth, kResizedHeight);
    expectSamePicture("77 x 51 after a resize, far out", 150);
}

} // namespace
