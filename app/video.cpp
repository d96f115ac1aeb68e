// Window creation and the resize sequence.
#include "app/video.h"

#include "app/projection.h"
#include "render/renderer.h"
#include "sim/particle_field.h"

#include <cstdlib>
#include <iostream>

SDL_Surface* screenSurface = nullptr;

void quitWithMessage(const char* message, int status)
{
    std::cout << message << std::endl;
    SDL_Quit();
    std::exit(status);
}

void initVideo()
{
    // A failed SDL_Init shows up as a failed mode just below.
    SDL_Init(SDL_INIT_VIDEO);
    screenWidth = kInitialWidth;
    screenHeight = kInitialHeight;
    // SDL may grant another size than asked, so reshape reads the surface's own w and h and
    // overwrites the two sizes just set.
    screenSurface = SDL_SetVideoMode(kInitialWidth, kInitialHeight, kBitsPerPixel, kVideoFlags);
    if (!screenSurface)
        quitWithMessage("Can't set video mode! Exiting.", kExitFatal);
    SDL_WM_SetCaption("SDL window", "sdl window");
    // The context's state is set up before reshape fits the viewport and projection into it.
    renderer::setUpContext();
    reshape(screenSurface->w, screenSurface->h);
    // The field is seeded only here; resizeVideo keeps it, so a resize never reseeds the
    // particles.
    initParticles();
}

void resizeVideo(int width, int height)
{
    renderer::releaseContext();
    screenSurface = SDL_SetVideoMode(width, height, kBitsPerPixel, kVideoFlags);
    if (!screenSurface)
        quitWithMessage("Can't set video mode after resizing ! Exiting.", kExitFatal);
    renderer::setUpContext();
    reshape(screenSurface->w, screenSurface->h);
}
