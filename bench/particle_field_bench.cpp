// Cost of one flow step over the particle field, in ns per particle, beside
// a floor pass that only reads and writes the same positions. The counter
// "per_particle" is the figure to compare; the ratio of the two is how much
// of the step is arithmetic rather than memory traffic.
#include "sim/particle_field.h"
#include "timing/frame_stats.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace {

// A typical frame at 60 Hz, stored as a float the way the frame timing
// stores it.
constexpr double kBenchDt = static_cast<double>(1.0f / 60.0f);

// Reads every position and writes it back unchanged in value. Adding a zero
// the compiler cannot see keeps both the loads and the stores in the loop.
void touchPositions(Particle* first, std::size_t count, float zero)
{
    for (std::size_t i = 0; i < count; ++i) {
        Vec3f& p = first[i].position;
        p.x = p.x + zero;
        p.y = p.y + zero;
        p.z = p.z + zero;
    }
}

void setPerParticleCounter(benchmark::State& state, std::size_t count)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
    state.counters["per_particle"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The particles' positions after seeding, spread over the attractor's
// neighbourhood like the running program's.
std::vector<Particle> seededParticles(std::size_t count)
{
    initParticles();
    std::vector<Particle> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = particles[i % kParticleCount];
    return out;
}

void BM_UpdateParticles(benchmark::State& state)
{
    initParticles();
    frameDt = kBenchDt;
    for (auto _ : state) {
        updateParticles();
        benchmark::ClobberMemory();
    }
    setPerParticleCounter(state, kParticleCount);
}
BENCHMARK(BM_UpdateParticles);

void BM_TouchParticles(benchmark::State& state)
{
    initParticles();
    float zero = 0.0f;
    benchmark::DoNotOptimize(zero);
    for (auto _ : state) {
        touchPositions(particles, kParticleCount, zero);
        benchmark::ClobberMemory();
    }
    setPerParticleCounter(state, kParticleCount);
}
BENCHMARK(BM_TouchParticles);

// Each build of the field loop on its own, whatever the dispatch picks.
void BM_AdvanceParticlesBuild(benchmark::State& state, void (*loop)(Particle*, std::size_t, double))
{
    initParticles();
    for (auto _ : state) {
        loop(particles, kParticleCount, kBenchDt);
        benchmark::ClobberMemory();
    }
    setPerParticleCounter(state, kParticleCount);
}
BENCHMARK_CAPTURE(BM_AdvanceParticlesBuild, portable, advanceParticlesPortable);
#if LORENZ_FLOW_HAS_AVX2
void BM_AdvanceParticlesAvx2(benchmark::State& state)
{
    if (!processorHasAvx2()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    BM_AdvanceParticlesBuild(state, advanceParticlesAvx2);
}
BENCHMARK(BM_AdvanceParticlesAvx2);
#endif
#if LORENZ_FLOW_HAS_AVX512
void BM_AdvanceParticlesAvx512(benchmark::State& state)
{
    if (!processorHasAvx512()) {
        state.SkipWithError("no AVX-512 on this processor");
        return;
    }
    BM_AdvanceParticlesBuild(state, advanceParticlesAvx512);
}
BENCHMARK(BM_AdvanceParticlesAvx512);
#endif

// The same step over fields from 10,000 to 10,000,000 particles: from
// cache-resident to far beyond the last-level cache.
void BM_AdvanceParticles(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    std::vector<Particle> field = seededParticles(count);
    for (auto _ : state) {
        advanceParticles(field.data(), count, kBenchDt);
        benchmark::ClobberMemory();
    }
    setPerParticleCounter(state, count);
}
BENCHMARK(BM_AdvanceParticles)->RangeMultiplier(10)->Range(10000, 10000000);

void BM_TouchParticlesSized(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    std::vector<Particle> field = seededParticles(count);
    float zero = 0.0f;
    benchmark::DoNotOptimize(zero);
    for (auto _ : state) {
        touchPositions(field.data(), count, zero);
        benchmark::ClobberMemory();
    }
    setPerParticleCounter(state, count);
}
BENCHMARK(BM_TouchParticlesSized)->RangeMultiplier(10)->Range(10000, 10000000);

} // namespace
