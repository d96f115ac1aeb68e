// What the rest of the program asks of the renderer it is linked with. Two
// renderers serve it: the fixed-function one (namespace fixed_function, the
// native program's) and the shader one (namespace shader, for GL without
// the fixed-function pipeline). A program links exactly one of the small
// files that define these functions: render/renderer_fixed_function.cpp or
// render/renderer_shader.cpp.
#pragma once

namespace renderer {

// After every new video mode, in the new context: checks what the renderer
// needs from GL and builds its GL objects. Ends the process with the
// program's fatal status and a message when GL lacks something.
void setUpContext();

// Before every mode change and at exit, while the context is current:
// releases the GL objects setUpContext built.
void releaseContext();

// The viewport and the perspective projection for a window of width x
// height pixels (a zero width or height keeps both as they are). Leaves the
// modelview matrix current where GL has one.
void fitProjection(int width, int height);

// One frame from the camera's pose: the particles, then the teapot.
void drawFrame();

} // namespace renderer
