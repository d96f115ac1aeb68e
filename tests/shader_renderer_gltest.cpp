// The shader renderer in a real GL context: what it computes on the
// processor against what GL computes (the glow's mipmap levels against
// GLU's, the teapot's mesh against the evaluators'), the state a frame
// leaves for the fixed-function renderer, and its failures.
// First: the shader renderer's GL header declares GL 2.0's entry points,
// which a GL header included before it would leave out.
#include "render/shader_gl.h"

#include "app/video.h"
#include "render/gl_setup.h"
#include "render/glow_image.h"
#include "render/shader_renderer.h"
#include "render/teapot.h"
#include "render/teapot_mesh.h"
#include "sim/camera_flight.h"
#include "tests/feedback_capture.h"
#include "tests/gl_test_window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWindowSize = 32;

class ShaderRenderer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(openTestWindow(kWindowSize, kWindowSize)) << "no GL window: is DISPLAY set?";
        fixed_function::initGL();
        fixed_function::fitProjection(kWindowSize, kWindowSize);
        shader::setUpContext();
        shader::fitProjection(kWindowSize, kWindowSize);
    }

    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

GLint integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// The levels of a texture as GL holds them, in the layout of
// makeGlowMipmaps.
std::vector<uint8_t> readLevels(GLuint texture)
{
    std::vector<uint8_t> levels(kGlowMipmapBytes);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0; level < kGlowLevelCount; ++level)
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, levels.data() + glowLevelOffset(level));
    return levels;
}

// Bytes that differ, level by level.
void expectSameLevels(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, const char* what)
{
    for (int level = 0; level < kGlowLevelCount; ++level) {
        long differing = 0;
        int largest = 0;
        for (std::size_t i = glowLevelOffset(level); i < glowLevelOffset(level + 1); ++i) {
            const int d = std::abs(int(expected[i]) - int(actual[i]));
            differing += d != 0;
            largest = std::max(largest, d);
        }
        EXPECT_EQ(differing, 0) << what << ": level " << level << ", largest difference " << largest;
    }
}

TEST_F(ShaderRenderer, GlowLevelsAreGlusLevels)
{
    std::vector<uint8_t> computed(kGlowMipmapBytes);
    makeGlowMipmaps(computed.data());
    expectSameLevels(computed, readLevels(fixed_function::glowTexture), "GLU's levels against the computed ones");
    expectSameLevels(computed, readLevels(shader::glowTextureName()), "the shader renderer's texture");

    // The same filters as the fixed-function texture.
    glBindTexture(GL_TEXTURE_2D, shader::glowTextureName());
    GLint minFilter = -1, magFilter = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, fixed_function::glowTexture);
}

struct Point {
    double x, y, z;
};

double distance(const Point& a, const Point& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

constexpr double kTolerance = 1e-4;

// The evaluators' lines at grid 10, caught in feedback mode: the same
// segments, each once, as the mesh the shader renderer draws (segments that
// lie on top of each other, where nets meet, are matched one to one).
TEST_F(ShaderRenderer, TeapotMeshIsTheEvaluatorsMesh)
{
    static TeapotWireMesh mesh;
    buildTeapotWireMesh(1.0, mesh);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const Feedback fb =
        captureFeedback([] { fixed_function::drawTeapot(1.0); }, GL_3D, kWindowSize, kWindowSize);
    fixed_function::fitProjection(kWindowSize, kWindowSize);
    ASSERT_EQ(fb.lines, kTeapotMeshSegmentCount);
    ASSERT_EQ(fb.vertices.size(), 2u * kTeapotMeshSegmentCount);

    auto vertex = [&](int index) {
        const float* v = mesh.vertices[index];
        return Point{v[0], v[1], v[2]};
    };
    std::vector<bool> matched(kTeapotMeshSegmentCount, false);
    long unmatched = 0;
    double worst = 0.0;
    for (int s = 0; s < fb.lines; ++s) {
        const Point a{fb.vertices[2 * s].x, fb.vertices[2 * s].y, fb.vertices[2 * s].z};
        const Point b{fb.vertices[2 * s + 1].x, fb.vertices[2 * s + 1].y, fb.vertices[2 * s + 1].z};
        bool found = false;
        for (int m = 0; m < kTeapotMeshSegmentCount && !found; ++m) {
            if (matched[m])
                continue;
            const Point p = vertex(mesh.segments[m][0]), q = vertex(mesh.segments[m][1]);
            const double forward = std::max(distance(a, p), distance(b, q));
            const double backward = std::max(distance(a, q), distance(b, p));
            const double d = std::min(forward, backward);
            if (d < kTolerance) {
                matched[m] = found = true;
                worst = std::max(worst, d);
            }
        }
        unmatched += !found;
    }
    EXPECT_EQ(unmatched, 0) << "evaluated segments with no segment of the mesh";
    EXPECT_LT(worst, kTolerance);
}

// A frame leaves what the fixed-function renderer relies on and the state
// rules of every frame: no program, no buffer, no generic array, blending
// off, depth test and writes on.
TEST_F(ShaderRenderer, FrameLeavesTheStateTheFixedFunctionFrameStartsFrom)
{
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    shader::renderFrame();
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    for (GLuint attribute = 0; attribute < 2; ++attribute) {
        GLint enabled = -1;
        glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, GL_FALSE) << "attribute " << attribute;
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE));
    EXPECT_FALSE(glIsEnabled(GL_POINT_SPRITE));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
}

// A new context, or the same one after a mode change: everything is made
// anew and the old names are released.
TEST_F(ShaderRenderer, ReleaseAndSetUpAgainLeavesOneLiveTexture)
{
    const GLuint old = shader::glowTextureName();
    ASSERT_NE(old, 0u);
    shader::releaseContext();
    EXPECT_EQ(shader::glowTextureName(), 0u);
    EXPECT_EQ(glIsTexture(old), GL_FALSE);
    shader::setUpContext();
    EXPECT_EQ(glIsTexture(shader::glowTextureName()), GL_TRUE);
    shader::renderFrame();
}

TEST(ShaderCapability, DesktopGLNeedsVersionTwo)
{
    const struct {
        const char* version;
        bool shaders;
    } cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true},
        {"2.1 Mesa 22.3.6", true},
        {"2.0", true},
        {"1.5 Mesa", false},
        {"1.1.0", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shader::hasShaders(c.version), c.shaders) << (c.version ? c.version : "(null)");
}

using ShaderRendererDeathTest = ShaderRenderer;

// A shader that does not compile ends the program with the fatal status and
// a message that names it and quotes GL's log; so does one that compiles
// but does not link.
TEST_F(ShaderRendererDeathTest, ShaderThatDoesNotBuildEndsWithStatusTwo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* good = "void main() { gl_Position = vec4(0.0); }\n";
    const char* fragment = "void main() { gl_FragColor = vec4(1.0); }\n";
    // The message goes to standard output, which the child sends to the
    // standard error that the death test reads.
    auto build = [](const char* what, const char* vertex, const char* fragmentBody) {
        std::fflush(stdout);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        shader::buildProgram(what, vertex, fragmentBody);
    };
    EXPECT_EXIT(build("broken", "void main() { gl_Position = undeclared; }\n", fragment),
                ::testing::ExitedWithCode(kExitFatal),
                "Can not build the broken shaders! Exiting\\. ");
    EXPECT_EXIT(build("unlinked", "void helper();\nvoid main() { helper(); gl_Position = vec4(0.0); }\n", fragment),
                ::testing::ExitedWithCode(kExitFatal),
                "Can not build the unlinked shaders! Exiting\\. ");
    EXPECT_NE(shader::buildProgram("good", good, fragment), 0u);
}

} // namespace
