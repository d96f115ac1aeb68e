// The program's whole run, in-process, as main runs it: start-up inside the
// clock's calibration window, one frame, the quit, and the shut-down.
//
// A few library entry points are defined here: the program's calls reach
// these first, which record them in order, each with the clock's phase at
// that moment, and pass them on to the real library (see
// tests/stand_in.h). The window system grants a small window, so that the
// frame is cheap, and the swap of the first frame queues the quit. Time on
// the controllable platform passes only where the test says: opening the
// window takes kStartUpMs, as a real start-up takes a good part of a second.
#include "app/program.h"
#include "sim/particle_field.h"
#include "tests/fake_platform.h"
#include "tests/gl_test_window.h"
#include "tests/stand_in.h"
#include "timing/clock.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStartUpMs = 600;
constexpr int kGrantedWidth = 64;
constexpr int kGrantedHeight = 40;

std::vector<std::string> calls;
GLuint generatedTexture = 0;
int swaps = 0;

std::string clockPhase()
{
    if (clockStartTick == 0)
        return "clock idle";
    if (clockEndTick == 0)
        return "clock started";
    if (clockEndTick < 0)
        return "clock started lazily";
    return "clock calibrated";
}

void record(const std::string& call)
{
    calls.push_back(call + " [" + clockPhase() + "]");
}

// The statistics caption's figures belong to the frame-statistics tests;
// here only its beginning counts.
std::string captionStart(const char* text)
{
    const std::string caption = text ? text : "(null)";
    const std::size_t figures = caption.find('=');
    return figures == std::string::npos ? caption : caption.substr(0, figures + 1) + "...";
}

} // namespace

int SDL_Init(Uint32 flags)
{
    static const auto real = realFunction<int (*)(Uint32)>("SDL.dll", "SDL_Init");
    record("init " + std::to_string(flags));
    return real(flags);
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    static const auto real = realFunction<SDL_Surface* (*)(int, int, int, Uint32)>("SDL.dll", "SDL_SetVideoMode");
    record("mode " + std::to_string(width) + "x" + std::to_string(height));
    SDL_Surface* surface = real(std::min(width, kGrantedWidth), std::min(height, kGrantedHeight), bpp, flags);
    if (surface) {
        keepGLDriverLoaded();
        // The window system's own events (exposure, focus) would make the
        // first pass differ from run to run; only the test's quit reaches
        // the loop.
        for (int type = 1; type < SDL_NUMEVENTS; ++type)
            if (type != SDL_QUIT)
                SDL_EventState(Uint8(type), SDL_IGNORE);
    }
    fakeplatform::advanceTicks(kStartUpMs);
    return surface;
}

void SDL_WM_SetCaption(const char* title, const char* icon)
{
    static const auto real = realFunction<void (*)(const char*, const char*)>("SDL.dll", "SDL_WM_SetCaption");
    record("caption " + captionStart(title) + " / " + captionStart(icon));
    real(title, icon);
}

void GL_STAND_IN(glGenTextures)(GLsizei n, GLuint* textures)
{
    static const auto real = realFunction<void (*)(GLsizei, GLuint*)>("opengl32.dll", "glGenTextures");
    real(n, textures);
    for (GLsizei i = 0; i < n; ++i) {
        generatedTexture = textures[i];
        record("gen texture");
    }
}
GL_STAND_IN_IMPORT(glGenTextures)

void GL_STAND_IN(glDeleteTextures)(GLsizei n, const GLuint* textures)
{
    static const auto real = realFunction<void (*)(GLsizei, const GLuint*)>("opengl32.dll", "glDeleteTextures");
    for (GLsizei i = 0; i < n; ++i)
        record(textures[i] == generatedTexture && textures[i] != 0 ? "delete that texture"
                                                                    : "delete " + std::to_string(textures[i]));
    real(n, textures);
}
GL_STAND_IN_IMPORT(glDeleteTextures)

void GL_STAND_IN(glViewport)(GLint x, GLint y, GLsizei width, GLsizei height)
{
    static const auto real = realFunction<void (*)(GLint, GLint, GLsizei, GLsizei)>("opengl32.dll", "glViewport");
    record("viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + "x" +
           std::to_string(height));
    real(x, y, width, height);
}
GL_STAND_IN_IMPORT(glViewport)

// The first call of a frame. Every seeded colour is at least 0.8; before
// the seeding the whole field is zero.
void GL_STAND_IN(glClear)(GLbitfield mask)
{
    static const auto real = realFunction<void (*)(GLbitfield)>("opengl32.dll", "glClear");
    const bool seeded = particles[0].r >= 0.8f && particles[kParticleCount - 1].b >= 0.8f;
    const std::size_t sleeps = fakeplatform::sleeps().size();
    record(std::string("clear") + (seeded ? "" : ", field not seeded") +
           (sleeps == 0 ? "" : ", after " + std::to_string(sleeps) + " sleeps"));
    real(mask);
}
GL_STAND_IN_IMPORT(glClear)

void SDL_GL_SwapBuffers()
{
    static const auto real = realFunction<void (*)()>("SDL.dll", "SDL_GL_SwapBuffers");
    record("swap");
    real();
    // A loop that ignores quit would never return to the test.
    if (++swaps > 3) {
        std::fputs("The program ran on after a quit.\n", stderr);
        std::_Exit(1);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void SDL_Quit()
{
    static const auto real = realFunction<void (*)()>("SDL.dll", "SDL_Quit");
    record("SDL quit");
    real();
}

namespace {

// What a user meets: the window opens and is set up while the clock
// calibrates, the first frame comes without the one-second stall of a short
// calibration, its statistics replace the caption, and a quit releases the
// texture, shuts SDL down and ends with status 0.
TEST(Program, StartsInsideTheCalibrationWindowDrawsAndShutsDownOnQuit)
{
    fakeplatform::reset();
    // About a millisecond of a 2.6 GHz counter per read.
    fakeplatform::setCycleStep(2600000);

    const int status = runProgram();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "init 32 [clock started]",
                         "mode 800x500 [clock started]",
                         "caption SDL window / sdl window [clock started]",
                         "gen texture [clock started]",
                         "viewport 0 0 64x40 [clock started]",
                         "clear [clock calibrated]",
                         "swap [clock calibrated]",
                         "caption Program info : average fps=... / Program info : average fps=... [clock calibrated]",
                         "delete that texture [clock calibrated]",
                         "SDL quit [clock calibrated]",
                     }));
    EXPECT_EQ(fakeplatform::sleeps(), std::vector<uint32_t>{});
}

} // namespace
