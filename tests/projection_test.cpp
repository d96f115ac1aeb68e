// The near-plane extents of the projection: the angle of view lies along the
// window's diagonal and its half-extent there is nearPlane * sin(45 deg).
#include "app/projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 0.1 * sin(pi / 4): the diagonal half-extent every window shape shares.
constexpr double kDiagonalExtent = 0.0707107;

struct FrustumCase {
    int width;
    int height;
    double halfWidth;  // six significant digits
    double halfHeight;
};

const FrustumCase kFrustumCases[] = {
    {800, 500, 0.0599625, 0.0374766},
    {500, 500, 0.0500000, 0.0500000},
    {640, 480, 0.0565685, 0.0424264},
    {1024, 768, 0.0565685, 0.0424264},
    {800, 1, 0.0707106, 0.0000883883},
    {1, 800, 0.0000883883, 0.0707106},
};

// Six significant digits leave up to half a unit in the sixth digit.
void expectSixDigits(double actual, double expected)
{
    EXPECT_NEAR(actual, expected, 1.5e-6 * expected);
}

} // namespace

TEST(Projection, ConstantsAreTheSinglePrecisionValues)
{
    EXPECT_EQ(fieldOfView, 1.57079637050628662109375f);
    EXPECT_EQ(static_cast<double>(fieldOfView), 1.57079637050628662109375);
    EXPECT_EQ(nearPlane, 0.1f);
    EXPECT_EQ(static_cast<double>(nearPlane), 0.100000001490116119384765625);
    EXPECT_EQ(farPlane, 10000.0f);
}

TEST(Projection, ExtentsFollowTheWindowDiagonal)
{
    for (const FrustumCase& c : kFrustumCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const FrustumExtents e = frustumExtents(c.width, c.height);
        expectSixDigits(e.halfWidth, c.halfWidth);
        expectSixDigits(e.halfHeight, c.halfHeight);
        // The diagonal angle of view is the same for every shape, and the
        // picture keeps the window's aspect ratio.
        const double diagonal = std::hypot(double(e.halfWidth), double(e.halfHeight));
        EXPECT_NEAR(diagonal, kDiagonalExtent, 1e-6 * kDiagonalExtent);
        EXPECT_NEAR(double(e.halfWidth) / e.halfHeight, double(c.width) / c.height,
                    1e-6 * c.width / c.height);
    }
}

TEST(Projection, ExtentsAreRoundedOnceFromDoublePrecision)
{
    // Worked in double precision from the float constants, left to right,
    // and rounded to float only at the end: a float evaluation or a
    // different order shows up in the last bit for some of these sizes.
    const double sine = std::sin(1.57079637050628662109375 * 0.5);
    const double nearDistance = 0.100000001490116119384765625;
    // 4 x 3 and 4000 x 3000 have the shape of 640 x 480: only the shape
    // may count, at any size.
    for (const auto& size : {std::pair{800, 500}, std::pair{640, 480}, std::pair{4, 3}, std::pair{4000, 3000},
                             std::pair{800, 1}, std::pair{333, 777}, std::pair{1920, 1080}, std::pair{1, 1},
                             std::pair{2559, 1599}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        const double diagonal = std::sqrt(double(size.first) * size.first + double(size.second) * size.second);
        const FrustumExtents e = frustumExtents(size.first, size.second);
        EXPECT_EQ(e.halfWidth, static_cast<float>(size.first / diagonal * nearDistance * sine));
        EXPECT_EQ(e.halfHeight, static_cast<float>(size.second / diagonal * nearDistance * sine));
    }
}
