// The teapot's tables, whole against a second copy of the classic data and
// by the shape of their parts, and the control nets built from them: the
// stored quarter or half of each part, and the mirrored copies that complete
// the pot without gaps and with one winding.
#include "render/teapot_nets.h"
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

// The classic Utah teapot's control data, written out here a second time
// from the published tables, apart from the program's own: a changed number
// in either shows up as a difference. Each value is the shortest decimal
// that gives its single-precision float.
const int kClassicPatches[10][16] = {
    {102, 103, 104, 105, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, // rim
    {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}, // upper body
    {24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40}, // lower body
    {96, 96, 96, 96, 97, 98, 99, 100, 101, 101, 101, 101, 0, 1, 2, 3}, // lid knob
    {0, 1, 2, 3, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117}, // lid
    {118, 118, 118, 118, 124, 122, 119, 121, 123, 126, 125, 120, 40, 39, 38, 37}, // bottom
    {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56}, // handle, upper
    {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 28, 65, 66, 67}, // handle, lower
    {68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83}, // spout, body
    {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95}, // spout, tip
};

const float kClassicPoints[127][3] = {
    {0.2f, 0.0f, 2.7f}, {0.2f, -0.112f, 2.7f}, {0.112f, -0.2f, 2.7f}, {0.0f, -0.2f, 2.7f}, // 0-3
    {1.3375f, 0.0f, 2.53125f}, {1.3375f, -0.749f, 2.53125f}, {0.749f, -1.3375f, 2.53125f}, {0.0f, -1.3375f, 2.53125f}, // 4-7
    {1.4375f, 0.0f, 2.53125f}, {1.4375f, -0.805f, 2.53125f}, {0.805f, -1.4375f, 2.53125f}, {0.0f, -1.4375f, 2.53125f}, // 8-11
    {1.5f, 0.0f, 2.4f}, {1.5f, -0.84f, 2.4f}, {0.84f, -1.5f, 2.4f}, {0.0f, -1.5f, 2.4f}, // 12-15
    {1.75f, 0.0f, 1.875f}, {1.75f, -0.98f, 1.875f}, {0.98f, -1.75f, 1.875f}, {0.0f, -1.75f, 1.875f}, // 16-19
    {2.0f, 0.0f, 1.35f}, {2.0f, -1.12f, 1.35f}, {1.12f, -2.0f, 1.35f}, {0.0f, -2.0f, 1.35f}, // 20-23
    {2.0f, 0.0f, 0.9f}, {2.0f, -1.12f, 0.9f}, {1.12f, -2.0f, 0.9f}, {0.0f, -2.0f, 0.9f}, // 24-27
    {-2.0f, 0.0f, 0.9f}, {2.0f, 0.0f, 0.45f}, {2.0f, -1.12f, 0.45f}, {1.12f, -2.0f, 0.45f}, // 28-31
    {0.0f, -2.0f, 0.45f}, {1.5f, 0.0f, 0.225f}, {1.5f, -0.84f, 0.225f}, {0.84f, -1.5f, 0.225f}, // 32-35
    {0.0f, -1.5f, 0.225f}, {1.5f, 0.0f, 0.15f}, {1.5f, -0.84f, 0.15f}, {0.84f, -1.5f, 0.15f}, // 36-39
    {0.0f, -1.5f, 0.15f}, {-1.6f, 0.0f, 2.025f}, {-1.6f, -0.3f, 2.025f}, {-1.5f, -0.3f, 2.25f}, // 40-43
    {-1.5f, 0.0f, 2.25f}, {-2.3f, 0.0f, 2.025f}, {-2.3f, -0.3f, 2.025f}, {-2.5f, -0.3f, 2.25f}, // 44-47
    {-2.5f, 0.0f, 2.25f}, {-2.7f, 0.0f, 2.025f}, {-2.7f, -0.3f, 2.025f}, {-3.0f, -0.3f, 2.25f}, // 48-51
    {-3.0f, 0.0f, 2.25f}, {-2.7f, 0.0f, 1.8f}, {-2.7f, -0.3f, 1.8f}, {-3.0f, -0.3f, 1.8f}, // 52-55
    {-3.0f, 0.0f, 1.8f}, {-2.7f, 0.0f, 1.575f}, {-2.7f, -0.3f, 1.575f}, {-3.0f, -0.3f, 1.35f}, // 56-59
    {-3.0f, 0.0f, 1.35f}, {-2.5f, 0.0f, 1.125f}, {-2.5f, -0.3f, 1.125f}, {-2.65f, -0.3f, 0.9375f}, // 60-63
    {-2.65f, 0.0f, 0.9375f}, {-2.0f, -0.3f, 0.9f}, {-1.9f, -0.3f, 0.6f}, {-1.9f, 0.0f, 0.6f}, // 64-67
    {1.7f, 0.0f, 1.425f}, {1.7f, -0.66f, 1.425f}, {1.7f, -0.66f, 0.6f}, {1.7f, 0.0f, 0.6f}, // 68-71
    {2.6f, 0.0f, 1.425f}, {2.6f, -0.66f, 1.425f}, {3.1f, -0.66f, 0.825f}, {3.1f, 0.0f, 0.825f}, // 72-75
    {2.3f, 0.0f, 2.1f}, {2.3f, -0.25f, 2.1f}, {2.4f, -0.25f, 2.025f}, {2.4f, 0.0f, 2.025f}, // 76-79
    {2.7f, 0.0f, 2.4f}, {2.7f, -0.25f, 2.4f}, {3.3f, -0.25f, 2.4f}, {3.3f, 0.0f, 2.4f}, // 80-83
    {2.8f, 0.0f, 2.475f}, {2.8f, -0.25f, 2.475f}, {3.525f, -0.25f, 2.49375f}, {3.525f, 0.0f, 2.49375f}, // 84-87
    {2.9f, 0.0f, 2.475f}, {2.9f, -0.15f, 2.475f}, {3.45f, -0.15f, 2.5125f}, {3.45f, 0.0f, 2.5125f}, // 88-91
    {2.8f, 0.0f, 2.4f}, {2.8f, -0.15f, 2.4f}, {3.2f, -0.15f, 2.4f}, {3.2f, 0.0f, 2.4f}, // 92-95
    {0.0f, 0.0f, 3.15f}, {0.8f, 0.0f, 3.15f}, {0.8f, -0.45f, 3.15f}, {0.45f, -0.8f, 3.15f}, // 96-99
    {0.0f, -0.8f, 3.15f}, {0.0f, 0.0f, 2.85f}, {1.4f, 0.0f, 2.4f}, {1.4f, -0.784f, 2.4f}, // 100-103
    {0.784f, -1.4f, 2.4f}, {0.0f, -1.4f, 2.4f}, {0.4f, 0.0f, 2.55f}, {0.4f, -0.224f, 2.55f}, // 104-107
    {0.224f, -0.4f, 2.55f}, {0.0f, -0.4f, 2.55f}, {1.3f, 0.0f, 2.55f}, {1.3f, -0.728f, 2.55f}, // 108-111
    {0.728f, -1.3f, 2.55f}, {0.0f, -1.3f, 2.55f}, {1.3f, 0.0f, 2.4f}, {1.3f, -0.728f, 2.4f}, // 112-115
    {0.728f, -1.3f, 2.4f}, {0.0f, -1.3f, 2.4f}, {0.0f, 0.0f, 0.0f}, {1.425f, -0.798f, 0.0f}, // 116-119
    {1.5f, 0.0f, 0.075f}, {1.425f, 0.0f, 0.0f}, {0.798f, -1.425f, 0.0f}, {0.0f, -1.5f, 0.075f}, // 120-123
    {0.0f, -1.425f, 0.0f}, {1.5f, -0.84f, 0.075f}, {0.84f, -1.5f, 0.075f}, // 124-126
};

TEST(TeapotTables, PatchTableIsTheClassicOneWhole)
{
    static_assert(sizeof teapotPatches == sizeof kClassicPatches);
    for (int row = 0; row < 10; ++row)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(teapotPatches[row][i], kClassicPatches[row][i]) << "row " << row << " position " << i;
}

TEST(TeapotTables, PointTableIsTheClassicOneWhole)
{
    static_assert(sizeof teapotPoints == sizeof kClassicPoints);
    for (int i = 0; i < 127; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(teapotPoints[i][c], kClassicPoints[i][c]) << "point " << i << " coordinate " << "xyz"[c];
}

// Every net row of a part of revolution is a quarter circle of radius R at
// height z: (R, 0, z), (R, -kR, z), (kR, -R, z), (0, -R, z), or the same
// read backwards, with the one k that the data gives that row. A row of one
// point repeated (R = 0) is the degenerate case.
bool isQuarterCircle(const float* p0, const float* p1, const float* p2, const float* p3)
{
    const float radius = p0[0];
    const float kr = p2[0];
    const float z = p0[2];
    const bool shape = p0[1] == 0.0f && p1[0] == radius && p1[1] == -kr && p2[1] == -radius && p3[0] == 0.0f &&
                       p3[1] == -radius;
    const bool level = p1[2] == z && p2[2] == z && p3[2] == z;
    return shape && level && radius >= 0.0f && kr >= 0.0f && kr <= radius;
}

TEST(TeapotTables, PartsOfRevolutionAreBuiltOfQuarterCircles)
{
    for (int row = 0; row < kTeapotRevolutionPatches; ++row) {
        for (int r = 0; r < 4; ++r) {
            const int* net = &teapotPatches[row][4 * r];
            const float* a = teapotPoints[net[0]];
            const float* b = teapotPoints[net[1]];
            const float* c = teapotPoints[net[2]];
            const float* d = teapotPoints[net[3]];
            EXPECT_TRUE(isQuarterCircle(a, b, c, d) || isQuarterCircle(d, c, b, a))
                << "row " << row << ", net row " << r << ": points " << net[0] << " " << net[1] << " " << net[2]
                << " " << net[3];
        }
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
