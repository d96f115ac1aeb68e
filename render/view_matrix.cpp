// View matrix from the camera pose.
#include "render/view_matrix.h"

void buildViewMatrix(const Quaternion& orientation, const Vec3& position, double view[16])
{
    // Negating the scalar part flips exactly the terms that contain it, so
    // this is the transpose of the pose's rotation R: t.m[3j + i] = R[i][j].
    const Mat3 t = rotationMatrix(Quaternion(-orientation.w, orientation.x, orientation.y, orientation.z));
    auto r = [&t](int i, int j) { return t.m[3 * j + i]; };
    const double px = position.x, py = position.y, pz = position.z;

    // R row by row into indices 0-2, 4-6, 8-10: GL reads them as columns,
    // so its rotation part is R^T, the inverse of the pose's rotation.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            view[4 * i + j] = r(i, j);
        view[4 * i + 3] = 0.0;
    }
    // The eye moves to the origin: -R^T p.
    for (int j = 0; j < 3; ++j)
        view[12 + j] = -(r(0, j) * px + r(1, j) * py + r(2, j) * pz);
    view[15] = 1.0;
}
