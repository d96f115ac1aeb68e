// Draws one frame: the particles as additive, distance-attenuated point
// sprites carrying the glow texture, then the teapot, from the camera.
// Entry point: renderFrame, once per pass of the event loop.
#pragma once

#include <GL/gl.h>

// Coefficients (constant, linear, quadratic) of the point-size attenuation:
// a sprite d world units away is 10 * base / d pixels wide.
extern const GLfloat pointAttenuation[3];

constexpr float kParticleScale = 10.0f;        // particle space to world
constexpr float kPointFadeThreshold = 1.0f;
constexpr float kPointSizeMin = 1.0f;
constexpr float kPointSizeMax = 100000.0f;

void renderFrame();
void drawScene();
void drawParticles();

// The state of the particle draw, and what is put back after it: point
// sprites, texturing and blending off, depth test and depth writes on.
void enablePointSprites();
void disablePointSprites();
