// The program draws with the fixed-function renderer.
#include "render/renderer.h"

#include "render/frame_render.h"
#include "render/gl_setup.h"

namespace renderer {

void setUpContext()
{
    fixed_function::initGL();
}

void releaseContext()
{
    fixed_function::deleteGlowTexture();
}

void fitProjection(int width, int height)
{
    fixed_function::fitProjection(width, height);
}

void drawFrame()
{
    fixed_function::renderFrame();
}

} // namespace renderer
