// The particle record, the seeding from the 15-bit random sequence, and the
// Euler step of the Lorenz flow, in every build of the field loop.
#include "sim/particle_field.h"
#include "tests/fake_platform.h"
#include "timing/frame_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

uint32_t bitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The flow step written out plainly, one particle at a time. The volatile
// scratch holds the derivative as a float, as the flow defines it, whatever
// the optimiser would like to do with the rounding.
Vec3f referenceStep(Vec3f p, double dt)
{
    const double x = p.x, y = p.y, z = p.z;
    volatile float d[3];
    d[0] = static_cast<float>((y - x) * 7.0f);
    d[1] = static_cast<float>((30.0f * x - y) - x * z);
    d[2] = static_cast<float>(x * y - 1.0f * z);
    const double timeScale = 0.025f;
    return Vec3f{static_cast<float>(x + (d[0] * dt) * timeScale), static_cast<float>(y + (d[1] * dt) * timeScale),
                 static_cast<float>(z + (d[2] * dt) * timeScale)};
}

class ParticleField : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeplatform::reset();
        frameDt = 0.0;
    }
    void TearDown() override { frameDt = 0.0; }
};

// ---- the record ----

TEST_F(ParticleField, RecordIsSixFloatsColourFirst)
{
    static_assert(sizeof(Particle) == 24, "six packed floats");
    static_assert(std::is_trivially_copyable<Particle>::value, "handed to GL as raw memory");
    particles[0] = Particle{0.25f, 0.5f, 0.75f, Vec3f{1.0f, 2.0f, 3.0f}};
    particles[1] = Particle{4.0f, 5.0f, 6.0f, Vec3f{7.0f, 8.0f, 9.0f}};
    float raw[12];
    std::memcpy(raw, particles, sizeof raw);
    const float expected[12] = {0.25f, 0.5f, 0.75f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], raw[i]) << "float " << i;
}

// ---- seeding ----

TEST_F(ParticleField, ExtremeDrawsGiveTheEndsOfTheRanges)
{
    // Draw order per particle: x, y, z, r, g, b.
    fakeplatform::scriptRandom({0, 32767, 0, 32767, 0, 32767, 32767, 0, 32767, 0, 32767, 0});
    initParticles();
    const Particle& a = particles[0];
    EXPECT_EQ(-5.0f, a.position.x);
    EXPECT_EQ(5.0f, a.position.y);
    EXPECT_EQ(-5.0f, a.position.z);
    EXPECT_EQ(1.79999995f, a.r);
    EXPECT_EQ(0.8f, a.g);
    EXPECT_EQ(1.79999995f, a.b);
    const Particle& b = particles[1];
    EXPECT_EQ(5.0f, b.position.x);
    EXPECT_EQ(-5.0f, b.position.y);
    EXPECT_EQ(5.0f, b.position.z);
    EXPECT_EQ(0.8f, b.r);
    EXPECT_EQ(1.79999995f, b.g);
    EXPECT_EQ(0.8f, b.b);
}

float coordinateOf(int n) { return static_cast<float>(n * (1.0 / 32767.0) * 10.0 - 5.0); }
float colourOf(int n) { return static_cast<float>(n * (1.0 / 32767.0) + 0.8); }

TEST_F(ParticleField, SeedsFromTheUnseededSequenceInArrayOrder)
{
    // The generator's first six numbers from its initial state.
    const int first[6] = {41, 18467, 6334, 26500, 19169, 15724};
    uint32_t state = 1;
    for (int n : first) {
        state = state * 214013u + 2531011u;
        ASSERT_EQ(n, static_cast<int>((state >> 16) & 0x7FFF));
    }
    initParticles();
    const Particle& p = particles[0];
    EXPECT_EQ(coordinateOf(41), p.position.x);
    EXPECT_EQ(coordinateOf(18467), p.position.y);
    EXPECT_EQ(coordinateOf(6334), p.position.z);
    EXPECT_EQ(colourOf(26500), p.r);
    EXPECT_EQ(colourOf(19169), p.g);
    EXPECT_EQ(colourOf(15724), p.b);
    EXPECT_NEAR(-4.98749, p.position.x, 1e-5);
    EXPECT_NEAR(1.60874, p.r, 1e-5);

    // Six draws per particle, so the last particle takes draws 299995..300000.
    int draw[6] = {};
    for (int i = 6; i < 6 * kParticleCount; ++i) {
        state = state * 214013u + 2531011u;
        if (i >= 6 * (kParticleCount - 1))
            draw[i - 6 * (kParticleCount - 1)] = static_cast<int>((state >> 16) & 0x7FFF);
    }
    const Particle& last = particles[kParticleCount - 1];
    EXPECT_EQ(coordinateOf(draw[0]), last.position.x);
    EXPECT_EQ(coordinateOf(draw[1]), last.position.y);
    EXPECT_EQ(coordinateOf(draw[2]), last.position.z);
    EXPECT_EQ(colourOf(draw[3]), last.r);
    EXPECT_EQ(colourOf(draw[4]), last.g);
    EXPECT_EQ(colourOf(draw[5]), last.b);
}

// ---- one step of the flow ----

struct StepCase {
    const char* name;
    Vec3f start;
    double dt;
    Vec3f end;
    bool exact; // worked bit by bit, not only to float precision
};

TEST_F(ParticleField, StepTable)
{
    const double ceiling = 0.1f;
    const StepCase cases[] = {
        // d = (7, 25, -1).
        {"(1, 2, 3) over 1/16 s", {1, 2, 3}, 0.0625, {1.0109375f, 2.0390625f, 2.9984375f}, true},
        // d = (70, -130, -30).
        {"(-5, 5, 5) over 1/16 s", {-5, 5, 5}, 0.0625, {-4.890625f, 4.796875f, 4.953125f}, true},
        // At the ceiling every coordinate moves by 0.0025 d.
        {"(1, 2, 3) at the ceiling", {1, 2, 3}, ceiling, {1.0175f, 2.0625f, 2.9975f}, false},
        {"(-5, 5, 5) at the ceiling", {-5, 5, 5}, ceiling, {-4.825f, 4.675f, 4.925f}, false},
        {"the origin is a fixed point", {0, 0, 0}, ceiling, {0, 0, 0}, true},
        {"no time, no motion", {3.25f, -7.5f, 41.0f}, 0.0, {3.25f, -7.5f, 41.0f}, true},
        // Here d.y = -351.738... is not a float; rounding it to one moves
        // the new y by one unit in the last place.
        {"the derivative is rounded to float",
         {0x1.79466p+4f, 0x1.bdcc4p+0f, 0x1.66beb8p+5f},
         ceiling,
         {0x1.732902p+4f, 0x1.b95f22p-1f, 0x1.66ab5cp+5f},
         true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        frameDt = c.dt;
        Vec3f p = c.start;
        lorenzStep(p);
        particles[0].position = c.start;
        updateParticles();
        for (const Vec3f& got : {p, particles[0].position}) {
            EXPECT_FLOAT_EQ(c.end.x, got.x);
            EXPECT_FLOAT_EQ(c.end.y, got.y);
            EXPECT_FLOAT_EQ(c.end.z, got.z);
        }
        if (c.exact) {
            for (const Vec3f& got : {p, particles[0].position}) {
                EXPECT_EQ(bitsOf(c.end.x), bitsOf(got.x));
                EXPECT_EQ(bitsOf(c.end.y), bitsOf(got.y));
                EXPECT_EQ(bitsOf(c.end.z), bitsOf(got.z));
            }
        }
    }
}

// ---- every build of the field loop against the plain step ----

std::vector<Particle> testField(std::size_t count)
{
    std::mt19937 generator(20240607);
    std::uniform_real_distribution<float> attractor(-30.0f, 50.0f), wide(-1.0e4f, 1.0e4f), tiny(-1.0e-3f, 1.0e-3f),
        colour(0.8f, 1.8f);
    const float special[] = {0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 1.0f, -5.0f, 5.0f, 1.0e6f, -1.0e6f};
    std::vector<Particle> field(count);
    for (std::size_t i = 0; i < count; ++i) {
        Particle& p = field[i];
        p.r = colour(generator);
        p.g = colour(generator);
        p.b = colour(generator);
        float* xyz[3] = {&p.position.x, &p.position.y, &p.position.z};
        for (float* c : xyz) {
            switch (generator() % 8) {
            case 0: *c = wide(generator); break;
            case 1: *c = tiny(generator); break;
            case 2: *c = special[generator() % (sizeof special / sizeof special[0])]; break;
            default: *c = attractor(generator); break;
            }
        }
    }
    return field;
}

bool sameBits(const Particle& a, const Particle& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using FieldLoop = void (*)(Particle*, std::size_t, double);

struct Build {
    const char* name;
    FieldLoop loop;
    bool (*runsHere)();
};

void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

bool always() { return true; }

const Build kBuilds[] = {
    {"dispatched", advanceParticles, always},
    {"portable", advanceParticlesPortable, always},
#if LORENZ_FLOW_HAS_AVX2
    {"avx2", advanceParticlesAvx2, processorHasAvx2},
#endif
#if LORENZ_FLOW_HAS_AVX512
    {"avx512", advanceParticlesAvx512, processorHasAvx512},
#endif
};

// Every build of the field loop, each checked against the plain step on any
// processor that can run it and skipped on any other.
class FieldBuild : public ::testing::TestWithParam<Build> {
protected:
    void SetUp() override
    {
        if (!GetParam().runsHere())
            GTEST_SKIP() << "the " << GetParam().name << " build needs a processor this machine does not have";
    }
};

INSTANTIATE_TEST_SUITE_P(ParticleField, FieldBuild, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

const double kStepDts[] = {0.0, 0.1f, 1.0f / 60.0f, 0.0625, 0.0173f, 0.0999f, 1.0e-7f, 0.033333335f};

TEST_P(FieldBuild, MatchesThePlainStepBitForBit)
{
    const std::vector<Particle> start = testField(20003);
    std::vector<Particle> field = start, expected = start;
    for (double dt : kStepDts) {
        GetParam().loop(field.data(), field.size(), dt);
        for (Particle& p : expected)
            p.position = referenceStep(p.position, dt);
        int mismatches = 0;
        for (std::size_t i = 0; i < field.size(); ++i) {
            if (!sameBits(expected[i], field[i]) && ++mismatches <= 3)
                ADD_FAILURE() << "dt " << dt << " particle " << i << ": (" << field[i].position.x << ", "
                              << field[i].position.y << ", " << field[i].position.z << ") instead of ("
                              << expected[i].position.x << ", " << expected[i].position.y << ", "
                              << expected[i].position.z << ")";
        }
        EXPECT_EQ(0, mismatches) << "dt " << dt;
    }
}

// Runs of every length around the groups of four and eight, starting at
// every offset within a group: each particle of the run steps, nothing
// beside it changes, colours included. The same run in a buffer of exactly
// its own size lets the address sanitizer catch any access past its end.
TEST_P(FieldBuild, StepsExactlyTheRunItIsGiven)
{
    const std::vector<Particle> start = testField(64);
    const double dt = 0.1f;
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t count = 0; count <= 25; ++count) {
            SCOPED_TRACE(::testing::Message() << "offset " << offset << " count " << count);
            std::vector<Particle> field = start;
            GetParam().loop(field.data() + offset, count, dt);
            for (std::size_t i = 0; i < field.size(); ++i) {
                Particle expected = start[i];
                if (i >= offset && i < offset + count)
                    expected.position = referenceStep(expected.position, dt);
                EXPECT_TRUE(sameBits(expected, field[i])) << "particle " << i;
            }
            std::vector<Particle> exact(start.begin() + offset, start.begin() + offset + count);
            GetParam().loop(exact.data(), count, dt);
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_TRUE(sameBits(field[offset + i], exact[i])) << "particle " << i << " of an exact buffer";
        }
    }
}

TEST_F(ParticleField, LorenzStepAndUpdateParticlesAgreeBitForBit)
{
    initParticles();
    std::vector<Particle> copy(particles, particles + kParticleCount);
    for (double dt : kStepDts) {
        frameDt = dt;
        updateParticles();
        for (Particle& p : copy)
            lorenzStep(p.position);
    }
    int mismatches = 0;
    for (int i = 0; i < kParticleCount; ++i)
        mismatches += sameBits(copy[i], particles[i]) ? 0 : 1;
    EXPECT_EQ(0, mismatches);
    // And lorenzStep is the plain step itself.
    frameDt = 0.1f;
    for (const Particle& p : testField(4000)) {
        Vec3f v = p.position;
        lorenzStep(v);
        const Vec3f expected = referenceStep(p.position, 0.1f);
        ASSERT_EQ(bitsOf(expected.x), bitsOf(v.x));
        ASSERT_EQ(bitsOf(expected.y), bitsOf(v.y));
        ASSERT_EQ(bitsOf(expected.z), bitsOf(v.z));
    }
}

TEST_F(ParticleField, UpdateReadsFrameDtAndLeavesColoursAlone)
{
    initParticles();
    std::vector<Particle> before(particles, particles + kParticleCount);
    frameDt = 0.0;
    updateParticles();
    EXPECT_EQ(0, std::memcmp(before.data(), particles, sizeof particles));
    frameDt = 0.05f;
    updateParticles();
    int moved = 0;
    for (int i = 0; i < kParticleCount; ++i) {
        const Particle& p = particles[i];
        ASSERT_EQ(bitsOf(before[i].r), bitsOf(p.r));
        ASSERT_EQ(bitsOf(before[i].g), bitsOf(p.g));
        ASSERT_EQ(bitsOf(before[i].b), bitsOf(p.b));
        moved += sameBits(before[i], p) ? 0 : 1;
    }
    EXPECT_GT(moved, kParticleCount - 10);
}

} // namespace
