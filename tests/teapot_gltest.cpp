// The teapot in a real GL context: what the evaluators emit, caught in
// feedback mode, where it lands for a given scale, how many nets are drawn,
// what state the draw leaves behind, and where its lines show on screen.
#include "app/video.h"
#include "render/teapot.h"
#include "tests/feedback_capture.h"
#include "tests/gl_test_window.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace fixed_function;

namespace {

constexpr int kWindowSize = 64;

using Vertex = FeedbackVertex;

class TeapotGL : public testing::Test {
protected:
    // The pixel check counts on the window being granted the size asked for.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(openTestWindow(kWindowSize, kWindowSize));
        ASSERT_EQ(screenSurface->w, kWindowSize);
        ASSERT_EQ(screenSurface->h, kWindowSize);
    }
    // The window stays open until the program ends: shutting SDL down would
    // unload the GL driver, and the leak checker could then no longer tell
    // the driver's own leaks from the program's.
    static void TearDownTestSuite() {}

    void SetUp() override
    {
        glViewport(0, 0, kWindowSize, kWindowSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
};

// Catches what draw emits, with vertices of type (GL_3D, or
// GL_3D_COLOR_TEXTURE for the texture coordinates too).
template <typename Draw>
Feedback capture(Draw draw, GLenum type = GL_3D)
{
    return captureFeedback(draw, type, kWindowSize, kWindowSize);
}

double distance(const Vertex& a, const Vertex& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

double nearest(const Feedback& fb, const Vertex& v)
{
    double best = 1e30;
    for (const Vertex& w : fb.vertices)
        best = std::min(best, distance(v, w));
    return best;
}

constexpr double kTolerance = 1e-4;

// ------------------------------------------------------------- geometry

// In the caller's coordinates a model point (x, y, z) lands at
// 0.5 * scale * (x, z - 1.5, -y): the bottom centre (0, 0, 0) at
// (0, -0.75, 0) and the knob top (0, 0, 3.15) at (0, 0.825, 0), and nothing
// of the pot lies lower or higher than these two.
TEST_F(TeapotGL, BottomAndKnobLandAtTheirHeightsForEachScale)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const Feedback fb = capture([&] { drawTeapot(scale); });
        ASSERT_FALSE(fb.vertices.empty());
        const Vertex bottom = {0.0, -0.75 * scale, 0.0};
        const Vertex knob = {0.0, 0.825 * scale, 0.0};
        EXPECT_LT(nearest(fb, bottom), kTolerance * scale);
        EXPECT_LT(nearest(fb, knob), kTolerance * scale);
        double low = 1e30, high = -1e30;
        for (const Vertex& v : fb.vertices) {
            low = std::min(low, v.y);
            high = std::max(high, v.y);
        }
        EXPECT_NEAR(low, bottom.y, kTolerance * scale);
        EXPECT_NEAR(high, knob.y, kTolerance * scale);
    }
}

// The widest rim of the body, points 24 (2, 0, 0.9) and 27 (0, -2, 0.9),
// and their mirror images: all four quarters are drawn, the stored one on
// the +z side, the spout side on +x.
TEST_F(TeapotGL, AllFourQuartersOfTheBodyAreDrawn)
{
    const Feedback fb = capture([] { drawTeapot(1.0); });
    const Vertex equator[] = {{1.0, -0.3, 0.0}, {-1.0, -0.3, 0.0}, {0.0, -0.3, 1.0}, {0.0, -0.3, -1.0}};
    for (const Vertex& v : equator)
        EXPECT_LT(nearest(fb, v), kTolerance) << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    // The spout tip (model x up to 3.525) reaches well past the handle
    // (model x down to -3) on the other side.
    double right = -1e30, left = 1e30;
    for (const Vertex& v : fb.vertices) {
        right = std::max(right, v.x);
        left = std::min(left, v.x);
    }
    EXPECT_GT(right, 1.6);
    EXPECT_LT(left, -1.45);
    EXPECT_GT(left, -1.5 - kTolerance);
}

// Every vertex of the pot drawn at scale 2 lies twice as far from the
// origin as the same vertex at scale 1.
TEST_F(TeapotGL, ScaleTwoDoublesEveryDistanceFromTheOrigin)
{
    const Feedback one = capture([] { drawTeapot(1.0); });
    const Feedback two = capture([] { drawTeapot(2.0); });
    ASSERT_EQ(one.vertices.size(), two.vertices.size());
    for (std::size_t i = 0; i < one.vertices.size(); ++i) {
        const Vertex& a = one.vertices[i];
        const Vertex doubled = {2 * a.x, 2 * a.y, 2 * a.z};
        ASSERT_LT(distance(two.vertices[i], doubled), 2 * kTolerance) << "vertex " << i;
    }
}

// A net evaluated as lines on a grid x grid mesh is grid + 1 line strips in
// each direction, of grid segments each: 2 * grid * (grid + 1) segments.
// As points it is (grid + 1)^2 points. The pot
// is 32 nets: four for each of the six parts of revolution, two for each of
// the handle and spout patches.
TEST_F(TeapotGL, ThirtyTwoNetsAreEvaluatedOnTheGivenGrid)
{
    constexpr int kNets = 32;
    struct Case {
        int grid;
        GLenum mode;
        int lines, points;
    };
    const Case cases[] = {
        {10, GL_LINE, kNets * 2 * 10 * 11, 0},
        {3, GL_LINE, kNets * 2 * 3 * 4, 0},
        {4, GL_POINT, 0, kNets * 5 * 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid << ", mode " << c.mode);
        const Feedback fb = capture([&] { drawTeapotMesh(c.grid, 1.0, c.mode); });
        EXPECT_EQ(fb.lines, c.lines);
        EXPECT_EQ(fb.points, c.points);
        EXPECT_EQ(fb.polygons, 0);
        // The mesh covers each net up to u = v = 1: the widest rim of the
        // body, at v = 1 of the upper body, is reached.
        EXPECT_LT(nearest(fb, {1.0, -0.3, 0.0}), kTolerance);
        EXPECT_LT(nearest(fb, {0.0, -0.3, -1.0}), kTolerance);
    }
    // The program's own call is the 10 x 10 line mesh.
    const Feedback fb = capture([] { drawTeapot(1.0); });
    EXPECT_EQ(fb.lines, kNets * 2 * 10 * 11);
}

// On a 1 x 1 point mesh every net shows its four corners, v outer and u
// inner: (u, v) = (0, 0), (1, 0), (0, 1), (1, 1), that is net points (0, 0),
// (0, 3), (3, 0) and (3, 3). They must come patch by patch, net by net in
// the order P, Q, R, S, each at 0.5 * (x, z - 1.5, -y) of its control point,
// with the texture coordinates (s, t) = (u, v).
TEST_F(TeapotGL, NetsAreMappedWithUAlongColumnsInPatchOrder)
{
    const Feedback fb = capture([] { drawTeapotMesh(1, 1.0, GL_POINT); }, GL_3D_COLOR_TEXTURE);
    ASSERT_EQ(fb.points, 32 * 4);
    const int corners[4][2] = {{0, 0}, {0, 3}, {3, 0}, {3, 3}};
    const double texCoords[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::size_t next = 0;
    for (int patch = 0; patch < 10; ++patch) {
        PatchNets nets;
        buildPatchNets(patch, nets);
        for (int net = 0; net < nets.count; ++net) {
            for (int c = 0; c < 4; ++c, ++next) {
                SCOPED_TRACE(testing::Message() << "patch " << patch << ", net " << net << ", corner " << c);
                const float* p = nets.nets[net] + 12 * corners[c][0] + 3 * corners[c][1];
                const Vertex want = {0.5 * p[0], 0.5 * (p[2] - 1.5), -0.5 * p[1]};
                const Vertex& got = fb.vertices[next];
                EXPECT_LT(distance(got, want), kTolerance)
                    << "got (" << got.x << ", " << got.y << ", " << got.z << ")";
                EXPECT_NEAR(got.s, texCoords[c][0], 1e-6);
                EXPECT_NEAR(got.t, texCoords[c][1], 1e-6);
            }
        }
    }
}

// ---------------------------------------------------------------- state

struct EvalState {
    GLboolean enables[4];
    GLint order[2][2];
    GLfloat domain[2][4];
    GLfloat coeffs[2][64];
    GLfloat gridDomain[4];
    GLint gridSegments[2];
    GLdouble modelview[16];
    GLint modelviewDepth;
    GLint attribDepth;
    GLint matrixMode;
};

const GLenum kEnables[4] = {GL_AUTO_NORMAL, GL_NORMALIZE, GL_MAP2_VERTEX_3, GL_MAP2_TEXTURE_COORD_2};
const GLenum kMaps[2] = {GL_MAP2_VERTEX_3, GL_MAP2_TEXTURE_COORD_2};

EvalState readEvalState()
{
    EvalState s = {};
    for (int i = 0; i < 4; ++i)
        s.enables[i] = glIsEnabled(kEnables[i]);
    for (int m = 0; m < 2; ++m) {
        glGetMapiv(kMaps[m], GL_ORDER, s.order[m]);
        glGetMapfv(kMaps[m], GL_DOMAIN, s.domain[m]);
        if (s.order[m][0] * s.order[m][1] * 3 <= 64)
            glGetMapfv(kMaps[m], GL_COEFF, s.coeffs[m]);
    }
    glGetFloatv(GL_MAP2_GRID_DOMAIN, s.gridDomain);
    glGetIntegerv(GL_MAP2_GRID_SEGMENTS, s.gridSegments);
    glGetDoublev(GL_MODELVIEW_MATRIX, s.modelview);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    return s;
}

void expectSameState(const EvalState& a, const EvalState& b)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.enables[i], b.enables[i]) << "enable flag " << kEnables[i];
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(testing::Message() << "map " << kMaps[m]);
        EXPECT_EQ(a.order[m][0], b.order[m][0]);
        EXPECT_EQ(a.order[m][1], b.order[m][1]);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(a.domain[m][i], b.domain[m][i]) << "domain " << i;
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(a.coeffs[m][i], b.coeffs[m][i]) << "coefficient " << i;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.gridDomain[i], b.gridDomain[i]) << "grid domain " << i;
    EXPECT_EQ(a.gridSegments[0], b.gridSegments[0]);
    EXPECT_EQ(a.gridSegments[1], b.gridSegments[1]);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.modelview[i], b.modelview[i]) << "modelview " << i;
    EXPECT_EQ(a.modelviewDepth, b.modelviewDepth);
    EXPECT_EQ(a.attribDepth, b.attribDepth);
    EXPECT_EQ(a.matrixMode, b.matrixMode);
}

// Every value set here differs from what the draw sets, so a missing
// restore shows: the enables stay off (the draw turns them on), the maps
// are 2 x 3 nets on odd domains, the grid is 3 x 5 on an odd domain, and
// the modelview matrix is a rotation with a translation.
TEST_F(TeapotGL, LeavesEnablesEvaluatorsAndMatrixAsItFoundThem)
{
    for (GLenum e : kEnables)
        glDisable(e);
    const GLfloat vertexNet[2 * 3 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    glMap2f(GL_MAP2_VERTEX_3, -2.0f, 3.0f, 3, 2, 0.5f, 4.0f, 6, 3, vertexNet);
    const GLfloat texNet[2 * 3 * 2] = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12};
    glMap2f(GL_MAP2_TEXTURE_COORD_2, 1.0f, 2.0f, 2, 2, -1.0f, 0.0f, 4, 3, texNet);
    glMapGrid2f(3, -1.0f, 2.0f, 5, 0.25f, 4.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(0.5, -0.25, 2.0);
    glRotated(30.0, 1.0, 2.0, 3.0);
    const EvalState before = readEvalState();
    ASSERT_EQ(before.order[0][0], 2);
    ASSERT_EQ(before.order[0][1], 3);
    ASSERT_EQ(before.gridSegments[0], 3);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    drawTeapot(1.0);
    expectSameState(before, readEvalState());

    // And from the other side: with everything already on, the draw must
    // not turn anything off.
    for (GLenum e : kEnables)
        glEnable(e);
    const EvalState on = readEvalState();
    drawTeapotMesh(4, 0.5, GL_POINT);
    expectSameState(on, readEvalState());
}

// ---------------------------------------------------------------- pixels

struct RowSpan {
    int row = -1, left = 0, right = -1;
};

// With identity matrices the pot stands on window row (1 - 0.75) * 32 = 8
// and reaches up to row (1 + 0.825) * 32 = 58.4. Its bottom and the top of
// its knob are flat discs about the up axis, so the lowest and the highest
// lit rows are spans centred on the middle of the window.
TEST_F(TeapotGL, LinesShowWhereThePotStands)
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    drawTeapot(1.0);
    const std::vector<uint8_t> pixels = readPixels(kWindowSize, kWindowSize);
    RowSpan lowest, highest;
    int lit = 0;
    for (int row = 0; row < kWindowSize; ++row) {
        RowSpan span{row, kWindowSize, -1};
        for (int col = 0; col < kWindowSize; ++col) {
            if (pixels[4 * (row * kWindowSize + col)] < 128)
                continue;
            ++lit;
            span.left = std::min(span.left, col);
            span.right = std::max(span.right, col);
        }
        if (span.right < 0)
            continue;
        if (lowest.row < 0)
            lowest = span;
        highest = span;
    }
    EXPECT_GT(lit, 300);
    EXPECT_GE(lowest.row, 7);
    EXPECT_LE(lowest.row, 9);
    EXPECT_GE(highest.row, 57);
    EXPECT_LE(highest.row, 59);
    for (const RowSpan& span : {lowest, highest}) {
        SCOPED_TRACE(testing::Message() << "row " << span.row << ", columns " << span.left << " to " << span.right);
        EXPECT_NEAR(span.left + span.right, kWindowSize - 1, 2);
    }
}

} // namespace
