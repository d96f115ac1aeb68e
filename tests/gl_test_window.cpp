#include "tests/gl_test_window.h"

#include "app/video.h"

#include <SDL.h>

bool openTestWindow(int width, int height)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    screenSurface = SDL_SetVideoMode(width, height, kBitsPerPixel, kVideoFlags);
    return screenSurface != nullptr;
}

void closeTestWindow()
{
    screenSurface = nullptr;
    SDL_Quit();
}

std::vector<uint8_t> readPixels(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
