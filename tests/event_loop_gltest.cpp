// The event loop, the resize sequence and reshape in a real SDL window.
//
// Events are put into SDL's queue with SDL_PushEvent and handed to
// drainEvents directly, so each case controls exactly what one pass sees.
// A few library entry points are defined here as well: the program's calls
// reach these first, which record them in order and pass them on to the
// real library (tests/stand_in.h). That shows the order of the
// resize sequence and of a frame, and lets a case play a window system that
// grants another size than the one asked for.
#include "app/event_loop.h"
#include "app/input.h"
#include "app/projection.h"
#include "app/video.h"
#include "render/gl_setup.h"
#include "render/glow_image.h"
#include "sim/camera_flight.h"
#include "tests/fake_platform.h"
#include "tests/gl_test_window.h"
#include "tests/stand_in.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace fixed_function;

namespace {

std::vector<std::string> calls;
bool recording = false;
// When set, SDL_SetVideoMode asks for at most this size, as a window system
// that refuses larger windows would grant.
int grantedWidthLimit = 0;
int grantedHeightLimit = 0;
bool quitAfterSwap = false;
// The controls show themselves by the camera's orientation: the first frame
// renormalises the start pose, which is a little short of unit length.
Quaternion orientationBeforeFrames;
bool controlsSeen = true;
int swapsWithQuit = 0;
int cycleReadsAtSwap = -1;

void record(const std::string& call)
{
    if (!recording)
        return;
    const Quaternion& q = cameraOrientation;
    const Quaternion& p = orientationBeforeFrames;
    if (!controlsSeen && (q.w != p.w || q.x != p.x || q.y != p.y || q.z != p.z)) {
        calls.push_back("controls");
        controlsSeen = true;
    }
    calls.push_back(call);
}

} // namespace

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    static const auto real = realFunction<SDL_Surface* (*)(int, int, int, Uint32)>("SDL.dll", "SDL_SetVideoMode");
    record("mode " + std::to_string(width) + "x" + std::to_string(height));
    if (grantedWidthLimit > 0)
        width = std::min(width, grantedWidthLimit);
    if (grantedHeightLimit > 0)
        height = std::min(height, grantedHeightLimit);
    return real(width, height, bpp, flags);
}

void SDL_GL_SwapBuffers()
{
    static const auto real = realFunction<void (*)()>("SDL.dll", "SDL_GL_SwapBuffers");
    record("swap");
    real();
    cycleReadsAtSwap = fakeplatform::cycleReads();
    if (quitAfterSwap) {
        // A loop that ignores quit would never return to the test.
        if (++swapsWithQuit > 3) {
            std::fputs("The event loop ran on after a quit.\n", stderr);
            std::_Exit(1);
        }
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

void GL_STAND_IN(glDeleteTextures)(GLsizei n, const GLuint* textures)
{
    static const auto real = realFunction<void (*)(GLsizei, const GLuint*)>("opengl32.dll", "glDeleteTextures");
    for (GLsizei i = 0; i < n; ++i)
        record("delete " + std::to_string(textures[i]));
    real(n, textures);
}
GL_STAND_IN_IMPORT(glDeleteTextures)

void GL_STAND_IN(glGenTextures)(GLsizei n, GLuint* textures)
{
    static const auto real = realFunction<void (*)(GLsizei, GLuint*)>("opengl32.dll", "glGenTextures");
    real(n, textures);
    for (GLsizei i = 0; i < n; ++i)
        record("gen " + std::to_string(textures[i]));
}
GL_STAND_IN_IMPORT(glGenTextures)

void GL_STAND_IN(glViewport)(GLint x, GLint y, GLsizei width, GLsizei height)
{
    static const auto real = realFunction<void (*)(GLint, GLint, GLsizei, GLsizei)>("opengl32.dll", "glViewport");
    record("viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + "x" +
           std::to_string(height));
    real(x, y, width, height);
}
GL_STAND_IN_IMPORT(glViewport)

void GL_STAND_IN(glClear)(GLbitfield mask)
{
    static const auto real = realFunction<void (*)(GLbitfield)>("opengl32.dll", "glClear");
    record("clear");
    real(mask);
}
GL_STAND_IN_IMPORT(glClear)

namespace {

Uint8 releasedKeys[SDLK_LAST];

Uint8* sdlKeys()
{
    return SDL_GetKeyState(nullptr);
}

void pushEvent(SDL_Event event)
{
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

SDL_Event motion(Uint16 x, Uint16 y, Uint8 state)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = state;
    return e;
}

SDL_Event key(Uint8 type, SDLKey sym)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event quitEvent()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

SDL_Event resizeEvent(int width, int height)
{
    SDL_Event e{};
    e.type = SDL_VIDEORESIZE;
    e.resize.w = width;
    e.resize.h = height;
    return e;
}

void discardPendingEvents()
{
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

// The event a later pass would read first; pushed events stay ahead of
// anything the window system adds meanwhile.
bool nextPendingEvent(SDL_Event& event)
{
    SDL_PumpEvents();
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 1;
}

std::array<GLint, 4> viewport()
{
    std::array<GLint, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

std::array<GLdouble, 16> projectionMatrix()
{
    std::array<GLdouble, 16> m{};
    glGetDoublev(GL_PROJECTION_MATRIX, m.data());
    return m;
}

GLint matrixMode()
{
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    return mode;
}

// glFrustum's matrix (column-major) for the extents the projection computes
// for a width x height window, near 0.1 and far 10000.
std::array<double, 16> expectedFrustum(int width, int height)
{
    const FrustumExtents e = frustumExtents(width, height);
    const double n = nearPlane;
    const double f = farPlane;
    std::array<double, 16> m{};
    m[0] = n / e.halfWidth;
    m[5] = n / e.halfHeight;
    m[10] = -(f + n) / (f - n);
    m[11] = -1.0;
    m[14] = -2.0 * f * n / (f - n);
    return m;
}

void expectProjectionFor(int width, int height)
{
    SCOPED_TRACE(testing::Message() << "projection for " << width << " x " << height);
    const std::array<double, 16> expected = expectedFrustum(width, height);
    const std::array<GLdouble, 16> actual = projectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6 * std::abs(expected[i])) << "element " << i;
}

// What reshape leaves for a width x height window: the size the controls
// read, the viewport, the frustum, and the modelview matrix current for
// the frame.
void expectReshapedTo(int width, int height)
{
    EXPECT_EQ(screenWidth, width);
    EXPECT_EQ(screenHeight, height);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, width, height}));
    expectProjectionFor(width, height);
    EXPECT_EQ(matrixMode(), GL_MODELVIEW);
}

// The window SDL granted, and everything fitted to it.
void expectWindowFittedTo(int width, int height)
{
    SCOPED_TRACE(testing::Message() << "window of " << width << " x " << height);
    ASSERT_NE(screenSurface, nullptr);
    EXPECT_EQ(screenSurface->w, width);
    EXPECT_EQ(screenSurface->h, height);
    expectReshapedTo(width, height);
}

class EventLoop : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fakeplatform::reset();
        // The program's own start-up: the 800 x 500 window, GL, projection
        // and the seeded field.
        initVideo();
        keepGLDriverLoaded();
    }

    static void TearDownTestSuite() { closeTestWindow(); }

    void SetUp() override
    {
        ASSERT_NE(screenSurface, nullptr);
        discardPendingEvents();
        sdlKeys()[SDLK_ESCAPE] = 0;
        keyState = sdlKeys();
        mouseX = -1;
        mouseY = -1;
        mouseButtons = 0xff;
        calls.clear();
        recording = false;
        controlsSeen = true;
        grantedWidthLimit = 0;
        grantedHeightLimit = 0;
        quitAfterSwap = false;
        cycleReadsAtSwap = -1;
    }

    void TearDown() override
    {
        recording = false;
        sdlKeys()[SDLK_ESCAPE] = 0;
    }
};

} // namespace

TEST(StartUp, KeysReadAsReleasedUntilSdlIsAsked)
{
    ASSERT_NE(keyState, nullptr);
    EXPECT_TRUE(std::all_of(keyState, keyState + SDLK_LAST, [](Uint8 k) { return k == 0; }));
}

// Runs first in its process, so it sees the state initVideo left.
TEST_F(EventLoop, StartUpOpensTheWindowAndFitsTheProjection)
{
    expectWindowFittedTo(800, 500);
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "SDL window");
    EXPECT_STREQ(icon, "sdl window");
    EXPECT_EQ(glIsTexture(glowTexture), GL_TRUE);
}

TEST_F(EventLoop, MouseMotionStoresTheUnsignedCoordinatesAndButtons)
{
    struct Case {
        Uint16 x, y;
        Uint8 state;
    };
    const Case cases[] = {{65535, 65535, SDL_BUTTON(1)}, {32768, 40000, SDL_BUTTON(1) | SDL_BUTTON(3)},
                          {0, 1, 0}, {799, 499, SDL_BUTTON(2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        keyState = releasedKeys;
        pushEvent(motion(c.x, c.y, c.state));
        EXPECT_TRUE(drainEvents());
        EXPECT_EQ(mouseX, int(c.x));
        EXPECT_EQ(mouseY, int(c.y));
        EXPECT_EQ(mouseButtons, c.state);
        // Every handled event refreshes the key state from SDL.
        EXPECT_EQ(keyState, sdlKeys());
    }
}

TEST_F(EventLoop, QuitEndsThePassAtOnceAndLeavesLaterEventsUnread)
{
    pushEvent(motion(11, 22, 0));
    pushEvent(quitEvent());
    pushEvent(motion(33, 44, 0));
    pushEvent(key(SDL_KEYDOWN, SDLK_ESCAPE));
    keyState = releasedKeys;

    EXPECT_FALSE(drainEvents());
    // The motion ahead of the quit was handled, with its key-state refresh.
    EXPECT_EQ(mouseX, 11);
    EXPECT_EQ(mouseY, 22);
    EXPECT_EQ(keyState, sdlKeys());
    SDL_Event next;
    ASSERT_TRUE(nextPendingEvent(next));
    EXPECT_EQ(next.type, SDL_MOUSEMOTION);
    EXPECT_EQ(next.motion.x, 33);
    EXPECT_EQ(next.motion.y, 44);
}

TEST_F(EventLoop, QuitDoesNotRefreshTheKeyState)
{
    pushEvent(quitEvent());
    pushEvent(motion(5, 6, 0));
    keyState = releasedKeys;

    EXPECT_FALSE(drainEvents());
    EXPECT_EQ(keyState, releasedKeys);
    EXPECT_EQ(mouseX, -1);
    SDL_Event next;
    ASSERT_TRUE(nextPendingEvent(next));
    EXPECT_EQ(next.type, SDL_MOUSEMOTION);
}

TEST_F(EventLoop, HeldEscapeIsSeenOnlyAfterAnEvent)
{
    sdlKeys()[SDLK_ESCAPE] = 1;

    // With nothing in the queue there is no Escape test: the frame runs.
    // The window system is kept from adding events for this part.
    Uint8 previous[SDL_NUMEVENTS];
    for (int type = 1; type < SDL_NUMEVENTS; ++type)
        previous[type] = SDL_EventState(Uint8(type), SDL_IGNORE);
    const bool goesOn = drainEvents();
    for (int type = 1; type < SDL_NUMEVENTS; ++type)
        SDL_EventState(Uint8(type), previous[type]);
    EXPECT_TRUE(goesOn);

    // Any handled event is followed by the test, which ends the loop before
    // the events behind it are read.
    pushEvent(motion(5, 6, 0));
    pushEvent(motion(7, 8, 0));
    EXPECT_FALSE(drainEvents());
    EXPECT_EQ(mouseX, 5);
    EXPECT_EQ(mouseY, 6);
    SDL_Event next;
    ASSERT_TRUE(nextPendingEvent(next));
    EXPECT_EQ(next.type, SDL_MOUSEMOTION);
    EXPECT_EQ(next.motion.x, 7);
}

TEST_F(EventLoop, EscapeTappedWithinOneFrameEndsTheLoop)
{
    // Press and release arrive together, so SDL's array already shows
    // Escape released when the press is handled.
    pushEvent(key(SDL_KEYDOWN, SDLK_ESCAPE));
    pushEvent(key(SDL_KEYUP, SDLK_ESCAPE));
    pushEvent(motion(1, 2, 0));
    ASSERT_EQ(sdlKeys()[SDLK_ESCAPE], 0);

    EXPECT_FALSE(drainEvents());
    EXPECT_EQ(mouseX, -1);
    SDL_Event next;
    ASSERT_TRUE(nextPendingEvent(next));
    EXPECT_EQ(next.type, SDL_KEYUP);
    EXPECT_EQ(next.key.keysym.sym, SDLK_ESCAPE);
}

TEST_F(EventLoop, OnlyThePressOfEscapeCountsAsATap)
{
    struct Case {
        const char* name;
        SDL_Event event;
        bool goesOn;
    };
    const Case cases[] = {
        {"Escape pressed", key(SDL_KEYDOWN, SDLK_ESCAPE), false},
        {"Escape released", key(SDL_KEYUP, SDLK_ESCAPE), true},
        {"another key pressed", key(SDL_KEYDOWN, SDLK_a), true},
        {"Return pressed", key(SDL_KEYDOWN, SDLK_RETURN), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        discardPendingEvents();
        pushEvent(c.event);
        EXPECT_EQ(drainEvents(), c.goesOn);
    }
}

TEST_F(EventLoop, ResizeRunsTheWholeSequence)
{
    const GLuint oldTexture = glowTexture;
    pushEvent(resizeEvent(200, 150));
    recording = true;
    EXPECT_TRUE(drainEvents());
    recording = false;

    const GLuint newTexture = glowTexture;
    ASSERT_NE(newTexture, oldTexture);
    EXPECT_EQ(calls, (std::vector<std::string>{"delete " + std::to_string(oldTexture), "mode 200x150",
                                               "gen " + std::to_string(newTexture), "viewport 0 0 200x150"}));
    EXPECT_EQ(glIsTexture(oldTexture), GL_FALSE);
    // A complete glow texture is bound in the new mode.
    EXPECT_EQ(glIsTexture(newTexture), GL_TRUE);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), newTexture);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, kGlowSize);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);

    expectWindowFittedTo(200, 150);
}

TEST_F(EventLoop, EachOfSeveralResizesInOnePassRunsTheSequence)
{
    const std::vector<std::array<int, 2>> sizes = {{200, 150}, {120, 90}, {160, 100}};
    for (const auto& size : sizes)
        pushEvent(resizeEvent(size[0], size[1]));
    GLuint texture = glowTexture;
    recording = true;
    EXPECT_TRUE(drainEvents());
    recording = false;

    // Each resize releases the texture the one before it made, sets the
    // mode, makes a new texture and fits the viewport.
    ASSERT_EQ(calls.size(), 4 * sizes.size()) << testing::PrintToString(calls);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string size = std::to_string(sizes[i][0]) + "x" + std::to_string(sizes[i][1]);
        SCOPED_TRACE(size);
        EXPECT_EQ(calls[4 * i], "delete " + std::to_string(texture));
        EXPECT_EQ(calls[4 * i + 1], "mode " + size);
        ASSERT_EQ(calls[4 * i + 2].rfind("gen ", 0), 0u) << calls[4 * i + 2];
        const GLuint made = GLuint(std::stoul(calls[4 * i + 2].substr(4)));
        EXPECT_NE(made, texture);
        texture = made;
        EXPECT_EQ(calls[4 * i + 3], "viewport 0 0 " + size);
    }
    EXPECT_EQ(glowTexture, texture);
    EXPECT_EQ(glIsTexture(glowTexture), GL_TRUE);
    expectWindowFittedTo(160, 100);
}

TEST_F(EventLoop, ProjectionFollowsTheGrantedSize)
{
    grantedWidthLimit = 128;
    grantedHeightLimit = 96;
    pushEvent(resizeEvent(300, 200));
    recording = true;
    EXPECT_TRUE(drainEvents());
    recording = false;

    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[1], "mode 300x200");
    expectWindowFittedTo(128, 96);
}

TEST_F(EventLoop, LoopFetchesTheKeysThenRunsFramesUntilQuit)
{
    // A small window keeps the one frame cheap.
    resizeVideo(48, 48);
    discardPendingEvents();
    fakeplatform::setCycleStep(1000);
    keyState = releasedKeys;
    quitAfterSwap = true;
    const int cycleReadsBefore = fakeplatform::cycleReads();
    orientationBeforeFrames = cameraOrientation;
    controlsSeen = false;
    recording = true;
    runEventLoop();
    recording = false;

    // One frame: draw, then the controls, then the swap; the frame is
    // measured after the swap. The quit that follows ends the loop before
    // another frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "controls", "swap"}));
    EXPECT_EQ(cycleReadsAtSwap, cycleReadsBefore);
    EXPECT_GT(fakeplatform::cycleReads(), cycleReadsAtSwap);
    // The key array was fetched before the first frame, though the only
    // event handled was the quit.
    EXPECT_EQ(keyState, sdlKeys());
}

TEST_F(EventLoop, ReshapeLoadsTheFrustumAndTheViewport)
{
    const std::array<int, 2> sizes[] = {{800, 500}, {500, 500}, {640, 480}, {800, 1}, {1, 800}, {37, 1201}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        // reshape starts from whatever matrix mode is current and leaves
        // the modelview contents alone.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(1.0, 2.0, 3.0);
        glMatrixMode(GL_TEXTURE);
        reshape(size[0], size[1]);
        expectReshapedTo(size[0], size[1]);
        GLdouble modelview[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        EXPECT_EQ(modelview[12], 1.0);
        EXPECT_EQ(modelview[13], 2.0);
        EXPECT_EQ(modelview[14], 3.0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(EventLoop, ReshapeToAZeroSizeKeepsTheProjection)
{
    const std::array<int, 2> sizes[] = {{0, 500}, {800, 0}, {0, 0}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        reshape(640, 480);
        const std::array<GLdouble, 16> projection = projectionMatrix();
        glMatrixMode(GL_PROJECTION);
        while (glGetError() != GL_NO_ERROR) {
        }

        reshape(size[0], size[1]);
        EXPECT_EQ(screenWidth, size[0]);
        EXPECT_EQ(screenHeight, size[1]);
        EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 640, 480}));
        EXPECT_EQ(projectionMatrix(), projection);
        EXPECT_EQ(matrixMode(), GL_MODELVIEW);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}
