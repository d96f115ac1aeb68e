// Draws one frame: the particles as additive, distance-attenuated point
// sprites carrying the glow texture, then the teapot, from the camera.
// Entry point: renderFrame, once per pass of the event loop.
#pragma once

#include <GL/gl.h>

// Coefficients (constant, linear, quadratic) of the point-size attenuation:
// a sprite d world units away is 10 * base / d pixels wide, base being GL's
// own largest point size (largestPointSize).
extern const GLfloat pointAttenuation[3];

constexpr float kParticleScale = 10.0f;        // particle space to world
constexpr float kPointFadeThreshold = 1.0f;
constexpr float kPointSizeMin = 1.0f;
constexpr float kPointSizeMax = 100000.0f;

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
