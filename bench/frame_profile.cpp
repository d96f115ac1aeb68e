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

// The GL time of a scene's frame at the window's size: the mean of a few
// frames after one that warms the driver up.
void profileScene(const char* scene, int frames, const OwnWork& own)
{
    measureGlFrame();
    GlTime mean{0.0, 0.0};
    for (int i = 0; i < frames; ++i) {
        const GlTime t = measureGlFrame();
        mean.particles += t.particles / frames;
        mean.teapot += t.teapot / frames;
    }
    char label[64];
    std::snprintf(label, sizeof label, "%d x %d, %s", screenSurface->w, screenSurface->h, scene);
    printRow(label, own, mean);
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

void restoreScene(const Scene& scene)
{
    std::copy(scene.field.begin(), scene.field.end(), particles);
    cameraPosition = scene.position;
    cameraVelocity = scene.velocity;
    spinRates = scene.spin;
    cameraOrientation = scene.orientation;
}

// The view after flying backward out of the cloud: the field run for 400 s
// of frames at the largest step, onto the attractor, and the start pose
// moved 700 units back along the camera's own z axis.
Scene sceneFromOutside(const Scene& start)
{
    Scene scene = start;
    for (int i = 0; i < 4000; ++i)
        advanceParticles(scene.field.data(), scene.field.size(), 0.1);
    scene.orientation *= 1.0 / norm(scene.orientation);
    const Mat3 r = rotationMatrix(scene.orientation);
    scene.position = scene.position + Vec3{r.m[2], r.m[5], r.m[8]} * 700.0;
    return scene;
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

    // Every size draws the same two scenes: the seeded field from the start
    // pose, inside the cloud, as a user first sees it, and the attractor
    // from 700 units out.
    const Scene start = saveScene();
    const Scene outside = sceneFromOutside(start);
    const OwnWork own = measureOwnWork(31);
    const int sizes[][2] = {{screenSurface->w, screenSurface->h}, {400, 250}};
    for (const auto& size : sizes) {
        if (size[0] != screenSurface->w || size[1] != screenSurface->h)
            resizeVideo(size[0], size[1]);
        restoreScene(start);
        profileScene("start pose", 3, own);
        restoreScene(outside);
        profileScene("700 units out", 3, own);
    }
    restoreScene(start);

    profileLongRun(10, 2000);
    renderer::releaseContext();
    SDL_Quit();
    return 0;
}
