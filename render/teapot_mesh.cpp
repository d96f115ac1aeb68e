// Bezier evaluation of every net and the grid lines joining the points.
#include "render/teapot_mesh.h"

#include "render/teapot_nets.h"

namespace {

// The cubic Bernstein weights at t.
void bernstein(double t, double w[4])
{
    const double s = 1.0 - t;
    w[0] = s * s * s;
    w[1] = 3.0 * t * s * s;
    w[2] = 3.0 * t * t * s;
    w[3] = t * t * t;
}

} // namespace

void evaluateBezierNet(const float* net, double u, double v, double point[3])
{
    double wu[4], wv[4];
    bernstein(u, wu);
    bernstein(v, wv);
    point[0] = point[1] = point[2] = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            const float* p = net + 12 * r + 3 * k;
            const double w = wv[r] * wu[k];
            for (int c = 0; c < 3; ++c)
                point[c] += w * p[c];
        }
}

void buildTeapotWireMesh(double scale, TeapotWireMesh& mesh)
{
    // Model z up becomes +y: (x, y, z) lands at f * (x, z - 1.5, -y), the
    // transform the evaluated pot is drawn with (a turn of 270 degrees about
    // x after scaling by f and lowering by 1.5).
    const double f = 0.5 * scale;
    constexpr int n = kTeapotGrid + 1;
    int vertex = 0;
    int segment = 0;
    PatchNets nets;
    for (int patch = 0; patch < kTeapotPatchCount; ++patch) {
        buildPatchNets(patch, nets);
        for (int net = 0; net < nets.count; ++net) {
            const int first = vertex;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    double p[3];
                    evaluateBezierNet(nets.nets[net], double(i) / kTeapotGrid, double(j) / kTeapotGrid, p);
                    float* out = mesh.vertices[vertex++];
                    out[0] = static_cast<float>(f * p[0]);
                    out[1] = static_cast<float>(f * (p[2] - 1.5));
                    out[2] = static_cast<float>(-f * p[1]);
                }
            // The lines of constant v, then those of constant u.
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < kTeapotGrid; ++i) {
                    mesh.segments[segment][0] = static_cast<uint16_t>(first + j * n + i);
                    mesh.segments[segment++][1] = static_cast<uint16_t>(first + j * n + i + 1);
                }
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < kTeapotGrid; ++j) {
                    mesh.segments[segment][0] = static_cast<uint16_t>(first + j * n + i);
                    mesh.segments[segment++][1] = static_cast<uint16_t>(first + (j + 1) * n + i);
                }
        }
    }
}
