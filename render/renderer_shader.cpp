// The program draws with the shader renderer.
#include "render/renderer.h"

#include "render/shader_renderer.h"

namespace renderer {

void setUpContext()
{
    shader::setUpContext();
}

void releaseContext()
{
    shader::releaseContext();
}

void fitProjection(int width, int height)
{
    shader::fitProjection(width, height);
}

void drawFrame()
{
    shader::renderFrame();
}

} // namespace renderer
