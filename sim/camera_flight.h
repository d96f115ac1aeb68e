// The flying camera: its pose and motion, the tuning of the flight model,
// and the per-frame step that turns held keys and the mouse into motion.
// Entry point: flyCamera (called by handleControls after the mouse read).
#pragma once

#include "sim/vector_math.h"

// Camera state, written only by flyCamera; the view is built from it.
extern Vec3 cameraPosition;         // eye, world units
extern Quaternion cameraOrientation; // camera axes to world axes
extern Vec3 cameraVelocity;         // world units per second
extern Vec3 spinRates;              // rad/s about the camera's own x, y, z

// Tuning, set before main and never changed.
extern float spinAcceleration; // rad/s^2 of a held spin key
extern float spinDamping;      // rad/s^2 by which a released rate dies away
extern float mouseSpinScale;   // rad/s at a normalised mouse offset of 1

constexpr float kThrust = 10.0f;       // world units/s^2
constexpr float kBrake = 30.0f;        // world units/s^2
constexpr double kMouseDenominatorOffset = 0.1;
constexpr double kRideIntoFlow = 0.1;  // world to particle space
constexpr float kRideOutOfFlow = 10.0f; // particle space back to world
// Particle-space distance from the origin (2,000 world units) beyond which a
// ride step may bring the camera nearer but never carry it farther out.
constexpr double kRideReach = 200.0;
constexpr double kHalfAngle = 0.5;

// Shortens v by amount along its direction, to zero at most.
void brake(Vec3& v, float amount);

// One frame of flight over frameDt, from keyState, mouseX, mouseY,
// mouseButtons and the window size: spin, thrust, brake, pose dump, ride,
// orientation and position steps, then the particle field's step.
void flyCamera();
