// Scenes that both renderers draw, for the comparison test and the frame
// benchmark: where the camera is and which particles are in view.
#pragma once

#include "app/projection.h"
#include "render/sprite_size.h"
#include "sim/camera_flight.h"
#include "sim/particle_field.h"

#include <algorithm>
#include <cmath>

namespace scenes {

inline Vec3f worldToParticle(const Vec3& world)
{
    return Vec3f{static_cast<float>(world.x / kParticleScale), static_cast<float>(world.y / kParticleScale),
                 static_cast<float>(world.z / kParticleScale)};
}

inline Vec3 particleToWorld(const Vec3f& p)
{
    return Vec3{double(p.x) * kParticleScale, double(p.y) * kParticleScale, double(p.z) * kParticleScale};
}

// Every particle 1000 world units behind the eye, where none can be seen.
inline void hideParticles()
{
    const Mat3 r = rotationMatrix(cameraOrientation);
    const Vec3 behind = cameraPosition + Vec3{r.m[2], r.m[5], r.m[8]} * 1000.0;
    for (Particle& p : particles)
        p = Particle{0.0f, 0.0f, 1.0f, worldToParticle(behind)};
}

// Looking down -z from far enough out that a sphere around the whole cloud
// fits the narrower extent of a width x height window.
inline void lookFromFarOut(int width, int height)
{
    Vec3 low = particleToWorld(particles[0].position), high = low;
    for (const Particle& p : particles) {
        const Vec3 w = particleToWorld(p.position);
        low = Vec3{std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z)};
        high = Vec3{std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z)};
    }
    const Vec3 centre = (low + high) * 0.5;
    const Vec3 half = (high + low * -1.0) * 0.5;
    const double radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
    const FrustumExtents e = frustumExtents(width, height);
    const double halfAngle = std::atan(std::min(e.halfWidth, e.halfHeight) / nearPlane);
    cameraOrientation = Quaternion(1, 0, 0, 0);
    cameraPosition = centre + Vec3{0, 0, 1.05 * radius / std::sin(halfAngle)};
}

// The teapot filling most of the window, a little from the side, with no
// particle in view.
inline void lookAtTeapotCloseUp()
{
    Quaternion turned(0.98, 0.12, 0.16, 0.0);
    turned *= 1.0 / norm(turned);
    cameraOrientation = turned;
    const Mat3 r = rotationMatrix(cameraOrientation);
    cameraPosition = Vec3{r.m[2], r.m[5], r.m[8]} * 3.6;
    hideParticles();
}

} // namespace scenes
