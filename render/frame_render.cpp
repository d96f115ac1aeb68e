// Frame drawing. Each frame starts from the state the last one left:
// modelview matrix mode, texturing, blending and point sprites off, depth
// test and depth writes on, the glow texture bound, the colour and vertex
// arrays enabled.
#include "render/frame_render.h"

#include "render/gl_setup.h"
#include "render/teapot.h"
#include "render/view_matrix.h"
#include "sim/camera_flight.h"
#include "sim/particle_field.h"

#include <GL/glext.h>

#include <algorithm>

namespace fixed_function {

void renderFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    double view[16];
    buildViewMatrix(cameraOrientation, cameraPosition, view);
    glLoadMatrixd(view);
    drawScene();
}

void drawScene()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    drawParticles();
    glMatrixMode(GL_MODELVIEW);
    drawTeapot(1.0);
}

void drawParticles()
{
    glPushMatrix();
    // GL reads colour and position straight from the particle records.
    glInterleavedArrays(GL_C3F_V3F, 0, particles);
    glScalef(kParticleScale, kParticleScale, kParticleScale);
    enablePointSprites();
    glDrawArrays(GL_POINTS, 0, kParticleCount);
    disablePointSprites();
    glPopMatrix();
}

GLfloat largestPointSize()
{
    // The base size comes from the ranges the driver reports, never from
    // GL_POINT_SIZE_MAX_ARB: every frame sets that maximum to 100000 below,
    // and the context outlives a resize, so a maximum read back would be
    // the program's own 100000 from the second frame on. Sprites would then
    // be drawn at the driver's ceiling at every distance, and the picture
    // would be a white wall.
    GLfloat aliased[2] = {0.0f, 0.0f};
    GLfloat smooth[2] = {0.0f, 0.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, aliased);
    glGetFloatv(GL_SMOOTH_POINT_SIZE_RANGE, smooth);
    return std::max(aliased[1], smooth[1]);
}

void enablePointSprites()
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, glowTexture);
    glEnable(GL_BLEND);
    // Additive light with no depth: particles neither hide each other nor
    // the teapot drawn after them, and their order does not matter.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_ONE, GL_ONE);
    ext::glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, pointAttenuation);
    glPointSize(largestPointSize());
    ext::glPointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE_ARB, kPointFadeThreshold);
    ext::glPointParameterfARB(GL_POINT_SIZE_MIN_ARB, kPointSizeMin);
    ext::glPointParameterfARB(GL_POINT_SIZE_MAX_ARB, kPointSizeMax);
    glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, 1.0f);
    glEnable(GL_POINT_SPRITE_ARB);
}

void disablePointSprites()
{
    glDisable(GL_POINT_SPRITE_ARB);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

} // namespace fixed_function
