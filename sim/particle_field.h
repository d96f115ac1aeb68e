// The 50,000 particles carried along the Lorenz flow. Entry points:
// initParticles (start-up), updateParticles (once per frame) and
// lorenzStep (the same step for one point, used by the camera's ride).
#pragma once

#include "sim/vector_math.h"

#include <cstddef>

// One particle in GL's GL_C3F_V3F interleaved layout: colour, then position
// in particle space. The array is handed to GL as it stands.
struct Particle {
    float r, g, b;
    Vec3f position;
};
static_assert(sizeof(Particle) == 6 * sizeof(float), "Particle must be six packed floats");
static_assert(offsetof(Particle, position) == 3 * sizeof(float), "colour comes before position");

constexpr int kParticleCount = 50000;

// The Lorenz system of this attractor (not the textbook 10, 28, 8/3), and
// how much flow time passes per second of frame time.
constexpr float kLorenzSigma = 7.0f;
constexpr float kLorenzRho = 30.0f;
constexpr float kLorenzBeta = 1.0f;
constexpr float kFlowTimeScale = 0.025f;

// Seeding: coordinates uniform in [-5, 5], colour components in [0.8, 1.8]
// (GL clamps them to 1, so most particles glow near white).
constexpr double kRandomScale = 1.0 / 32767.0;
constexpr double kSeedSpan = 10.0;
constexpr double kSeedOffset = 5.0;
constexpr double kColourOffset = 0.8;

// Zero until initParticles; colours fixed after it, positions moved only by
// updateParticles.
extern Particle particles[kParticleCount];

// Draws x, y, z, r, g, b for every particle, in array order, from random15.
void initParticles();

// One explicit Euler step of the flow over frameDt, in place.
void lorenzStep(Vec3f& p);

// Advances every particle by the same step as lorenzStep.
void updateParticles();

// The step over any run of particles with a given dt; lorenzStep and
// updateParticles are this with frameDt. It runs the AVX-512 build of the
// loop when the processor has AVX-512 (its foundation set), else the AVX2
// build when it has AVX2, else the portable build; all of them give the
// bits of lorenzStep for every particle.
void advanceParticles(Particle* first, std::size_t count, double dt);

// The builds, declared so that each can be checked against lorenzStep on any
// machine that can run it.
#if defined(__x86_64__) || defined(__i386__)
#define LORENZ_FLOW_HAS_AVX2 1
#define LORENZ_FLOW_HAS_AVX512 1
#else
#define LORENZ_FLOW_HAS_AVX2 0
#define LORENZ_FLOW_HAS_AVX512 0
#endif
void advanceParticlesPortable(Particle* first, std::size_t count, double dt);
#if LORENZ_FLOW_HAS_AVX2
void advanceParticlesAvx2(Particle* first, std::size_t count, double dt);
bool processorHasAvx2();
#endif
#if LORENZ_FLOW_HAS_AVX512
void advanceParticlesAvx512(Particle* first, std::size_t count, double dt);
bool processorHasAvx512();
#endif
