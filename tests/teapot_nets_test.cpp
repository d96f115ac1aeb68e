// The teapot's tables and the control nets built from them: the stored
// quarter or half of each part, and the mirrored copies that complete the
// pot without gaps and with one winding.
#include "render/teapot.h"
#include "render/teapot_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

enum Net { P, Q, R, S };

struct Point {
    double x, y, z;
};

Point netPoint(const PatchNets& nets, int net, int r, int k)
{
    const float* p = nets.nets[net] + 12 * r + 3 * k;
    return {p[0], p[1], p[2]};
}

Point tablePoint(int index)
{
    return {teapotPoints[index][0], teapotPoints[index][1], teapotPoints[index][2]};
}

// Exact comparison: mirroring only flips signs, so nothing may be rounded.
// A zero and a negative zero count as the same place.
void expectSamePoint(const Point& a, const Point& b, const char* what)
{
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
}

PatchNets build(int patch)
{
    PatchNets nets;
    buildPatchNets(patch, nets);
    return nets;
}

// ---------------------------------------------------------------- tables

TEST(TeapotTables, HoldTenPatchesOverAllHundredTwentySevenPoints)
{
    static_assert(kTeapotPatchCount == 10);
    static_assert(kTeapotPointCount == 127);
    static_assert(sizeof teapotPatches == 10 * 16 * sizeof(int));
    static_assert(sizeof teapotPoints == 127 * 3 * sizeof(float));
    bool used[kTeapotPointCount] = {};
    int largest = -1;
    for (const auto& row : teapotPatches) {
        for (int index : row) {
            ASSERT_GE(index, 0);
            ASSERT_LT(index, kTeapotPointCount);
            used[index] = true;
            largest = index > largest ? index : largest;
        }
    }
    EXPECT_EQ(largest, 126);
    for (int i = 0; i < kTeapotPointCount; ++i)
        EXPECT_TRUE(used[i]) << "point " << i << " belongs to no patch";
}

TEST(TeapotTables, PatchRowsMatchTheShape)
{
    struct Case {
        int row;
        int indices[16];
    };
    const Case cases[] = {
        {0, {102, 103, 104, 105, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {2, {24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}},
        {3, {96, 96, 96, 96, 97, 98, 99, 100, 101, 101, 101, 101, 0, 1, 2, 3}},
        {5, {118, 118, 118, 118, 124, 122, 119, 121, 123, 126, 125, 120, 40, 39, 38, 37}},
        {7, {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 28, 65, 66, 67}},
        {9, {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(teapotPatches[c.row][i], c.indices[i]) << "row " << c.row << " position " << i;
}

TEST(TeapotTables, PointsMatchTheShape)
{
    struct Case {
        int index;
        float x, y, z;
    };
    const Case cases[] = {
        {0, 0.2f, 0.0f, 2.7f},          {5, 1.3375f, -0.749f, 2.53125f},
        {28, -2.0f, 0.0f, 0.9f},        {29, 2.0f, 0.0f, 0.45f},
        {63, -2.65f, -0.3f, 0.9375f},   {74, 3.1f, -0.66f, 0.825f},
        {86, 3.525f, -0.25f, 2.49375f}, {91, 3.45f, 0.0f, 2.5125f},
        {96, 0.0f, 0.0f, 3.15f},        {101, 0.0f, 0.0f, 2.85f},
        {118, 0.0f, 0.0f, 0.0f},        {119, 1.425f, -0.798f, 0.0f},
        {123, 0.0f, -1.5f, 0.075f},     {126, 0.84f, -1.5f, 0.075f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(teapotPoints[c.index][0], c.x) << "point " << c.index;
        EXPECT_EQ(teapotPoints[c.index][1], c.y) << "point " << c.index;
        EXPECT_EQ(teapotPoints[c.index][2], c.z) << "point " << c.index;
    }
}

TEST(TeapotTables, StoredPartsLieOnTheirQuarterOrHalf)
{
    for (int i = 0; i < kTeapotPointCount; ++i)
        EXPECT_LE(teapotPoints[i][1], 0.0f) << "point " << i;
    for (int row = 0; row < kTeapotRevolutionPatches; ++row)
        for (int index : teapotPatches[row])
            EXPECT_GE(teapotPoints[index][0], 0.0f) << "row " << row << " point " << index;
}

TEST(TeapotTables, TexCoordNetRunsCornerByCornerAlongUThenV)
{
    const float expected[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const float* stored = &teapotTexCoords[0][0][0];
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stored[i], expected[i]) << "float " << i;
}

// ------------------------------------------------------------------ nets

TEST(TeapotNets, PartsOfRevolutionGetFourNetsHandleAndSpoutTwo)
{
    for (int patch = 0; patch < kTeapotPatchCount; ++patch)
        EXPECT_EQ(build(patch).count, patch < 6 ? 4 : 2) << "patch " << patch;
}

TEST(TeapotNets, StoredNetIsTheTableInRowOrder)
{
    for (int patch = 0; patch < kTeapotPatchCount; ++patch) {
        const PatchNets nets = build(patch);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                expectSamePoint(netPoint(nets, P, r, k), tablePoint(teapotPatches[patch][4 * r + k]), "P");
    }
}

// Corners worked out by hand from the rim (row 0, net row 0: points 102 to
// 105) and from the handle (row 6, net row 1: points 45 to 48).
TEST(TeapotNets, MirroredCornersLandWhereTheyShould)
{
    struct Case {
        int patch, net, r, k;
        float x, y, z;
    };
    const Case cases[] = {
        {0, Q, 0, 0, 0.0f, 1.4f, 2.4f},       // 105 mirrored in y
        {0, Q, 0, 1, 0.784f, 1.4f, 2.4f},     // 104 mirrored in y
        {0, Q, 0, 3, 1.4f, 0.0f, 2.4f},       // 102 mirrored in y
        {0, R, 0, 0, 0.0f, -1.4f, 2.4f},      // 105 mirrored in x
        {0, R, 0, 2, -1.4f, -0.784f, 2.4f},   // 103 mirrored in x
        {0, S, 0, 0, -1.4f, 0.0f, 2.4f},      // 102 mirrored in both
        {0, S, 0, 1, -1.4f, 0.784f, 2.4f},    // 103 mirrored in both
        {6, Q, 1, 0, -2.5f, 0.0f, 2.25f},     // 48 mirrored in y
        {6, Q, 1, 1, -2.5f, 0.3f, 2.25f},     // 47 mirrored in y
        {6, Q, 1, 2, -2.3f, 0.3f, 2.025f},    // 46 mirrored in y
    };
    for (const Case& c : cases)
        expectSamePoint(netPoint(build(c.patch), c.net, c.r, c.k), {c.x, c.y, c.z}, "corner");
}

TEST(TeapotNets, SingleMirrorsReverseColumnsAndTheDoubleMirrorKeepsOrder)
{
    for (int patch = 0; patch < kTeapotPatchCount; ++patch) {
        const PatchNets nets = build(patch);
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) {
                const Point same = netPoint(nets, P, r, k);
                const Point reversed = netPoint(nets, P, r, 3 - k);
                expectSamePoint(netPoint(nets, Q, r, k), {reversed.x, -reversed.y, reversed.z}, "Q");
                if (patch >= 6)
                    continue;
                expectSamePoint(netPoint(nets, R, r, k), {-reversed.x, reversed.y, reversed.z}, "R");
                expectSamePoint(netPoint(nets, S, r, k), {-same.x, -same.y, same.z}, "S");
            }
        }
    }
}

// A stored part of revolution has one end column in the plane y = 0 and
// the other in x = 0: column 0 lies in y = 0 for rows 0-4, while the bottom
// (row 5) runs the other way round. The handle and the spout are tubes cut
// along y = 0 at both end columns. Each mirrored copy must share its edge
// columns with its neighbours point for point.
TEST(TeapotNets, MirroredNetsMeetTheStoredOneWithoutGaps)
{
    const int columnInYZero[kTeapotRevolutionPatches] = {0, 0, 0, 0, 0, 3};
    struct Seam {
        int netA, columnA, netB, columnB;
        const char* where;
    };
    for (int patch = 0; patch < kTeapotPatchCount; ++patch) {
        const PatchNets nets = build(patch);
        const bool revolution = patch < kTeapotRevolutionPatches;
        const int y0 = revolution ? columnInYZero[patch] : 0;
        const int x0 = 3 - y0;
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(netPoint(nets, P, r, y0).y, 0.0) << "patch " << patch;
            if (revolution)
                EXPECT_EQ(netPoint(nets, P, r, x0).x, 0.0) << "patch " << patch;
            else
                EXPECT_EQ(netPoint(nets, P, r, x0).y, 0.0) << "patch " << patch;
        }
        const Seam revolutionSeams[] = {
            {Q, 3 - y0, P, y0, "Q meets P along y = 0"},
            {R, 3 - x0, P, x0, "R meets P along x = 0"},
            {S, x0, Q, 3 - x0, "S meets Q along x = 0"},
            {S, y0, R, 3 - y0, "S meets R along y = 0"},
        };
        const Seam tubeSeams[] = {
            {Q, 3, P, 0, "Q meets P along y = 0 at u = 0"},
            {Q, 0, P, 3, "Q meets P along y = 0 at u = 1"},
        };
        const Seam* seams = revolution ? revolutionSeams : tubeSeams;
        const int seamCount = revolution ? 4 : 2;
        for (int i = 0; i < seamCount; ++i) {
            const Seam& s = seams[i];
            for (int r = 0; r < 4; ++r) {
                SCOPED_TRACE(testing::Message() << "patch " << patch << ", net row " << r);
                expectSamePoint(netPoint(nets, s.netA, r, s.columnA), netPoint(nets, s.netB, r, s.columnB), s.where);
            }
        }
    }
}

TEST(TeapotNets, DegenerateRowsStayOnePoint)
{
    struct Case {
        int patch, r, point;
    };
    const Case cases[] = {{3, 0, 96}, {3, 2, 101}, {5, 0, 118}};
    for (const Case& c : cases) {
        const PatchNets nets = build(c.patch);
        for (int net = 0; net < nets.count; ++net)
            for (int k = 0; k < 4; ++k)
                expectSamePoint(netPoint(nets, net, c.r, k), tablePoint(c.point), "degenerate row");
    }
}

// The surface normal of a bicubic net at (u, v): the cross product of the
// partial derivatives, with u along the columns and v along the rows, as
// GL's automatic normals take it.
Point bezierNormal(const PatchNets& nets, int net, double u, double v)
{
    auto basis = [](double t, double b[4], double d[4]) {
        const double s = 1.0 - t;
        b[0] = s * s * s;
        b[1] = 3 * t * s * s;
        b[2] = 3 * t * t * s;
        b[3] = t * t * t;
        d[0] = -3 * s * s;
        d[1] = 3 * s * s - 6 * t * s;
        d[2] = 6 * t * s - 3 * t * t;
        d[3] = 3 * t * t;
    };
    double bu[4], du[4], bv[4], dv[4];
    basis(u, bu, du);
    basis(v, bv, dv);
    Point pu = {0, 0, 0}, pv = {0, 0, 0};
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            const Point c = netPoint(nets, net, r, k);
            const double wu = du[k] * bv[r], wv = bu[k] * dv[r];
            pu = {pu.x + wu * c.x, pu.y + wu * c.y, pu.z + wu * c.z};
            pv = {pv.x + wv * c.x, pv.y + wv * c.y, pv.z + wv * c.z};
        }
    }
    return {pu.y * pv.z - pu.z * pv.y, pu.z * pv.x - pu.x * pv.z, pu.x * pv.y - pu.y * pv.x};
}

// A mirror image of a surface faces the mirror image of the way the surface
// faces: at the point that mirrors (u, v) of the stored net, every copy's
// normal must be the stored normal mirrored, not its opposite.
TEST(TeapotNets, MirroredNetsKeepTheStoredWinding)
{
    const double samples[][2] = {{0.5, 0.5}, {0.25, 0.75}, {0.8, 0.3}};
    for (int patch = 0; patch < kTeapotPatchCount; ++patch) {
        const PatchNets nets = build(patch);
        for (const auto& uv : samples) {
            const double u = uv[0], v = uv[1];
            const Point n = bezierNormal(nets, P, u, v);
            struct Copy {
                int net;
                double u, sx, sy;
            };
            const Copy copies[] = {{Q, 1 - u, 1, -1}, {R, 1 - u, -1, 1}, {S, u, -1, -1}};
            for (const Copy& c : copies) {
                if (c.net >= nets.count)
                    continue;
                const Point m = bezierNormal(nets, c.net, c.u, v);
                const Point want = {c.sx * n.x, c.sy * n.y, n.z};
                const double dot = m.x * want.x + m.y * want.y + m.z * want.z;
                const double lengths = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z) *
                                       std::sqrt(want.x * want.x + want.y * want.y + want.z * want.z);
                ASSERT_GT(lengths, 0.0) << "patch " << patch;
                EXPECT_GT(dot, 0.999 * lengths) << "patch " << patch << " net " << c.net << " at u=" << u << " v=" << v;
            }
        }
    }
}

} // namespace
