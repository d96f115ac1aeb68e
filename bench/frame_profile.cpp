// Where a frame's time goes: the program's own work on the processor
// against the time GL takes to draw the frame, in a real window.
//
// Run it on a display; scripts/bench.sh starts a virtual X server with
// Mesa's software rasteriser and runs it. It prints one table.
#include "app/input.h"
#include "app/projection.h"
#include "app/video.h"
#include "render/frame_render.h"
#include "render/gl_setup.h"
#include "render/renderer.h"
#include "render/teapot.h"
#include "render/teapot_tables.h"
#include "render/view_matrix.h"
#include "sim/camera_flight.h"
#include "sim/particle_field.h"
#include "timing/clock.h"
#include "timing/frame_stats.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace fixed_function;

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The median of repeated timings of work, in microseconds per call.
template <typename Work>
double medianMicroseconds(int rounds, int callsPerRound, Work work)
{
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < callsPerRound; ++i)
            work();
        samples.push_back(microsecondsSince(start) / callsPerRound);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

struct OwnWork {
    double controls;  // handleControls, with updateParticles
    double view;      // the view matrix
    double teapotNets;
    double frameStats;
    double total() const { return controls + view + teapotNets + frameStats; }
};

OwnWork measureOwnWork(int rounds)
{
    OwnWork w;
    // A steady step of a 60 Hz display, the camera turning and moving.
    frameDt = static_cast<float>(1.0 / 60.0);
    spinRates = Vec3{0.3, -0.2, 0.1};
    cameraVelocity = Vec3{0.5, 0.0, -0.5};
    w.controls = medianMicroseconds(rounds, 20, [] { handleControls(); });
    double view[16];
    w.view = medianMicroseconds(rounds, 10000, [&view] { buildViewMatrix(cameraOrientation, cameraPosition, view); });
    PatchNets nets;
    w.teapotNets = medianMicroseconds(rounds, 1000, [&nets] {
        for (int patch = 0; patch < kTeapotPatchCount; ++patch)
            buildPatchNets(patch, nets);
    });
    w.frameStats = medianMicroseconds(rounds, 10000, [] { updateFrameStats(); });
    return w;
}

struct GlTime {
    double particles; // clear, view and the particle draw, to glFinish
    double teapot;    // the teapot, to glFinish
    double frame() const { return particles + teapot; }
};

// One frame as renderFrame draws it, with a glFinish between its two draws
// so each one's share shows.
GlTime measureGlFrame()
{
    GlTime t;
    glFinish();
    Clock::time_point start = Clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    double view[16];
    buildViewMatrix(cameraOrientation, cameraPosition, view);
    glLoadMatrixd(view);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    drawParticles();
    glFinish();
    t.particles = microsecondsSince(start);
    start = Clock::now();
    glMatrixMode(GL_MODELVIEW);
    drawTeapot(1.0);
    glFinish();
    t.teapot = microsecondsSince(start);
    SDL_GL_SwapBuffers();
    return t;
}

void printRow(const char* label, const OwnWork& own, const GlTime& gl)
{
    const double whole = own.total() + gl.frame();
    std::printf("| %-28s | %8.1f | %8.2f | %6.2f | %6.2f | %6.2f | %9.1f | %11.1f | %9.1f | %8.4f %% |\n", label,
                own.controls, own.view, own.teapotNets, own.frameStats, own.total(), gl.particles / 1000.0,
                gl.teapot / 1000.0, gl.frame() / 1000.0, 100.0 * own.total() / whole);
}

void profileSize(const char* firstLabel, int width, int height, int laterFrames, const OwnWork& own)
{
    char label[64];
    std::snprintf(label, sizeof label, "%d x %d, %s", width, height, firstLabel);
    // A fresh context's first frame draws with GL's initial maximum point
    // size; later frames with the maximum the frame before set. A resize
    // keeps the context, so its first frame is already a later one.
    const GlTime first = measureGlFrame();
    printRow(label, own, first);
    GlTime later{0.0, 0.0};
    for (int i = 0; i < laterFrames; ++i) {
        const GlTime t = measureGlFrame();
        later.particles += t.particles / laterFrames;
        later.teapot += t.teapot / laterFrames;
    }
    std::snprintf(label, sizeof label, "%d x %d, later frame", width, height);
    printRow(label, own, later);
}

// The same work in blocks over a long run: the last block must cost what
// the first did.
void profileLongRun(int blocks, int framesPerBlock)
{
    std::printf("\nOwn work per frame over a long run (%d frames in blocks of %d), microseconds:\n",
                blocks * framesPerBlock, framesPerBlock);
    double view[16];
    for (int b = 0; b < blocks; ++b) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < framesPerBlock; ++i) {
            handleControls();
            buildViewMatrix(cameraOrientation, cameraPosition, view);
            updateFrameStats();
        }
        std::printf("  block %2d: %.1f\n", b + 1, microsecondsSince(start) / framesPerBlock);
    }
}

struct Scene {
    std::vector<Particle> field;
    Vec3 position, velocity, spin;
    Quaternion orientation;
};

Scene saveScene()
{
    return Scene{std::vector<Particle>(particles, particles + kParticleCount), cameraPosition, cameraVelocity,
                 spinRates, cameraOrientation};
}

// Every size is drawn from the same scene: the seeded field seen from the
// start pose, as a user first sees it.
void restoreScene(const Scene& scene)
{
    std::copy(scene.field.begin(), scene.field.end(), particles);
    cameraPosition = scene.position;
    cameraVelocity = scene.velocity;
    spinRates = scene.spin;
    cameraOrientation = scene.orientation;
}

} // namespace

int main(int, char**)
{
    clockStart();
    initVideo();
    clockCalibrate();
    clockSeconds(); // a short start-up sleeps once here, not inside a timing
    keyState = SDL_GetKeyState(nullptr);

    std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("\n| %-28s | %8s | %8s | %6s | %6s | %6s | %9s | %11s | %9s | %10s |\n", "window and frame",
                "controls", "view", "nets", "stats", "own", "GL points", "GL teapot", "GL frame", "own/frame");
    std::printf("| %-28s | %8s | %8s | %6s | %6s | %6s | %9s | %11s | %9s | %10s |\n", "", "us", "us", "us", "us",
                "us", "ms", "ms", "ms", "");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");

    const Scene start = saveScene();
    const OwnWork own = measureOwnWork(31);
    restoreScene(start);
    profileSize("first frame", screenSurface->w, screenSurface->h, 3, own);
    resizeVideo(400, 250);
    restoreScene(start);
    profileSize("after resize", screenSurface->w, screenSurface->h, 3, own);

    profileLongRun(10, 2000);
    renderer::releaseContext();
    SDL_Quit();
    return 0;
}
