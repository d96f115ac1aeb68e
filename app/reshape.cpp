// Viewport and frustum, fitted to the window's diagonal by the renderer.
#include "app/projection.h"

#include "render/renderer.h"

void reshape(int width, int height)
{
    screenWidth = width;
    screenHeight = height;
    renderer::fitProjection(width, height);
}
