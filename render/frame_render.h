// Draws one frame with fixed-function GL: the particles as additive,
// distance-attenuated point sprites carrying the glow texture, then the
// teapot, from the camera.
// Entry point: renderFrame, once per pass of the event loop.
#pragma once

#include "render/sprite_size.h"

#include <GL/gl.h>

namespace fixed_function {

void renderFrame();
void drawScene();
void drawParticles();

// GL's own largest point size, the top of the point-size ranges the driver
// reports (aliased and smooth): every frame's base size. 0 when the driver
// reports nothing, which glPointSize rejects, leaving the size in force.
GLfloat largestPointSize();

// The state of the particle draw, and what is put back after it: point
// sprites, texturing and blending off, depth test and depth writes on.
void enablePointSprites();
void disablePointSprites();

} // namespace fixed_function
