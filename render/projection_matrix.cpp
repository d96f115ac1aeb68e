// The frustum matrix and the matrix product.
#include "render/projection_matrix.h"

void buildProjectionMatrix(const FrustumExtents& e, double nearZ, double farZ, double projection[16])
{
    const double l = -e.halfWidth, r = e.halfWidth, b = -e.halfHeight, t = e.halfHeight;
    // Zeroing first leaves every entry not set below at 0, index 15 included, which keeps the
    // projection perspective.
    for (int i = 0; i < 16; ++i)
        projection[i] = 0.0;
    projection[0] = 2.0 * nearZ / (r - l);
    projection[5] = 2.0 * nearZ / (t - b);
    // With symmetric extents r + l and t + b are 0, so these two entries are 0; halfWidth 2 gives
    // l = -2, r = 2, r + l = 0.
    projection[8] = (r + l) / (r - l);
    projection[9] = (t + b) / (t - b);
    projection[10] = -(farZ + nearZ) / (farZ - nearZ);
    // -1 in row 3, column 2 writes -z into w.
    projection[11] = -1.0;
    projection[14] = -2.0 * farZ * nearZ / (farZ - nearZ);
}

void multiplyMatrices(const double a[16], const double b[16], double out[16])
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + row] * b[4 * column + k];
            out[4 * column + row] = sum;
        }
}
