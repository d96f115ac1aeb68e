// Whole frames in a real GL context: the state a frame leaves behind, the
// point size and point parameters it sets, and the picture it draws for
// small scenes with only a few particles in view.
#include "render/frame_render.h"

#include "app/projection.h"
#include "app/video.h"
#include "render/gl_setup.h"
#include "render/view_matrix.h"
#include "sim/camera_flight.h"
#include "sim/particle_field.h"
#include "tests/gl_test_window.h"
#include "tests/stand_in.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace fixed_function;

// The point-size ranges can be withheld, as from a driver that reports
// nothing, and every size a frame hands to glPointSize is recorded.
// While callsRecorded is set, the state calls of the particle draw are
// recorded too, in order, each as its name and arguments.
namespace {
bool pointSizeRangesWithheld = false;
std::vector<GLfloat> pointSizesAsked;
bool callsRecorded = false;
std::vector<std::string> calls;

template <typename... Args>
std::string callText(const char* name, Args... args)
{
    std::ostringstream text;
    text << name;
    ((text << ' ' << args), ...);
    return text.str();
}

template <typename... Args>
void record(const char* name, Args... args)
{
    if (callsRecorded)
        calls.push_back(callText(name, args...));
}
} // namespace

void GL_STAND_IN(glGetFloatv)(GLenum name, GLfloat* values)
{
    static const auto real = realFunction<void (*)(GLenum, GLfloat*)>("opengl32.dll", "glGetFloatv");
    record("glGetFloatv", name);
    if (pointSizeRangesWithheld && (name == GL_ALIASED_POINT_SIZE_RANGE || name == GL_SMOOTH_POINT_SIZE_RANGE))
        return;
    real(name, values);
}
GL_STAND_IN_IMPORT(glGetFloatv)

void GL_STAND_IN(glPointSize)(GLfloat size)
{
    static const auto real = realFunction<void (*)(GLfloat)>("opengl32.dll", "glPointSize");
    pointSizesAsked.push_back(size);
    record("glPointSize", size);
    real(size);
}
GL_STAND_IN_IMPORT(glPointSize)

void GL_STAND_IN(glEnable)(GLenum cap)
{
    static const auto real = realFunction<void (*)(GLenum)>("opengl32.dll", "glEnable");
    record("glEnable", cap);
    real(cap);
}
GL_STAND_IN_IMPORT(glEnable)

void GL_STAND_IN(glDisable)(GLenum cap)
{
    static const auto real = realFunction<void (*)(GLenum)>("opengl32.dll", "glDisable");
    record("glDisable", cap);
    real(cap);
}
GL_STAND_IN_IMPORT(glDisable)

void GL_STAND_IN(glBindTexture)(GLenum target, GLuint texture)
{
    static const auto real = realFunction<void (*)(GLenum, GLuint)>("opengl32.dll", "glBindTexture");
    record("glBindTexture", target, texture);
    real(target, texture);
}
GL_STAND_IN_IMPORT(glBindTexture)

void GL_STAND_IN(glDepthMask)(GLboolean flag)
{
    static const auto real = realFunction<void (*)(GLboolean)>("opengl32.dll", "glDepthMask");
    record("glDepthMask", int(flag));
    real(flag);
}
GL_STAND_IN_IMPORT(glDepthMask)

void GL_STAND_IN(glBlendFunc)(GLenum source, GLenum destination)
{
    static const auto real = realFunction<void (*)(GLenum, GLenum)>("opengl32.dll", "glBlendFunc");
    record("glBlendFunc", source, destination);
    real(source, destination);
}
GL_STAND_IN_IMPORT(glBlendFunc)

void GL_STAND_IN(glTexEnvf)(GLenum target, GLenum name, GLfloat value)
{
    static const auto real = realFunction<void (*)(GLenum, GLenum, GLfloat)>("opengl32.dll", "glTexEnvf");
    record("glTexEnvf", target, name, value);
    real(target, name, value);
}
GL_STAND_IN_IMPORT(glTexEnvf)

// The extension's entry points are the program's own pointers: the test
// aims them at recorders that pass each call on.
namespace {
PFNGLPOINTPARAMETERFARBPROC realPointParameterf = nullptr;
PFNGLPOINTPARAMETERFVARBPROC realPointParameterfv = nullptr;

void APIENTRY recordPointParameterf(GLenum name, GLfloat value)
{
    record("glPointParameterfARB", name, value);
    realPointParameterf(name, value);
}

void APIENTRY recordPointParameterfv(GLenum name, const GLfloat* values)
{
    record("glPointParameterfvARB", name, values[0], values[1], values[2]);
    realPointParameterfv(name, values);
}
} // namespace

namespace {

constexpr int kSize = 64; // small window: frames stay cheap on a software rasteriser

struct Rgb {
    float r, g, b;
};

struct Image {
    std::vector<uint8_t> rgba; // bottom row first

    int at(int x, int y, int channel) const { return rgba[4 * (y * kSize + x) + channel]; }
    int light(int x, int y) const { return at(x, y, 0) + at(x, y, 1) + at(x, y, 2); }
};

// The light-weighted centre of the picture in window pixels (x right, y
// up, pixel centres at .5).
struct Centroid {
    double x, y;
    long total;
};

Centroid centroid(const Image& image)
{
    double sx = 0.0, sy = 0.0;
    long total = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int l = image.light(x, y);
            sx += (x + 0.5) * l;
            sy += (y + 0.5) * l;
            total += l;
        }
    return total ? Centroid{sx / total, sy / total, total} : Centroid{0.0, 0.0, 0};
}

// One window for the whole program. It stays open until the program ends:
// shutting SDL down would unload the GL driver, and the leak checker could
// then no longer tell the driver's own leaks from the program's.
class FrameRender : public ::testing::Test {
protected:
    // The first frame of the context is drawn here, before any test can
    // touch the point size, whichever tests are run.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(openTestWindow(kSize, kSize)) << "no GL window: is DISPLAY set?";
        // The pixel checks count on the window being granted the size asked for.
        ASSERT_EQ(screenSurface->w, kSize);
        ASSERT_EQ(screenSurface->h, kSize);
        initGL();
        reshape(kSize, kSize);
        baseSize = reportedLargestPointSize();
        // Nothing in view: near the eye the sprites would be hundreds of
        // pixels wide, and 50,000 of them take seconds.
        placeCamera(Quaternion(1, 0, 0, 0), Vec3{0, 0, -10});
        clearView();
        renderFrame();
        firstFramePointSize = real(GL_POINT_SIZE);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    void SetUp() override
    {
        // Looking down -z from z = 10: the teapot at the origin is 10 ahead.
        placeCamera(Quaternion(1, 0, 0, 0), Vec3{0, 0, 10});
        clearView();
    }

    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    static GLfloat real(GLenum name)
    {
        GLfloat value = -1.0f;
        glGetFloatv(name, &value);
        return value;
    }

    // The top of the point-size ranges as GL reports them, read here
    // straight from GL.
    static GLfloat reportedLargestPointSize()
    {
        GLfloat aliased[2] = {-1.0f, -1.0f};
        GLfloat smooth[2] = {-1.0f, -1.0f};
        glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, aliased);
        glGetFloatv(GL_SMOOTH_POINT_SIZE_RANGE, smooth);
        return std::max(aliased[1], smooth[1]);
    }

    static GLfloat baseSize;
    static GLfloat firstFramePointSize;

    // How far ahead a sprite is drawn the given number of pixels wide:
    // 10 * base / d pixels at d world units.
    static double distanceForWidth(double pixels) { return 10.0 * baseSize / pixels; }

    // The direction the camera looks in, in world coordinates.
    static Vec3 viewDirection()
    {
        const Mat3 r = rotationMatrix(cameraOrientation);
        return Vec3{-r.m[2], -r.m[5], -r.m[8]};
    }

    static void placeCamera(const Quaternion& orientation, const Vec3& position)
    {
        cameraOrientation = orientation;
        cameraPosition = position;
    }

    // Every particle 1000 world units behind the eye, where none can be
    // seen. Their colour is pure blue, unlike the grey of the particles the
    // tests put in view.
    static void clearView()
    {
        const Mat3 r = rotationMatrix(cameraOrientation);
        const Vec3 behind = cameraPosition + Vec3{r.m[2], r.m[5], r.m[8]} * 1000.0;
        for (Particle& p : particles)
            p = Particle{0.0f, 0.0f, 1.0f, worldToParticle(behind)};
    }

    // Particle positions are a tenth of the world positions they are drawn at.
    static Vec3f worldToParticle(const Vec3& world)
    {
        return Vec3f{static_cast<float>(world.x / kParticleScale), static_cast<float>(world.y / kParticleScale),
                     static_cast<float>(world.z / kParticleScale)};
    }

    static void putParticle(int index, const Vec3& world, Rgb colour)
    {
        particles[index] = Particle{colour.r, colour.g, colour.b, worldToParticle(world)};
    }

    static Image frame()
    {
        renderFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Image{readPixels(kSize, kSize)};
    }
};

GLfloat FrameRender::baseSize = 0.0f;
GLfloat FrameRender::firstFramePointSize = 0.0f;

bool enabled(GLenum cap)
{
    return glIsEnabled(cap) == GL_TRUE;
}

GLint integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// ---------------------------------------------------------------- state

TEST_F(FrameRender, FrameLeavesTheStateTheNextFrameStartsFrom)
{
    Quaternion tilted(0.9, 0.1, -0.3, 0.2);
    tilted *= 1.0 / norm(tilted);
    placeCamera(tilted, Vec3{1.5, -2.0, 3.25});
    renderFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    EXPECT_FALSE(enabled(GL_POINT_SPRITE_ARB));
    EXPECT_FALSE(enabled(GL_ALPHA_TEST));
    EXPECT_FALSE(enabled(GL_LIGHTING));

    EXPECT_EQ(integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    EXPECT_EQ(static_cast<GLuint>(integer(GL_TEXTURE_BINDING_2D)), glowTexture);
    EXPECT_NE(glowTexture, 0u);

    // The modelview matrix is the view alone: the particles' scale was
    // popped and the teapot put its own transform back.
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 1);
    double view[16];
    buildViewMatrix(cameraOrientation, cameraPosition, view);
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(modelview[i], view[i], 1e-6) << "index " << i;

    // The arrays stay enabled, pointing into the particle records.
    EXPECT_TRUE(enabled(GL_COLOR_ARRAY));
    EXPECT_TRUE(enabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(enabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(enabled(GL_NORMAL_ARRAY));
    GLvoid* colours = nullptr;
    GLvoid* vertices = nullptr;
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &colours);
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &vertices);
    EXPECT_EQ(colours, static_cast<void*>(&particles[0]));
    EXPECT_EQ(vertices, static_cast<void*>(&particles[0].position));
    EXPECT_EQ(integer(GL_COLOR_ARRAY_SIZE), 3);
    EXPECT_EQ(integer(GL_COLOR_ARRAY_TYPE), GL_FLOAT);
    EXPECT_EQ(integer(GL_COLOR_ARRAY_STRIDE), static_cast<GLint>(sizeof(Particle)));
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_SIZE), 3);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_TYPE), GL_FLOAT);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_STRIDE), static_cast<GLint>(sizeof(Particle)));
}

TEST_F(FrameRender, PointParametersReadBack)
{
    renderFrame();

    GLfloat attenuation[3] = {-1.0f, -1.0f, -1.0f};
    glGetFloatv(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
    EXPECT_EQ(attenuation[0], 0.0f);
    EXPECT_EQ(attenuation[1], 0.0f);
    EXPECT_EQ(attenuation[2], 0.01f);
    EXPECT_EQ(real(GL_POINT_SIZE_MIN_ARB), 1.0f);
    EXPECT_EQ(real(GL_POINT_SIZE_MAX_ARB), 100000.0f);
    EXPECT_EQ(real(GL_POINT_FADE_THRESHOLD_SIZE_ARB), 1.0f);

    GLint coordReplace = -1;
    glGetTexEnviv(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, &coordReplace);
    EXPECT_EQ(coordReplace, GL_TRUE);
    // The environment mode is left at modulation: sprite = glow x colour.
    GLint envMode = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(envMode, GL_MODULATE);
}

TEST_F(FrameRender, BaseSizeIsGLsOwnLargestPointSizeInEveryFrame)
{
    // The driver's own ceiling (255 on llvmpipe), never the 100000 that
    // every frame sets as the maximum.
    EXPECT_GT(baseSize, 1.0f);
    EXPECT_LT(baseSize, 100000.0f);
    EXPECT_EQ(firstFramePointSize, baseSize) << "first frame in the context";
    renderFrame();
    EXPECT_EQ(real(GL_POINT_SIZE_MAX_ARB), 100000.0f);
    EXPECT_EQ(real(GL_POINT_SIZE), baseSize) << "a later frame";
    renderFrame();
    EXPECT_EQ(real(GL_POINT_SIZE), baseSize) << "the one after";

    // A maximum in force when the frame starts plays no part.
    ext::glPointParameterfARB(GL_POINT_SIZE_MAX_ARB, 37.5f);
    renderFrame();
    EXPECT_EQ(real(GL_POINT_SIZE), baseSize) << "after the maximum was lowered";

    // A resize keeps the context, with the maximum the last frame set: the
    // first frame after it still starts from the driver's ceiling.
    resizeVideo(kSize + 16, kSize);
    renderFrame();
    EXPECT_EQ(real(GL_POINT_SIZE), baseSize) << "after a resize";
    resizeVideo(kSize, kSize);
    renderFrame();
    EXPECT_EQ(real(GL_POINT_SIZE), baseSize) << "after resizing back";

    // A new context, with the maximum at its initial value again.
    closeTestWindow();
    ASSERT_TRUE(openTestWindow(kSize, kSize));
    initGL();
    reshape(kSize, kSize);
    renderFrame();
    EXPECT_EQ(real(GL_POINT_SIZE), baseSize) << "first frame of a new context";
    renderFrame();
    EXPECT_EQ(real(GL_POINT_SIZE), baseSize) << "second frame of a new context";
}

TEST_F(FrameRender, BaseSizeIsZeroWhenTheDriverReportsNoRange)
{
    renderFrame();
    ASSERT_EQ(real(GL_POINT_SIZE), baseSize);

    pointSizeRangesWithheld = true;
    pointSizesAsked.clear();
    renderFrame();
    pointSizeRangesWithheld = false;
    ASSERT_EQ(pointSizesAsked.size(), 1u);
    EXPECT_EQ(pointSizesAsked[0], 0.0f);
    // GL rejects a size of 0, and the size in force stays.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
    EXPECT_EQ(real(GL_POINT_SIZE), baseSize);
}

TEST_F(FrameRender, ParticleDrawStateAndWhatIsPutBack)
{
    // As every frame after the first finds it; the alpha test is on too,
    // though nothing in the program turns it on, since the sprites' edges
    // must not depend on that.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_ALPHA_TEST);
    enablePointSprites();
    EXPECT_TRUE(enabled(GL_TEXTURE_2D));
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_TRUE(enabled(GL_POINT_SPRITE_ARB));
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));
    EXPECT_FALSE(enabled(GL_ALPHA_TEST));
    GLboolean depthWrites = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_FALSE);
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE);
    EXPECT_EQ(static_cast<GLuint>(integer(GL_TEXTURE_BINDING_2D)), glowTexture);

    disablePointSprites();
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(enabled(GL_POINT_SPRITE_ARB));
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(static_cast<GLuint>(integer(GL_TEXTURE_BINDING_2D)), glowTexture);
}

// The particle draw's state, call by call, in the order GL gets it.
TEST_F(FrameRender, PointSpriteCallsInOrder)
{
    realPointParameterf = ext::glPointParameterfARB;
    realPointParameterfv = ext::glPointParameterfvARB;
    ext::glPointParameterfARB = recordPointParameterf;
    ext::glPointParameterfvARB = recordPointParameterfv;
    calls.clear();
    callsRecorded = true;
    enablePointSprites();
    callsRecorded = false;
    ext::glPointParameterfARB = realPointParameterf;
    ext::glPointParameterfvARB = realPointParameterfv;
    disablePointSprites();

    const std::vector<std::string> expected = {
        callText("glEnable", GL_TEXTURE_2D),
        callText("glBindTexture", GL_TEXTURE_2D, glowTexture),
        callText("glEnable", GL_BLEND),
        callText("glDisable", GL_DEPTH_TEST),
        callText("glDisable", GL_ALPHA_TEST),
        callText("glDepthMask", GL_FALSE),
        callText("glBlendFunc", GL_ONE, GL_ONE),
        callText("glPointParameterfvARB", GL_POINT_DISTANCE_ATTENUATION_ARB, 0.0f, 0.0f, 0.01f),
        // The base size: the top of both point-size ranges.
        callText("glGetFloatv", GL_ALIASED_POINT_SIZE_RANGE),
        callText("glGetFloatv", GL_SMOOTH_POINT_SIZE_RANGE),
        callText("glPointSize", baseSize),
        callText("glPointParameterfARB", GL_POINT_FADE_THRESHOLD_SIZE_ARB, 1.0f),
        callText("glPointParameterfARB", GL_POINT_SIZE_MIN_ARB, 1.0f),
        callText("glPointParameterfARB", GL_POINT_SIZE_MAX_ARB, 100000.0f),
        callText("glTexEnvf", GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 1.0f),
        callText("glEnable", GL_POINT_SPRITE_ARB),
    };
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(calls[i], expected[i]) << "call " << i + 1;
}

// ---------------------------------------------------------------- pixels

TEST_F(FrameRender, EmptyViewIsBlack)
{
    // The teapot 10 units behind the eye, every particle far behind too.
    placeCamera(Quaternion(1, 0, 0, 0), Vec3{0, 0, -10});
    clearView();
    const Image image = frame();
    long lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            lit += image.light(x, y) != 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(FrameRender, ParticleLandsWhereTheCameraSeesIt)
{
    // In a square window the view at d units ahead is d / 2 units to
    // either side, so d / 4 off the line of sight is a quarter window off
    // centre. The sprite is 16 pixels wide there.
    const double ahead = distanceForWidth(16);
    const double h = std::sqrt(0.5);
    struct Case {
        const char* name;
        Quaternion orientation;
        Vec3 eye;
        Vec3 offset; // world direction off the line of sight
        double x, y; // expected window position
    };
    const Case cases[] = {
        {"straight ahead", {1, 0, 0, 0}, {0, 0, -10}, {0, 0, 0}, 32, 32},
        {"to the right", {1, 0, 0, 0}, {0, 0, -10}, {1, 0, 0}, 48, 32},
        {"above", {1, 0, 0, 0}, {0, 0, -10}, {0, 1, 0}, 32, 48},
        {"turned about y, straight ahead", {0, 0, 1, 0}, {0, 0, 10}, {0, 0, 0}, 32, 32},
        {"turned about y, world +x is on the left", {0, 0, 1, 0}, {0, 0, 10}, {1, 0, 0}, 16, 32},
        {"turned about z, world +y is on the right", {h, 0, 0, h}, {0, 0, -10}, {0, 1, 0}, 48, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeCamera(c.orientation, c.eye);
        clearView();
        putParticle(0, c.eye + viewDirection() * ahead + c.offset * (ahead / 4), Rgb{1, 1, 1});
        const Image image = frame();
        const Centroid centre = centroid(image);
        ASSERT_GT(centre.total, 0);
        EXPECT_NEAR(centre.x, c.x, 0.5);
        EXPECT_NEAR(centre.y, c.y, 0.5);
    }
}

TEST_F(FrameRender, ParticleStraightAheadIsBrightestAtTheCentre)
{
    placeCamera(Quaternion(1, 0, 0, 0), Vec3{0, 0, -10});
    clearView();
    putParticle(0, Vec3{0, 0, -10 - distanceForWidth(64)}, Rgb{1, 1, 1});
    const Image image = frame();

    int brightest = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            brightest = std::max(brightest, image.light(x, y));
    EXPECT_GT(brightest, 3 * 200); // the glow's middle is near white
    // The window's centre lies between pixels 31 and 32 on both axes.
    for (int y = 31; y <= 32; ++y)
        for (int x = 31; x <= 32; ++x)
            EXPECT_EQ(image.light(x, y), brightest) << "pixel " << x << ", " << y;
    // The corners lie outside the sprite.
    EXPECT_EQ(image.light(0, 0), 0);
    EXPECT_EQ(image.light(kSize - 1, kSize - 1), 0);
}

TEST_F(FrameRender, SpriteWidthIsTenTimesBaseOverDistance)
{
    // Each doubling of the distance halves the sprite (with llvmpipe's base
    // of 255: 32 pixels at 79.7 units, 16 at 159.4, 8 at 318.8).
    const int widths[] = {32, 16, 8};
    placeCamera(Quaternion(1, 0, 0, 0), Vec3{0, 0, -10});
    for (const int width : widths) {
        const double distance = distanceForWidth(width);
        SCOPED_TRACE(::testing::Message() << "distance " << distance);
        clearView();
        putParticle(0, Vec3{0, 0, -10 - distance}, Rgb{1, 1, 1});
        const Image image = frame();
        // The lit span of the centre rows: the glow fades to nothing at the
        // sprite's rim, so it is a little narrower than the sprite.
        int first = kSize, last = -1;
        for (int x = 0; x < kSize; ++x)
            if (image.light(x, 31) > 0 || image.light(x, 32) > 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        const int span = last - first + 1;
        EXPECT_LE(span, width);
        EXPECT_GE(span, width - width / 8 - 1);
    }
}

TEST_F(FrameRender, ParticlesAtTheSamePlaceAddTheirLight)
{
    placeCamera(Quaternion(1, 0, 0, 0), Vec3{0, 0, -10});
    const Vec3 where{0, 0, -10 - distanceForWidth(64)};
    const Rgb dim{0.25f, 0.2f, 0.3f};

    clearView();
    putParticle(0, where, dim);
    const Image one = frame();

    // The second one comes last in the array: order must not matter, and
    // neither may hide the other.
    putParticle(kParticleCount - 1, where, dim);
    const Image two = frame();

    int peak = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                peak = std::max(peak, one.at(x, y, ch));
                EXPECT_NEAR(two.at(x, y, ch), 2 * one.at(x, y, ch), 1)
                    << "pixel " << x << ", " << y << " channel " << ch;
            }
    EXPECT_GT(peak, 40);
    EXPECT_LT(2 * peak, 255); // well below saturation, so the sum shows
}

TEST_F(FrameRender, ColourAboveOneShowsAsFullIntensity)
{
    placeCamera(Quaternion(1, 0, 0, 0), Vec3{0, 0, -10});
    struct Case {
        Rgb over; // some components above 1
        Rgb clamped;
    };
    const Case cases[] = {
        {{1.8f, 1.8f, 1.8f}, {1.0f, 1.0f, 1.0f}},
        {{4.0f, 0.5f, 1.2f}, {1.0f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "colour " << c.over.r << ' ' << c.over.g << ' ' << c.over.b);
        const Vec3 where{0, 0, -10 - distanceForWidth(64)};
        clearView();
        putParticle(0, where, c.over);
        const Image over = frame();
        putParticle(0, where, c.clamped);
        const Image clamped = frame();
        EXPECT_GT(centroid(clamped).total, 0);
        EXPECT_EQ(over.rgba, clamped.rgba);
    }
}

TEST_F(FrameRender, TeapotLinesAreDrawnOverNearerParticles)
{
    // The teapot 10 units ahead, 20 pixels wide in the middle of the window.
    placeCamera(Quaternion(1, 0, 0, 0), Vec3{0, 0, 10});
    clearView();
    const Image teapot = frame();

    // A dim grey sprite 5 units ahead, in front of the teapot: at least 128
    // pixels wide there, so that it covers the whole window.
    ASSERT_GE(10.0 * baseSize / 5.0, 128.0);
    putParticle(0, Vec3{0, 0, 5}, Rgb{0.3f, 0.3f, 0.3f});
    const Image both = frame();

    int linePixels = 0, coveredElsewhere = 0, elsewhere = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (teapot.light(x, y) > 0) {
                ++linePixels;
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(both.at(x, y, ch), teapot.at(x, y, ch))
                        << "line pixel " << x << ", " << y << " channel " << ch;
            } else {
                ++elsewhere;
                coveredElsewhere += both.light(x, y) > 0;
            }
        }
    EXPECT_GT(linePixels, 50);
    // Proof that the particle lies under the lines: it lights the rest.
    EXPECT_EQ(coveredElsewhere, elsewhere);
}

} // namespace
