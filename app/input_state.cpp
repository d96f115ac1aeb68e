// The raw input state the flight controls read, apart from the SDL calls
// that refresh it, so that the flight builds and is tested without SDL's
// library.
#include "app/input.h"

namespace {
Uint8 noKeysHeld[SDLK_LAST];
}

Uint8* keyState = noKeysHeld;
int mouseX = 0;
int mouseY = 0;
Uint8 mouseButtons = 0;
