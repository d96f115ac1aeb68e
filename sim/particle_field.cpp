// Seeding and flow of the particle field.
#include "sim/particle_field.h"

#include "platform/platform.h"
#include "timing/frame_stats.h"

#include <cstring>

#if LORENZ_FLOW_HAS_AVX2
#include <immintrin.h>
#endif

// Aligned to a cache line, so the eight-particle groups of the stepping loop
// (three 64-byte rows each) never straddle one.
alignas(64) Particle particles[kParticleCount];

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
// derivative is part of the flow, and GCC 12 (at -O2 and above) pairs the x
// and y lanes and drops that rounding when the scratch lives only in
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

// A shuffle of two four-lane vectors into one of the same width, by
// constant lane numbers (0 to 3 the first, 4 to 7 the second). Clang and
// GCC 12 know it as __builtin_shufflevector, which GCC 11 lacks; every GCC
// has __builtin_shuffle with a mask vector, so GCC builds use that and
// GCC 11 and 12 compile the same code.
#if defined(__clang__)
#define LORENZ_SHUFFLE4(a, b, i, j, k, l) __builtin_shufflevector(a, b, i, j, k, l)
#else
using Lanes4 = int __attribute__((vector_size(16)));
#define LORENZ_SHUFFLE4(a, b, i, j, k, l) __builtin_shuffle(a, b, Lanes4{i, j, k, l})
#endif

inline void transpose(Float4& a, Float4& b, Float4& c, Float4& d)
{
    const Float4 abLow = LORENZ_SHUFFLE4(a, b, 0, 4, 1, 5);
    const Float4 abHigh = LORENZ_SHUFFLE4(a, b, 2, 6, 3, 7);
    const Float4 cdLow = LORENZ_SHUFFLE4(c, d, 0, 4, 1, 5);
    const Float4 cdHigh = LORENZ_SHUFFLE4(c, d, 2, 6, 3, 7);
    a = LORENZ_SHUFFLE4(abLow, cdLow, 0, 1, 4, 5);
    b = LORENZ_SHUFFLE4(abLow, cdLow, 2, 3, 6, 7);
    c = LORENZ_SHUFFLE4(abHigh, cdHigh, 0, 1, 4, 5);
    d = LORENZ_SHUFFLE4(abHigh, cdHigh, 2, 3, 6, 7);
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

#if LORENZ_FLOW_HAS_AVX512
// The AVX-512 build steps eight particles at a time. The four-at-a-time
// loop spends its time less on the arithmetic than on the conversions
// between float and double and on the shuffles of the transpose, which all
// queue for the processor's one shuffle port. Eight records are 48 floats,
// exactly three rows of 16, so a group comes in with three plain loads;
// four two-source permutes pick out a lane each of eight xs, ys and zs
// (first the coordinates of the five records whose positions lie in the
// first two rows, then, with those of the other three from the third row,
// one lane per coordinate); each conversion instruction widens or narrows
// eight values instead of four; and three permutes put the new coordinates
// back at their places in the rows, which are stored under a mask that
// covers only the positions, so the colours are never written. Every lane
// performs the operations of flowStep in the same order, with contraction
// off, so the bits are the same as in the other builds.
using Float8 = float __attribute__((vector_size(32)));
using Double8 = double __attribute__((vector_size(64)));

constexpr int kGroupRecords = 8;
constexpr int kRowFloats = 16;
constexpr int kRecordFloats = sizeof(Particle) / sizeof(float);
constexpr int kPositionField = offsetof(Particle, position) / sizeof(float);
static_assert(kGroupRecords * kRecordFloats == 3 * kRowFloats, "eight records fill three rows");

// The float of the group, 0 to 47, that holds coordinate c (0 x, 1 y, 2 z)
// of record k.
constexpr int positionFloat(int k, int c)
{
    return kRecordFloats * k + kPositionField + c;
}

// The operand of a permute: lane i of the result takes lane index[i] of the
// first source (0 to 15) or of the second (16 to 31); mask marks the lanes
// that matter.
struct Permute {
    int index[kRowFloats];
    unsigned mask;
};

// The first five records end in the first two rows (record 5 begins in row
// 1 but its position is in row 2). Coordinate c of record k < 5 goes to lane
// 5c + k; group floats 0 to 31 are exactly the permute's lane numbers.
constexpr int kRecordsInFirstTwoRows = 5;
constexpr Permute gatherFromFirstTwoRows()
{
    Permute p{};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < kRecordsInFirstTwoRows; ++k)
            p.index[kRecordsInFirstTwoRows * c + k] = positionFloat(k, c);
    return p;
}

// Lane k of the result is coordinate c of record k: the first five from the
// gathered vector, the last three from the third row (the second source,
// whose lane 0 is group float 32).
constexpr Permute gatherCoordinate(int c)
{
    Permute p{};
    for (int k = 0; k < kGroupRecords; ++k)
        p.index[k] = k < kRecordsInFirstTwoRows ? kRecordsInFirstTwoRows * c + k
                                                : kRowFloats + positionFloat(k, c) - 2 * kRowFloats;
    return p;
}

// Row r of the group after the step. The sources are the new xs in lanes 0
// to 7 and ys in 8 to 15 of one vector, and the new zs in lanes 0 to 7 of
// the other; the mask covers the position floats of the row.
constexpr Permute scatterRow(int r)
{
    Permute p{};
    for (int lane = 0; lane < kRowFloats; ++lane) {
        const int f = kRowFloats * r + lane;
        const int k = f / kRecordFloats, field = f % kRecordFloats;
        if (field < kPositionField)
            continue;
        const int c = field - kPositionField;
        p.index[lane] = c == 2 ? kRowFloats + k : kGroupRecords * c + k;
        p.mask |= 1u << lane;
    }
    return p;
}

constexpr Permute kGatherFirstTwoRows = gatherFromFirstTwoRows();
constexpr Permute kGatherCoordinate[3] = {gatherCoordinate(0), gatherCoordinate(1), gatherCoordinate(2)};
constexpr Permute kScatterRow[3] = {scatterRow(0), scatterRow(1), scatterRow(2)};

#define LORENZ_AVX512_TARGET __attribute__((target("avx512f")))

LORENZ_AVX512_TARGET inline __m512 permute(const Permute& p, const __m512& a, const __m512& b)
{
    return _mm512_permutex2var_ps(a, _mm512_loadu_si512(p.index), b);
}

// Eight floats to eight doubles, and back. As with four, GCC 12 splits
// __builtin_convertvector of floats to doubles into halves, so the widening
// names the instruction; its all-lanes mask is the unmasked instruction,
// and unlike _mm512_cvtps_pd it gives the compiler no undefined vector to
// warn about.
LORENZ_AVX512_TARGET inline Double8 widen(const Float8& f)
{
    return reinterpret_cast<Double8>(
        _mm512_mask_cvtps_pd(_mm512_setzero_pd(), static_cast<__mmask8>(0xFF), reinterpret_cast<__m256>(f)));
}

// Lanes 0 to 7 of a row, and two halves made one vector. These change the
// width, which only __builtin_shufflevector does as a plain shuffle, and
// GCC 11 lacks it. The low half is the row's first 32 bytes; the join names
// its instruction, whose all-lanes mask (as in widen) leaves no undefined
// vector for the compiler to warn about.
LORENZ_AVX512_TARGET inline Float8 lowHalf(const __m512& row)
{
    Float8 low;
    std::memcpy(&low, &row, sizeof low);
    return low;
}

LORENZ_AVX512_TARGET inline __m512 joinHalves(const Float8& low, const Float8& high)
{
    const __m512d lowWide = _mm512_castpd256_pd512(reinterpret_cast<__m256d>(low));
    return _mm512_castpd_ps(
        _mm512_mask_insertf64x4(lowWide, static_cast<__mmask8>(0xFF), lowWide, reinterpret_cast<__m256d>(high), 1));
}

LORENZ_AVX512_TARGET inline Float8 narrow(const Double8& d)
{
    return __builtin_convertvector(d, Float8);
}

LORENZ_AVX512_TARGET inline void stepEight(Particle* p, double dt)
{
    float* const group = &p[0].r;
    const __m512 row0 = _mm512_loadu_ps(group), row1 = _mm512_loadu_ps(group + kRowFloats),
                 row2 = _mm512_loadu_ps(group + 2 * kRowFloats);
    const __m512 firstFive = permute(kGatherFirstTwoRows, row0, row1);
    const Double8 x = widen(lowHalf(permute(kGatherCoordinate[0], firstFive, row2)));
    const Double8 y = widen(lowHalf(permute(kGatherCoordinate[1], firstFive, row2)));
    const Double8 z = widen(lowHalf(permute(kGatherCoordinate[2], firstFive, row2)));

    const double sigma = kLorenzSigma, rho = kLorenzRho, beta = kLorenzBeta, timeScale = kFlowTimeScale;
    Double8 dx = (y - x) * sigma;
    Double8 dy = (rho * x - y) - x * z;
    Double8 dz = x * y - beta * z;
    dx = widen(narrow(dx));
    dy = widen(narrow(dy));
    dz = widen(narrow(dz));
    const Float8 xs = narrow(x + (dx * dt) * timeScale);
    const Float8 ys = narrow(y + (dy * dt) * timeScale);
    const Float8 zs = narrow(z + (dz * dt) * timeScale);

    const __m512 xy = joinHalves(xs, ys);
    const __m512 zz = _mm512_castps256_ps512(reinterpret_cast<__m256>(zs));
    for (int r = 0; r < 3; ++r)
        _mm512_mask_storeu_ps(group + r * kRowFloats, static_cast<__mmask16>(kScatterRow[r].mask),
                              permute(kScatterRow[r], xy, zz));
}
#endif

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

#if LORENZ_FLOW_HAS_AVX512
// A run that is not a whole number of groups of eight ends with the
// four-at-a-time loop and then single particles.
LORENZ_AVX512_TARGET __attribute__((flatten)) void advanceParticlesAvx512(Particle* first, std::size_t count,
                                                                         double dt)
{
    const std::size_t whole = count - count % kGroupRecords;
    for (std::size_t i = 0; i < whole; i += kGroupRecords)
        stepEight(first + i, dt);
    advanceRun(Avx2Width(), first + whole, count - whole, dt);
}

bool processorHasAvx512()
{
    return __builtin_cpu_supports("avx512f");
}
#endif

namespace {

using FieldLoop = void (*)(Particle*, std::size_t, double);

// The widest build the processor can run, chosen once.
FieldLoop fastestFieldLoop()
{
#if LORENZ_FLOW_HAS_AVX512
    if (processorHasAvx512())
        return advanceParticlesAvx512;
#endif
#if LORENZ_FLOW_HAS_AVX2
    if (processorHasAvx2())
        return advanceParticlesAvx2;
#endif
    return advanceParticlesPortable;
}

} // namespace

void advanceParticles(Particle* first, std::size_t count, double dt)
{
    static const FieldLoop loop = fastestFieldLoop();
    loop(first, count, dt);
}

void lorenzStep(Vec3f& p)
{
    flowStep(p, frameDt);
}

void updateParticles()
{
    advanceParticles(particles, kParticleCount, frameDt);
}
