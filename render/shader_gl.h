// The GL of the shader renderer: what OpenGL ES 2.0 and WebGL 1 have in
// common (GLSL ES 1.00 shaders, buffers, no client-side arrays, no vertex
// array objects, no buffer mapping), which desktop GL 2.0 and later has too.
//
// Everything that differs between desktop GL and OpenGL ES / WebGL lives in
// this one file:
// - the header and how the entry points are reached: in the browser and on
//   desktop Linux the GL library exports every one of them, so they are
//   called directly (Windows' opengl32 exports GL 1.1 only, and the shader
//   renderer is not built there);
// - the shaders' first lines: GLSL ES 1.00 wants a default float precision
//   in fragment shaders; desktop GLSL 1.20 has no precision qualifiers;
// - sprites: desktop GL ignores a vertex shader's gl_PointSize unless
//   GL_VERTEX_PROGRAM_POINT_SIZE is on, and in a compatibility context
//   gl_PointCoord needs GL_POINT_SPRITE on. WebGL rejects both enums, and
//   OpenGL ES has the behaviour built in;
// - the base point size: OpenGL ES and WebGL have only the aliased
//   point-size range; desktop GL also has the smooth one, and the base is
//   the top of both, as in the fixed-function renderer.
//
// Include it before any other GL header: on desktop it asks glext.h for the
// entry points' declarations, which an earlier include would leave out.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES2/gl2.h>
#define LORENZ_DESKTOP_GL 0
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#define LORENZ_DESKTOP_GL 1
#endif

#include <algorithm>
#include <cstdlib>

namespace shader {

#if LORENZ_DESKTOP_GL
constexpr const char* kVertexPrologue = "#version 120\n";
constexpr const char* kFragmentPrologue = "#version 120\n";
#else
constexpr const char* kVertexPrologue = "#version 100\n";
constexpr const char* kFragmentPrologue = "#version 100\nprecision mediump float;\n";
#endif

// Whether the context runs GLSL shaders: desktop GL from version 2.0 on
// (its version string starts with "major.minor"); every OpenGL ES 2.0 or
// WebGL context does.
inline bool hasShaders(const char* version)
{
#if LORENZ_DESKTOP_GL
    return version && std::atoi(version) >= 2;
#else
    return version != nullptr;
#endif
}

// The top of GL's own point-size range(s): every sprite's base size.
inline GLfloat largestPointSize()
{
    GLfloat aliased[2] = {0.0f, 0.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, aliased);
#if LORENZ_DESKTOP_GL
    GLfloat smooth[2] = {0.0f, 0.0f};
    glGetFloatv(GL_SMOOTH_POINT_SIZE_RANGE, smooth);
    return std::max(aliased[1], smooth[1]);
#else
    return aliased[1];
#endif
}

// Around the sprites' draw call.
inline void beginSprites()
{
#if LORENZ_DESKTOP_GL
    glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    glEnable(GL_POINT_SPRITE);
#endif
}

inline void endSprites()
{
#if LORENZ_DESKTOP_GL
    glDisable(GL_POINT_SPRITE);
    glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
#endif
}

} // namespace shader
