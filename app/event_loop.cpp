// Event handling and the per-frame sequence.
#include "app/event_loop.h"

#include "app/input.h"
#include "app/video.h"
#include "render/renderer.h"
#include "timing/frame_stats.h"

#include <SDL.h>

bool drainEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_MOUSEMOTION:
            mouseButtons = event.motion.state;
            mouseX = event.motion.x;
            mouseY = event.motion.y;
            break;
        case SDL_QUIT:
            return false;
        case SDL_VIDEORESIZE:
            resizeVideo(event.resize.w, event.resize.h);
            break;
        default:
            break;
        }
        keyState = SDL_GetKeyState(nullptr);
        // SDL updates its key array as it reads the window system's events,
        // so a tap whose press and release arrive within one frame already
        // shows Escape released here. The press itself counts as seen.
        const bool escapePressed = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
        if (escapePressed || keyState[SDLK_ESCAPE])
            return false;
    }
    return true;
}

void runFrame()
{
    renderer::drawFrame();
    handleControls();
    SDL_GL_SwapBuffers();
    updateFrameStats();
}

void runEventLoop()
{
    keyState = SDL_GetKeyState(nullptr);
    while (drainEvents())
        runFrame();
}
