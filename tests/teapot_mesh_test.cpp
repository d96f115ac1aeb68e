// The teapot's wire mesh evaluated on the processor: its size, that it
// passes through the nets' corners (where a Bezier patch meets its control
// points), that its segments join neighbouring grid points, and where the
// pot stands.
#include "render/teapot_mesh.h"

#include "render/teapot_nets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TeapotMesh, ThirtyTwoNetsOfElevenByElevenPoints)
{
    EXPECT_EQ(kTeapotNetCount, 32);
    EXPECT_EQ(kTeapotMeshVertexCount, 32 * 121);
    EXPECT_EQ(kTeapotMeshSegmentCount, 32 * 220);
}

TEST(TeapotMesh, BezierNetPassesThroughItsCornersAndIsBlendedBetween)
{
    PatchNets nets;
    buildPatchNets(1, nets); // upper body
    const float* net = nets.nets[0];
    const struct {
        double u, v;
        int r, k;
    } corners[] = {{0, 0, 0, 0}, {1, 0, 0, 3}, {0, 1, 3, 0}, {1, 1, 3, 3}};
    for (const auto& c : corners) {
        double p[3];
        evaluateBezierNet(net, c.u, c.v, p);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p[i], double(net[12 * c.r + 3 * c.k + i])) << "corner " << c.u << ", " << c.v;
    }
    // Along v = 0 the patch is the cubic of row 0 alone: at u = 1/2 the
    // points weigh 1, 3, 3, 1 eighths.
    double p[3];
    evaluateBezierNet(net, 0.5, 0.0, p);
    for (int i = 0; i < 3; ++i) {
        const double expected = (net[i] + 3.0 * net[3 + i] + 3.0 * net[6 + i] + net[9 + i]) / 8.0;
        EXPECT_NEAR(p[i], expected, 1e-12);
    }
}

TEST(TeapotMesh, SegmentsJoinNeighbouringGridPointsOfOneNet)
{
    static TeapotWireMesh mesh;
    buildTeapotWireMesh(1.0, mesh);
    for (int s = 0; s < kTeapotMeshSegmentCount; ++s) {
        const int a = mesh.segments[s][0], b = mesh.segments[s][1];
        ASSERT_EQ(a / kTeapotNetVertexCount, b / kTeapotNetVertexCount) << "segment " << s;
        const int i = a % kTeapotNetVertexCount, j = b % kTeapotNetVertexCount;
        ASSERT_TRUE(j - i == 1 || j - i == kTeapotGrid + 1) << "segment " << s;
        if (j - i == 1) {
            ASSERT_NE(i % (kTeapotGrid + 1), kTeapotGrid) << "segment " << s << " wraps to the next row";
        }
    }
}

// Model (x, y, z) lands at 0.5 * scale * (x, z - 1.5, -y): the bottom centre
// at (0, -0.75, 0), the knob's top at (0, 0.825, 0), nothing lower or
// higher; at scale 2 every point twice as far from the origin.
TEST(TeapotMesh, PotStandsWhereTheEvaluatedPotStands)
{
    static TeapotWireMesh one, two;
    buildTeapotWireMesh(1.0, one);
    buildTeapotWireMesh(2.0, two);
    double low = 1e30, high = -1e30, bottomGap = 1e30, knobGap = 1e30;
    for (int v = 0; v < kTeapotMeshVertexCount; ++v) {
        const float* p = one.vertices[v];
        low = std::min(low, double(p[1]));
        high = std::max(high, double(p[1]));
        bottomGap = std::min(bottomGap, std::hypot(p[0], p[1] + 0.75, p[2]));
        knobGap = std::min(knobGap, std::hypot(p[0], p[1] - 0.825, p[2]));
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(two.vertices[v][c], 2.0 * p[c], 1e-6) << "vertex " << v;
    }
    EXPECT_NEAR(low, -0.75, 1e-6);
    EXPECT_NEAR(high, 0.825, 1e-6);
    EXPECT_LT(bottomGap, 1e-6);
    EXPECT_LT(knobGap, 1e-6);
}

} // namespace
