// Start-up and shut-down in their fixed order.
#include "app/program.h"

#include "app/event_loop.h"
#include "app/video.h"
#include "render/renderer.h"
#include "timing/clock.h"

#include <SDL.h>

int runProgram()
{
    // The whole start-up is the clock's calibration window: a window shorter
    // than half a second would make the first frame's clock reading sleep a
    // second to calibrate again.
    clockStart();
    initVideo();
    clockCalibrate();
    runEventLoop();
    renderer::releaseContext();
    SDL_Quit();
    return 0;
}
