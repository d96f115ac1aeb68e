// The perspective projection as a matrix computed on the processor, for a
// renderer that passes its matrices to GL itself.
#pragma once

#include "app/projection.h"

// Fills projection (16 doubles, GL's column-major order) with the matrix
// that glFrustum(-e.halfWidth, e.halfWidth, -e.halfHeight, e.halfHeight,
// nearZ, farZ) multiplies onto the projection stack.
void buildProjectionMatrix(const FrustumExtents& e, double nearZ, double farZ, double projection[16]);

// out = a * b, all column-major 4 x 4; out may not be a or b.
void multiplyMatrices(const double a[16], const double b[16], double out[16]);
