// Mirroring the stored quarter or half of each patch into the whole pot.
#include "render/teapot_nets.h"

#include "render/teapot_tables.h"

namespace {

// Writes point (r, k) of a net, scaling x by sx and y by sy to mirror it; z, the up axis, is never
// mirrored.
void storePoint(float* net, int r, int k, const float* point, float sx, float sy)
{
    float* p = net + 12 * r + 3 * k;
    p[0] = sx * point[0];
    p[1] = sy * point[1];
    p[2] = point[2];
}

} // namespace

void buildPatchNets(int patch, PatchNets& out)
{
    const int* indices = teapotPatches[patch];
    const bool revolution = patch < kTeapotRevolutionPatches;
    // A part of revolution is stored as a quarter and needs four nets; the handle and spout are
    // stored as halves and need two.
    out.count = revolution ? 4 : 2;
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            const float* a = teapotPoints[indices[4 * r + k]];
            // The same row read with its columns reversed: nets mirrored in one axis use it so
            // that they keep the stored winding.
            const float* b = teapotPoints[indices[4 * r + 3 - k]];
            storePoint(out.nets[0], r, k, a, 1.0f, 1.0f);
            storePoint(out.nets[1], r, k, b, 1.0f, -1.0f);
            if (revolution) {
                storePoint(out.nets[2], r, k, b, -1.0f, 1.0f);
                storePoint(out.nets[3], r, k, a, -1.0f, -1.0f);
            }
        }
    }
}
