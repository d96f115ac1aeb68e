// The teapot's wire mesh evaluated on the processor: the points and lines
// that GL's evaluators draw for the teapot at a 10 x 10 grid per patch
// (glMapGrid2f(10, 0, 1, 10, 0, 1), then glEvalMesh2(GL_LINE, 0, 10, 0, 10)
// for every net of every patch), for a renderer that has no evaluators.
#pragma once

#include "render/teapot_tables.h"

#include <cstdint>

constexpr int kTeapotGrid = 10;
// The parts of revolution have four nets, the others two.
constexpr int kTeapotNetCount = 4 * kTeapotRevolutionPatches + 2 * (kTeapotPatchCount - kTeapotRevolutionPatches);
constexpr int kTeapotNetVertexCount = (kTeapotGrid + 1) * (kTeapotGrid + 1);
constexpr int kTeapotMeshVertexCount = kTeapotNetCount * kTeapotNetVertexCount;
// Per net: grid + 1 lines of constant v and as many of constant u, each of
// grid segments.
constexpr int kTeapotNetSegmentCount = 2 * (kTeapotGrid + 1) * kTeapotGrid;
constexpr int kTeapotMeshSegmentCount = kTeapotNetCount * kTeapotNetSegmentCount;
static_assert(kTeapotMeshVertexCount <= 65536, "segment ends must fit 16-bit indices");

struct TeapotWireMesh {
    // World coordinates: the pot's up axis along +y, scaled by 0.5 * scale
    // about the centre of its height, as the evaluated teapot is drawn.
    float vertices[kTeapotMeshVertexCount][3];
    // Each segment joins two vertices; one run of vertices per net, nets in
    // the order they are drawn, point (i, j) of a net (u = i / grid,
    // v = j / grid) at j * (grid + 1) + i of its run.
    uint16_t segments[kTeapotMeshSegmentCount][2];
};

// The point of a 4 x 4 Bezier net (as PatchNets stores them: u along the
// columns, v along the rows) at (u, v), in the net's own coordinates.
void evaluateBezierNet(const float* net, double u, double v, double point[3]);

// Fills mesh with the wire-frame teapot that drawTeapot(scale) draws.
void buildTeapotWireMesh(double scale, TeapotWireMesh& mesh);
