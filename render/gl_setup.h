// Prepares a new GL context for the fixed-function renderer: the
// point-parameter check, their entry points, the glow texture, and the
// projection. Entry points: initGL after every new video mode,
// deleteGlowTexture before every mode change and at exit, fitProjection
// for every window size.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>

namespace fixed_function {

// The glow texture's name; 0 until the first initGL, and it keeps its last
// value after deleteGlowTexture.
extern GLuint glowTexture;

// The two entry points of GL_ARB_point_parameters, fetched by initGL. They
// live in a namespace of their own: at global scope the variables would
// carry the same symbol names as the GL library's functions.
namespace ext {
extern PFNGLPOINTPARAMETERFARBPROC glPointParameterfARB;
extern PFNGLPOINTPARAMETERFVARBPROC glPointParameterfvARB;
}

// Whether the extension string names the point parameters. A plain
// substring search: any occurrence counts.
bool hasPointParameters(const char* extensions);

// How initGL reaches outside: the entry-point lookup (SDL_GL_GetProcAddress)
// and the allocation of the glow image (std::malloc, released with
// std::free). Tests replace them to reach the failure paths.
extern void* (*lookupGLProc)(const char* name);
extern void* (*allocateGlowImage)(std::size_t bytes);

// Refuses a context without point parameters ("No GL_ARB_point_parameters
// extension ! Exiting.", status 2) or without their entry points ("Can not
// get adresses of extensions!", status 2), exits with status 3 when the
// image cannot be allocated, builds and binds the mipmapped glow texture,
// turns lighting off and sets opaque white.
void initGL();

// Releases the glow texture while its context is current; glowTexture keeps
// its value. A name of 0, left by a failed texture build, is ignored by GL.
void deleteGlowTexture();

// The viewport and glFrustum projection for a window of width x height
// pixels, fitted to its diagonal (frustumExtents); a zero width or height
// keeps both as they were. Leaves the modelview matrix current.
void fitProjection(int width, int height);

} // namespace fixed_function
