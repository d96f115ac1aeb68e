// Draws the frame the fixed-function renderer draws, with GLSL shaders and
// buffers only, in the subset of GL that OpenGL ES 2.0 and WebGL 1 share:
// the particles in one draw from a buffer holding the particle records as
// they are, sized per sprite in the vertex shader and textured with the
// glow at gl_PointCoord; the teapot as its wire mesh evaluated on the
// processor once per context. Matrices are computed on the processor.
//
// Each frame starts from, and leaves, the state a fixed-function frame
// leaves: no program in use, no buffer bound, no vertex attribute array
// enabled, blending off, depth test and depth writes on.
#pragma once

namespace shader {

// In a new context: checks for shaders, compiles and links both programs,
// uploads the glow texture with its mipmap levels and the teapot's mesh, and
// makes the particle buffer. Ends the process with a message and status 2
// when the context has no shaders or a shader does not compile or link,
// and with status 3 (silently, as the fixed-function renderer) when GL runs
// out of memory for its objects.
void setUpContext();

// Deletes what setUpContext made, while its context is current.
void releaseContext();

// The viewport and the projection matrix for a window of width x height
// pixels; a zero width or height keeps both as they were.
void fitProjection(int width, int height);

// One frame: clear, the particles, then the teapot.
void renderFrame();

// The glow texture's name in the current context (0 before setUpContext).
unsigned glowTextureName();

// Compiles and links a program from the two shaders' bodies (after the
// prologue of shader_gl.h), binding the attribute "position" to 0 and
// "colour" to 1; what names it in a failure message. Ends the process with
// that message and status 2 on failure.
unsigned buildProgram(const char* what, const char* vertexBody, const char* fragmentBody);

} // namespace shader
