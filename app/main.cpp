// Entry point: the whole start-up is the clock's calibration window.
#include "app/event_loop.h"
#include "app/video.h"
#include "render/gl_setup.h"
#include "timing/clock.h"

#include <SDL.h>

int main(int, char**)
{
    clockStart();
    initVideo();
    clockCalibrate();
    runEventLoop();
    deleteGlowTexture();
    SDL_Quit();
    return 0;
}
