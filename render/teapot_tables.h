// The teapot's shape as constant tables.
#pragma once

constexpr int kTeapotPatchCount = 10;
constexpr int kTeapotPointCount = 127;
// Rows 0-5 of teapotPatches are parts of revolution, stored for the quarter
// x >= 0, y <= 0; rows 6-9 (handle and spout) for the half y <= 0.
constexpr int kTeapotRevolutionPatches = 6;

// Per patch, 4 x 4 indices into teapotPoints: index 4r + k is net row r
// (the v direction) and net column k (the u direction).
extern const int teapotPatches[kTeapotPatchCount][16];

// Control points x, y, z in model units: z up, spout on +x, handle on -x.
extern const float teapotPoints[kTeapotPointCount][3];

// A 2 x 2 net giving every evaluated vertex (s, t) = (u, v).
extern const float teapotTexCoords[2][2][2];
