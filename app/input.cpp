// Input state shared by the event loop and the flight controls.
#include "app/input.h"

#include "sim/camera_flight.h"

namespace {
Uint8 noKeysHeld[SDLK_LAST];
}

Uint8* keyState = noKeysHeld;
int mouseX = 0;
int mouseY = 0;
Uint8 mouseButtons = 0;

void handleControls()
{
    mouseButtons = SDL_GetMouseState(&mouseX, &mouseY);
    flyCamera();
}
