// The wire-frame Bezier teapot at the origin, tessellated by GL's
// two-dimensional evaluators from the stored half and quarter nets.
// Entry points: drawTeapot, drawTeapotMesh.
#pragma once

#include "render/teapot_nets.h"

#include <GL/gl.h>

namespace fixed_function {

// Draws every patch on a grid x grid mesh in mode (GL_POINT, GL_LINE or
// GL_FILL), with the pot's up axis along +y, scaled by 0.5 * scale about the
// centre of its height. Leaves the enables, the evaluator state and the
// current matrix as it found them.
void drawTeapotMesh(int grid, double scale, GLenum mode);

// The teapot as lines on a 10 x 10 grid per patch.
void drawTeapot(double scale);

} // namespace fixed_function
