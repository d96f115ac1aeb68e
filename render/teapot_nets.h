// The control nets of the teapot's patches, built from the stored tables:
// what the evaluators of the fixed-function renderer load and what the
// shader renderer evaluates on the processor.
#pragma once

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
