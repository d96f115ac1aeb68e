// The per-frame read of the mouse before the flight.
#include "app/input.h"

#include "sim/camera_flight.h"

void handleControls()
{
    mouseButtons = SDL_GetMouseState(&mouseX, &mouseY);
    flyCamera();
}
