// Seeding and flow of the particle field.
#include "sim/particle_field.h"

#include "platform/platform.h"
#include "timing/frame_stats.h"

#include <cstring>

#if LORENZ_FLOW_HAS_AVX2
#include <immintrin.h>
#endif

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
// precision from all three old coordinates and rounded to float as it is
// stored in the scratch vector; each new coordinate is rounded to float once,
// at the end. The scratch is volatile because the float rounding of the
// derivative is part of the flow, and GCC 12 at -O3 has been seen to pair
// the x and y lanes and drop that rounding when the scratch lives only in
// registers.
inline void flowStep(Vec3f& p, double dt)
{
    const double x = p.x, y = p.y, z = p.z;
    volatile Vec3f d;
    d.x = static_cast<float>((y - x) * kLorenzSigma);
    d.y = static_cast<float>((kLorenzRho * x - y) - x * z);
    d.z = static_cast<float>(x * y - kLorenzBeta * z);
    p.x = static_cast<float>(x + (d.x * dt) * kFlowTimeScale);
    p.y = static_cast<float>(y + (d.y * dt) * kFlowTimeScale);
    p.z = static_cast<float>(z + (d.z * dt) * kFlowTimeScale);
}

// The field is stepped four particles at a time. GCC does not vectorise the
// record layout by itself (the positions sit at a stride of six floats, and
// x, y and z follow three different formulas), so the lanes are made
// explicit: each record's last four floats, blue then x, y, z, are loaded as
// one row, four rows are transposed into a lane each of blues, xs, ys and
// zs, the lanes are stepped and transposed back, and the rows are stored.
// Blue goes out exactly as it came in. Every lane performs the operations of
// flowStep in the same order, with contraction off, so the bits are the
// same; only the width changes: two doubles per instruction in the portable
// build (SSE2 on x86-64), four in the AVX2 build of the same loop.
using Float4 = float __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

// Vectors go in and out through references, so that no 32-byte vector is
// passed by value in the portable build.
inline Float4 loadRow(const float* row)
{
    Float4 v;
    std::memcpy(&v, row, sizeof v);
    return v;
}

inline void storeRow(float* row, const Float4& v)
{
    std::memcpy(row, &v, sizeof v);
}

inline void transpose(Float4& a, Float4& b, Float4& c, Float4& d)
{
    const Float4 abLow = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Float4 abHigh = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 cdLow = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Float4 cdHigh = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(abLow, cdLow, 0, 1, 4, 5);
    b = __builtin_shufflevector(abLow, cdLow, 2, 3, 6, 7);
    c = __builtin_shufflevector(abHigh, cdHigh, 0, 1, 4, 5);
    d = __builtin_shufflevector(abHigh, cdHigh, 2, 3, 6, 7);
}

// Four floats to four doubles. GCC 12 splits __builtin_convertvector of
// this shape into two halves and a merge even where one AVX instruction does
// it, which makes the AVX2 build markedly slower, so that build names the
// instruction. The tag picks the build.
struct PortableWidth {};
inline void widen(PortableWidth, const Float4& f, Double4& d)
{
    d = __builtin_convertvector(f, Double4);
}

#if LORENZ_FLOW_HAS_AVX2
struct Avx2Width {};
__attribute__((target("avx2"))) inline void widen(Avx2Width, const Float4& f, Double4& d)
{
    d = reinterpret_cast<Double4>(_mm256_cvtps_pd(reinterpret_cast<__m128>(f)));
}
#endif

template <class Width>
inline void roundToFloat(Width width, Double4& d)
{
    widen(width, __builtin_convertvector(d, Float4), d);
}

template <class Width>
inline void stepFour(Width width, Particle* p, double dt)
{
    float* const rows[4] = {&p[0].b, &p[1].b, &p[2].b, &p[3].b};
    Float4 blues = loadRow(rows[0]), xs = loadRow(rows[1]), ys = loadRow(rows[2]), zs = loadRow(rows[3]);
    transpose(blues, xs, ys, zs);

    Double4 x, y, z;
    widen(width, xs, x);
    widen(width, ys, y);
    widen(width, zs, z);
    const double sigma = kLorenzSigma, rho = kLorenzRho, beta = kLorenzBeta, timeScale = kFlowTimeScale;
    Double4 dx = (y - x) * sigma;
    Double4 dy = (rho * x - y) - x * z;
    Double4 dz = x * y - beta * z;
    roundToFloat(width, dx);
    roundToFloat(width, dy);
    roundToFloat(width, dz);
    xs = __builtin_convertvector(x + (dx * dt) * timeScale, Float4);
    ys = __builtin_convertvector(y + (dy * dt) * timeScale, Float4);
    zs = __builtin_convertvector(z + (dz * dt) * timeScale, Float4);

    transpose(blues, xs, ys, zs);
    storeRow(rows[0], blues);
    storeRow(rows[1], xs);
    storeRow(rows[2], ys);
    storeRow(rows[3], zs);
}

// Each build flattens this into itself, so that the AVX2 build compiles the
// whole step, not only its own widen, for AVX2.
template <class Width>
inline void advanceRun(Width width, Particle* first, std::size_t count, double dt)
{
    const std::size_t whole = count - count % 4;
    for (std::size_t i = 0; i < whole; i += 4)
        stepFour(width, first + i, dt);
    for (std::size_t i = whole; i < count; ++i)
        flowStep(first[i].position, dt);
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

__attribute__((flatten)) void advanceParticlesPortable(Particle* first, std::size_t count, double dt)
{
    advanceRun(PortableWidth(), first, count, dt);
}

#if LORENZ_FLOW_HAS_AVX2
__attribute__((target("avx2"), flatten)) void advanceParticlesAvx2(Particle* first, std::size_t count, double dt)
{
    advanceRun(Avx2Width(), first, count, dt);
}

bool processorHasAvx2()
{
    return __builtin_cpu_supports("avx2");
}
#endif

void advanceParticles(Particle* first, std::size_t count, double dt)
{
#if LORENZ_FLOW_HAS_AVX2
    static const bool avx2 = processorHasAvx2();
    if (avx2) {
        advanceParticlesAvx2(first, count, dt);
        return;
    }
#endif
    advanceParticlesPortable(first, count, dt);
}

void lorenzStep(Vec3f& p)
{
    flowStep(p, frameDt);
}

void updateParticles()
{
    advanceParticles(particles, kParticleCount, frameDt);
}
