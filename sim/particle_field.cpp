// Seeding and flow of the particle field.
#include "sim/particle_field.h"

#include "platform/platform.h"
#include "timing/frame_stats.h"

Particle particles[kParticleCount];

namespace {

float seedCoordinate(int n)
{
    return static_cast<float>(n * kRandomScale * kSeedSpan - kSeedOffset);
}

float seedColour(int n)
{
    return static_cast<float>(n * kRandomScale + kColourOffset);
}

// One Euler step of the flow. The derivative is evaluated in double
// precision from all three old coordinates and rounded to float, as it is
// stored; each new coordinate is rounded to float once, at the end.
inline void flowStep(Vec3f& p, double dt)
{
    const double x = p.x, y = p.y, z = p.z;
    const float dx = static_cast<float>((y - x) * kLorenzSigma);
    const float dy = static_cast<float>((kLorenzRho * x - y) - x * z);
    const float dz = static_cast<float>(x * y - kLorenzBeta * z);
    p.x = static_cast<float>(x + (dx * dt) * kFlowTimeScale);
    p.y = static_cast<float>(y + (dy * dt) * kFlowTimeScale);
    p.z = static_cast<float>(z + (dz * dt) * kFlowTimeScale);
}

} // namespace

void initParticles()
{
    for (Particle& p : particles) {
        p.position.x = seedCoordinate(random15());
        p.position.y = seedCoordinate(random15());
        p.position.z = seedCoordinate(random15());
        p.r = seedColour(random15());
        p.g = seedColour(random15());
        p.b = seedColour(random15());
    }
}

void advanceParticles(Particle* first, std::size_t count, double dt)
{
    for (std::size_t i = 0; i < count; ++i)
        flowStep(first[i].position, dt);
}

void lorenzStep(Vec3f& p)
{
    flowStep(p, frameDt);
}

void updateParticles()
{
    advanceParticles(particles, kParticleCount, frameDt);
}
