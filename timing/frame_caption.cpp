// The frame measurement that shows in the window caption.
#include "timing/frame_stats.h"

#include "timing/clock.h"

#include <SDL.h>

void updateFrameStats()
{
    if (const char* caption = recordFrameTime(clockSeconds()))
        SDL_WM_SetCaption(caption, caption);
}
