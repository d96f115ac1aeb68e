// The camera's view matrix: known poses give known arrays, and for any
// pose the matrix takes the eye to the origin and the camera's own axes to
// the eye's x, y and z axes.
#include "render/view_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct KnownView {
    const char* name;
    Quaternion orientation;
    Vec3 position;
    double expected[16]; // GL's column-major order
};

TEST(ViewMatrix, KnownPosesGiveKnownArrays)
{
    const double h = std::sqrt(0.5);
    const KnownView cases[] = {
        {"identity at the origin", {1, 0, 0, 0}, {0, 0, 0},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"identity at (1, 1, 1)", {1, 0, 0, 0}, {1, 1, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -1, -1, 1}},
        // Looking along +z from z = -5: the origin lies 5 units ahead.
        {"half turn about y at (0, 0, -5)", {0, 0, 1, 0}, {0, 0, -5},
         {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -5, 1}},
        // The world's +y axis comes out on the eye's +x: right of centre.
        {"quarter turn about z at the origin", {h, 0, 0, h}, {0, 0, 0},
         {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const KnownView& c : cases) {
        SCOPED_TRACE(c.name);
        double view[16];
        buildViewMatrix(c.orientation, c.position, view);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(view[i], c.expected[i], 1e-15) << "index " << i;
    }
}

Quaternion unit(double w, double x, double y, double z)
{
    const double n = std::sqrt(w * w + x * x + y * y + z * z);
    return Quaternion(w / n, x / n, y / n, z / n);
}

// view x (v, 1), with view in column-major order.
Vec3 transformPoint(const double view[16], const Vec3& v)
{
    return Vec3{view[0] * v.x + view[4] * v.y + view[8] * v.z + view[12],
                view[1] * v.x + view[5] * v.y + view[9] * v.z + view[13],
                view[2] * v.x + view[6] * v.y + view[10] * v.z + view[14]};
}

TEST(ViewMatrix, EyeGoesToTheOriginAndCameraAxesToEyeAxes)
{
    struct Pose {
        Quaternion orientation;
        Vec3 position;
    };
    const Pose poses[] = {
        {unit(0.9, 0.1, -0.3, 0.2), {1.5, -2.0, 3.25}},
        {unit(-0.2, 0.7, 0.4, -0.55), {-40.0, 12.0, 7.5}},
        {unit(0.297366, 0.25144, 0.208243, 0.89721), {3.0, 4.0, -120.0}},
        {unit(0.0, -0.6, 0.0, 0.8), {0.0, 0.0, 0.0}},
    };
    for (const Pose& pose : poses) {
        SCOPED_TRACE(::testing::Message() << "orientation " << pose.orientation.w << ' ' << pose.orientation.x << ' '
                                          << pose.orientation.y << ' ' << pose.orientation.z);
        double view[16];
        buildViewMatrix(pose.orientation, pose.position, view);

        // The bottom row keeps points as points.
        EXPECT_EQ(view[3], 0.0);
        EXPECT_EQ(view[7], 0.0);
        EXPECT_EQ(view[11], 0.0);
        EXPECT_EQ(view[15], 1.0);

        const Vec3 eye = transformPoint(view, pose.position);
        EXPECT_NEAR(eye.x, 0.0, 1e-12);
        EXPECT_NEAR(eye.y, 0.0, 1e-12);
        EXPECT_NEAR(eye.z, 0.0, 1e-12);

        // A point one unit from the eye along the camera's own axis k (the
        // k-th column of the pose's rotation) lands on the eye's axis k.
        const Mat3 r = rotationMatrix(pose.orientation);
        for (int k = 0; k < 3; ++k) {
            const Vec3 axis{r.m[k], r.m[3 + k], r.m[6 + k]};
            const Vec3 v = transformPoint(view, pose.position + axis);
            EXPECT_NEAR(v.x, k == 0 ? 1.0 : 0.0, 1e-12) << "axis " << k;
            EXPECT_NEAR(v.y, k == 1 ? 1.0 : 0.0, 1e-12) << "axis " << k;
            EXPECT_NEAR(v.z, k == 2 ? 1.0 : 0.0, 1e-12) << "axis " << k;
        }
    }
}

} // namespace
