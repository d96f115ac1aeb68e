// The raw input the flight reads: SDL's key array and the mouse state.
// Entry point: handleControls, once per frame.
#pragma once

#include <SDL.h>

// SDL's own key array, one entry per SDLKey, non-zero while the key is held.
// Until the event loop fetches it, it points at an array of released keys,
// so the controls never read through a null pointer.
extern Uint8* keyState;

// Pointer position in window pixels (y downward) and the button mask (bit 0
// the left button); stored from motion events and refreshed every frame.
extern int mouseX;
extern int mouseY;
extern Uint8 mouseButtons;

// Reads the mouse, then flies the camera one frame and advances the field.
void handleControls();
