// The camera's view transform, the inverse of its pose.
#pragma once

#include "sim/vector_math.h"

// Fills view (16 doubles, GL's column-major order) with the matrix that
// takes world coordinates to the camera's: rotation R^T and translation
// -R^T p, where R is the rotationMatrix of orientation and p the position.
void buildViewMatrix(const Quaternion& orientation, const Vec3& position, double view[16]);
