// The two renderers' frame times at the same poses, in one window and one
// GL context: each frame drawn to glFinish, the renderers taking turns.
//
// Run it on a display; scripts/bench.sh starts a virtual X server with
// Mesa's software rasteriser and runs it. Arguments: the window's width and
// height (default 400 x 250) and the frames per pose and renderer (default 5).
// It prints one table of medians in milliseconds.
#include "app/projection.h"
#include "app/video.h"
#include "render/frame_render.h"
#include "render/gl_setup.h"
#include "render/shader_renderer.h"
#include "sim/camera_flight.h"
#include "sim/particle_field.h"
#include "tests/renderer_scenes.h"
#include "timing/clock.h"
#include "timing/frame_stats.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds of one frame, drawn and finished.
template <typename Frame>
double frameMilliseconds(Frame frame)
{
    glFinish();
    const Clock::time_point start = Clock::now();
    frame();
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    SDL_GL_SwapBuffers();
    return ms;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void profilePose(const char* pose, int frames)
{
    // One frame of each first: the renderers' first draws compile and
    // upload what they need.
    frameMilliseconds(fixed_function::renderFrame);
    frameMilliseconds(shader::renderFrame);
    std::vector<double> fixed, shaded;
    for (int i = 0; i < frames; ++i) {
        fixed.push_back(frameMilliseconds(fixed_function::renderFrame));
        shaded.push_back(frameMilliseconds(shader::renderFrame));
    }
    const double f = median(fixed), s = median(shaded);
    std::printf("| %-36s | %10.1f | %10.1f | %5.2f |\n", pose, f, s, s / f);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const int width = argc > 2 ? std::atoi(argv[1]) : 400;
    const int height = argc > 2 ? std::atoi(argv[2]) : 250;
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    // The program's own start-up with the fixed-function renderer, then the
    // shader renderer in the same context.
    clockStart();
    initVideo();
    clockCalibrate();
    resizeVideo(width, height);
    shader::setUpContext();
    shader::fitProjection(screenSurface->w, screenSurface->h);

    std::printf("GL renderer: %s, window %d x %d, median of %d frames each\n\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)), screenSurface->w, screenSurface->h, frames);
    std::printf("| %-36s | %10s | %10s | %5s |\n", "pose", "fixed, ms", "shader, ms", "ratio");
    std::printf("|---|---|---|---|\n");

    const Vec3 startPosition = cameraPosition;
    const Quaternion startOrientation = cameraOrientation;
    profilePose("start pose, seeded field", frames);

    frameDt = 1.0 / 60.0;
    for (int i = 0; i < 300; ++i)
        flyCamera();
    profilePose("start pose, 300 frames later", frames);

    scenes::lookFromFarOut(screenSurface->w, screenSurface->h);
    profilePose("far out, the whole cloud in view", frames);

    cameraPosition = startPosition;
    cameraOrientation = startOrientation;
    scenes::lookAtTeapotCloseUp();
    profilePose("teapot close-up, no particle in view", frames);

    shader::releaseContext();
    fixed_function::deleteGlowTexture();
    SDL_Quit();
    return 0;
}
