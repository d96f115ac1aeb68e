// The wire-frame Bezier teapot at the origin, tessellated by GL's
// two-dimensional evaluators from the stored half and quarter nets.
// Entry points: drawTeapot, drawTeapotMesh.
#pragma once

#include <GL/gl.h>

// The control nets of one patch: 4 rows of 4 points of 3 floats, point
// (r, k) at float 12r + 3k. P is the stored net; Q is mirrored in y; for
// the parts of revolution R is mirrored in x and S in both. A net mirrored
// in one axis has its columns reversed too, so all four keep the stored
// winding and their normals point to the same side.
struct PatchNets {
    float nets[4][48]; // P, Q, R, S
    int count;         // 4 for the parts of revolution, 2 otherwise
};

void buildPatchNets(int patch, PatchNets& out);

// Draws every patch on a grid x grid mesh in mode (GL_POINT, GL_LINE or
// GL_FILL), with the pot's up axis along +y, scaled by 0.5 * scale about the
// centre of its height. Leaves the enables, the evaluator state and the
// current matrix as it found them.
void drawTeapotMesh(int grid, double scale, GLenum mode);

// The teapot as lines on a 10 x 10 grid per patch.
void drawTeapot(double scale);
