// The picture a user sees after flying backward out of the cloud: the
// attractor as separate glowing particles, dense where the flow is dense,
// not a white wall of sprites at the driver's largest size.
#include "app/projection.h"
#include "app/video.h"
#include "render/renderer.h"
#include "sim/camera_flight.h"
#include "sim/particle_field.h"
#include "tests/gl_test_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 500;

// The flow runs for 4,000 steps of the largest frame step, 10 units of flow
// time: long after the seeded cube has been drawn onto the attractor.
constexpr int kSettleSteps = 4000;
constexpr double kSettleStep = 0.1;

constexpr double kDistanceOut = 700.0; // world units behind the start pose

// A pixel counts as lit when any channel is above this: the rim of a glow
// fades through the low values, and a spot is the core of a sprite.
constexpr int kLit = 64;

struct PictureMeasure {
    int spots;            // 8-connected groups of lit pixels
    double saturatedShare; // pixels white in all three channels
    double litShare;
};

PictureMeasure measure(const std::vector<uint8_t>& rgba)
{
    const int count = kWidth * kHeight;
    std::vector<uint8_t> lit(count);
    int saturated = 0, litPixels = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = &rgba[4 * static_cast<std::size_t>(i)];
        lit[i] = p[0] > kLit || p[1] > kLit || p[2] > kLit;
        litPixels += lit[i];
        saturated += p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
    // Flood fill each group once, clearing its pixels as it goes.
    int spots = 0;
    std::vector<int> stack;
    for (int start = 0; start < count; ++start) {
        if (!lit[start])
            continue;
        ++spots;
        lit[start] = 0;
        stack.push_back(start);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % kWidth, y = i / kWidth;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight)
                        continue;
                    const int n = ny * kWidth + nx;
                    if (lit[n]) {
                        lit[n] = 0;
                        stack.push_back(n);
                    }
                }
        }
    }
    return PictureMeasure{spots, double(saturated) / count, double(litPixels) / count};
}

TEST(AttractorPicture, FromOutsideTheCloudParticlesAreSeparateSpots)
{
    ASSERT_TRUE(openTestWindow(kWidth, kHeight)) << "no GL window: is DISPLAY set?";
    ASSERT_EQ(screenSurface->w, kWidth);
    ASSERT_EQ(screenSurface->h, kHeight);
    renderer::setUpContext();
    reshape(kWidth, kHeight);

    initParticles();
    for (int i = 0; i < kSettleSteps; ++i)
        advanceParticles(particles, kParticleCount, kSettleStep);

    // The start pose, normalised as the first frame's step makes it, moved
    // back along the camera's own z axis: it looks the way it looked at the
    // start, at the cloud from outside.
    Quaternion orientation = cameraOrientation;
    orientation *= 1.0 / norm(orientation);
    const Mat3 r = rotationMatrix(orientation);
    cameraOrientation = orientation;
    cameraPosition = cameraPosition + Vec3{r.m[2], r.m[5], r.m[8]} * kDistanceOut;

    // The second frame of the context: the first one's base size holds no
    // matter how later frames choose theirs.
    renderer::drawFrame();
    renderer::drawFrame();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const PictureMeasure m = measure(readPixels(kWidth, kHeight));
    std::printf("%d spots, %.2f %% of the window lit, %.2f %% saturated\n", m.spots, 100.0 * m.litShare,
                100.0 * m.saturatedShare);

    // On llvmpipe (largest point size 255) this view shows about 800 spots,
    // with 9 % of the window lit and 4 % saturated, in the dense core of the
    // wing. With sprites drawn at the driver's ceiling whatever their
    // distance, the same view is one white mass: a single spot, 58 %
    // saturated. The bounds sit a factor of four and of two and a half from
    // the good picture, and far from the bad one.
    EXPECT_GE(m.spots, 200);
    EXPECT_LT(m.saturatedShare, 0.10);
    EXPECT_GT(m.litShare, 0.005) << "the attractor is in view";
}

} // namespace
