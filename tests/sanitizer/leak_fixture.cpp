// The program's start-up and a few frames, then one block of its own code
// left unfreed before the normal shut-down. Run under the same sanitizer
// settings, suppressions and driver handling as the real program, the leak
// check must report that block: the suppressions of the GL driver's leaks
// must not hide the program's own.
#include "app/event_loop.h"
#include "app/video.h"
#include "render/renderer.h"
#include "timing/clock.h"

#include <SDL.h>

#include <cstdlib>

namespace {
void* volatile lostBlock;
}

__attribute__((noinline)) void leakOwnBlock()
{
    lostBlock = std::malloc(4096);
    lostBlock = nullptr;
}

int main(int, char**)
{
    clockStart();
    initVideo();
    clockCalibrate();
    for (int frame = 0; frame < 3; ++frame)
        runFrame();
    leakOwnBlock();
    renderer::releaseContext();
    SDL_Quit();
    return 0;
}
