// Camera flight model: spin rates with inertia, thrust without drag, a
// brake, a pose dump, and a ride along the attractor's flow.
#include "sim/camera_flight.h"

#include "app/input.h"
#include "app/projection.h"
#include "sim/particle_field.h"
#include "timing/frame_stats.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iostream>

// The start orientation is a little short of unit length; the first frame's
// renormalisation makes it exact.
Vec3 cameraPosition{1.0, 1.0, 1.0};
Quaternion cameraOrientation(0.297366, 0.25144, 0.208243, 0.89721);
Vec3 cameraVelocity{0.0, 0.0, 0.0};
Vec3 spinRates{0.0, 0.0, 0.0};

namespace {
constexpr double kPi = 3.14159265358979323846;
}

float spinAcceleration = static_cast<float>(kPi / 3.0);
float spinDamping = static_cast<float>(kPi / 3.0);
float mouseSpinScale = static_cast<float>(2.0 * kPi / 9.0);

namespace {

bool held(SDLKey key)
{
    return keyState[key] != 0;
}

// A rate whose keys are not held shrinks toward 0 by band and stops dead
// once it lies within the band.
double decay(double rate, double band)
{
    if (rate > band)
        return rate - band;
    if (rate < -band)
        return rate + band;
    return 0.0;
}

// Adds k times the camera's own z axis (the matrix's third column) to the
// velocity. The camera looks along -z, so a negative k pushes forward.
void thrust(double k)
{
    const Mat3 m = rotationMatrix(cameraOrientation);
    cameraVelocity.x += k * m.m[2];
    cameraVelocity.y += k * m.m[5];
    cameraVelocity.z += k * m.m[8];
}

double distanceSquared(const Vec3f& p)
{
    return double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z;
}

// Moves the camera as a particle at the same place would move, unless the
// step has diverged; the camera then stays where it was.
//
// Far from the attractor the Euler step is unstable: the flow's quadratic
// terms turn a point about the x axis at a rate that grows with x, and a
// straight step along that turn lands farther out each time, faster and
// faster, until the camera is lost at 1e30 or beyond. A threshold on the
// ratio of the distances does not stop this: steps just below it add up
// frame after frame. So a step may never end farther from the origin than
// both where it starts and kRideReach: inward is always allowed, outward
// only inside the reach, and no run of steps can carry the camera beyond
// the larger of the two.
//
// Where particles and a riding camera normally are, within 100 units of the
// origin (1,000 world units), it never fires: there the flow's linear part
// is at most sqrt(1000) |p| (the root of its squared coefficients) and the
// quadratic part x (0, -z, y) at most |p|^2 / 2, so |f(p)| <= 8163, and a
// step of the longest frame (h = 0.1 x 0.025) ends at most 20.5 units
// farther out: under 121 units from the origin with the float roundings,
// far inside the reach of 200. The test compares distances and divides by
// none, so the origin, a fixed point of the flow, needs no special case;
// infinity and NaN fail the comparison as well.
void rideFlow()
{
    Vec3f t{static_cast<float>(kRideIntoFlow * cameraPosition.x),
            static_cast<float>(kRideIntoFlow * cameraPosition.y),
            static_cast<float>(kRideIntoFlow * cameraPosition.z)};
    const double limit = std::max(distanceSquared(t), kRideReach * kRideReach);
    lorenzStep(t);
    if (!(distanceSquared(t) <= limit))
        return;
    const double back = kRideOutOfFlow;
    cameraPosition = Vec3{back * t.x, back * t.y, back * t.z};
}

void steerWithMouse()
{
    const double d = std::min(screenWidth, screenHeight) + kMouseDenominatorOffset;
    const int dx = mouseX - screenWidth / 2;
    const int dy = mouseY - screenHeight / 2;
    spinRates.y = -(mouseSpinScale * (2 * dx / d));
    spinRates.x = -((2 * dy / d) * mouseSpinScale);
}

} // namespace

void brake(Vec3& v, float amount)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0 || !(length > amount)) {
        v = Vec3{0.0, 0.0, 0.0};
        return;
    }
    const double r = 1.0 / length;
    v.x = (r * v.x) * (length - amount);
    v.y = (r * v.y) * (length - amount);
    v.z = (r * v.z) * (length - amount);
}

void flyCamera()
{
    const double dt = frameDt;
    const double step = spinAcceleration * dt;
    const double band = spinDamping * dt;

    if (mouseButtons & 1)
        steerWithMouse();

    if (held(SDLK_UP))
        spinRates.x = spinRates.x - step;
    else if (held(SDLK_DOWN))
        spinRates.x = spinRates.x + step;
    else
        spinRates.x = decay(spinRates.x, band);

    if (held(SDLK_LEFT))
        spinRates.y = spinRates.y + step;
    else if (held(SDLK_RIGHT))
        spinRates.y = spinRates.y - step;
    else
        spinRates.y = decay(spinRates.y, band);

    if (held(SDLK_END) || held(SDLK_KP1) || held(SDLK_d))
        spinRates.z = spinRates.z + step;
    else if (held(SDLK_PAGEDOWN) || held(SDLK_KP3) || held(SDLK_f))
        spinRates.z = spinRates.z - step;
    else
        spinRates.z = decay(spinRates.z, band);

    if (held(SDLK_KP_PLUS) || held(SDLK_a))
        thrust(-kThrust * dt);
    if (held(SDLK_KP_MINUS) || held(SDLK_s))
        thrust(kThrust * dt);

    if (held(SDLK_SPACE))
        brake(cameraVelocity, static_cast<float>(kBrake * dt));

    if (held(SDLK_c))
        std::cout << cameraPosition << cameraOrientation;

    if (held(SDLK_RETURN))
        rideFlow();

    const Quaternion increment(1.0, dt * spinRates.x * kHalfAngle, dt * spinRates.y * kHalfAngle,
                               dt * spinRates.z * kHalfAngle);
    cameraOrientation = cameraOrientation * increment;
    const double n = norm(cameraOrientation);
    cameraOrientation *= 1.0 / n;

    cameraPosition = cameraPosition + cameraVelocity * frameDt;

    updateParticles();
}
