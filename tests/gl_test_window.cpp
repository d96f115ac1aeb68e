/*
 * Opens an SDL GL window for tests and stores its surface in the shared screenSurface, pins any
 * loaded Mesa driver, reads the colour buffer back as bytes, and shuts SDL down; readPixels needs
 * the context that openTestWindow made.
 */
#include "tests/gl_test_window.h"

#include "app/video.h"

#include <SDL.h>

#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstring>

#ifdef _WIN32
// Windows has no leak check at exit that an unloaded driver could confuse.
void keepGLDriverLoaded() {}
#else
void keepGLDriverLoaded()
{
    // Mesa's drivers are the loaded modules whose names end in "_dri.so".
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            const size_t length = name ? std::strlen(name) : 0;
            // The length check stops names shorter than the suffix from indexing before their
            // start; a null name counts as length 0.
            if (length >= 7 && std::strcmp(name + length - 7, "_dri.so") == 0)
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#endif

bool openTestWindow(int width, int height)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    screenSurface = SDL_SetVideoMode(width, height, kBitsPerPixel, kVideoFlags);
    if (screenSurface)
        keepGLDriverLoaded();
    return screenSurface != nullptr;
}

void closeTestWindow()
{
    screenSurface = nullptr;
    SDL_Quit();
}

std::vector<uint8_t> readPixels(int width, int height)
{
    // Four bytes per pixel, multiplied in size_t: 300 x 200 gives 240000.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
