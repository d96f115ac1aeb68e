// The controllable platform layer that test programs link.
#include "tests/fake_platform.h"

#include "platform/platform.h"
#include "platform/random15.h"

#include <cstddef>

namespace {

// Shared state behind every fake platform call. Each script is a vector with a cursor. While the
// cursor is short of the end, reads take the next scripted value. After that they add a step to
// the last value given.
struct FakeMachine {
    std::vector<uint32_t> ticks;
    std::size_t nextTick = 0;
    uint32_t lastTick = 1000;
    uint32_t tickStep = 1;
    std::vector<uint64_t> cycles;
    std::size_t nextCycle = 0;
    uint64_t lastCycles = 0;
    uint64_t cycleStep = 0;
    std::vector<int> randoms;
    std::size_t nextRandom = 0;
    // Advanced by nextRandom15 only once the scripted values are used up, so the real sequence
    // starts from its seed then.
    uint32_t randomState = kRandom15Seed;
    std::vector<uint32_t> sleeps;
    int tickReads = 0;
    int cycleReads = 0;
};

FakeMachine machine;

} // namespace

namespace fakeplatform {

// Assigning a fresh FakeMachine clears the scripts, cursors, recorded sleeps and read counters
// together.
void reset() { machine = FakeMachine(); }
void scriptTicks(const std::vector<uint32_t>& readings) { machine.ticks = readings; machine.nextTick = 0; }
void scriptCycles(const std::vector<uint64_t>& readings) { machine.cycles = readings; machine.nextCycle = 0; }
void setTickStep(uint32_t step) { machine.tickStep = step; }
void setCycleStep(uint64_t step) { machine.cycleStep = step; }
void advanceTicks(uint32_t ms) { machine.lastTick += ms; }
void scriptRandom(const std::vector<int>& values) { machine.randoms = values; machine.nextRandom = 0; }
const std::vector<uint32_t>& sleeps() { return machine.sleeps; }
int tickReads() { return machine.tickReads; }
int cycleReads() { return machine.cycleReads; }

} // namespace fakeplatform

uint32_t tickCount()
{
    ++machine.tickReads;
    // Example: after scriptTicks({1000, 1600}) with a step of 1, the reads give 1000, 1600, then
    // 1601.
    if (machine.nextTick < machine.ticks.size())
        machine.lastTick = machine.ticks[machine.nextTick++];
    else
        machine.lastTick += machine.tickStep;
    return machine.lastTick;
}

void sleepMilliseconds(uint32_t ms)
{
    machine.sleeps.push_back(ms);
    // A sleep moves the clock only once the tick script is used up, so scripted readings stay
    // exact.
    if (machine.nextTick >= machine.ticks.size())
        machine.lastTick += ms;
}

uint64_t cycleCount()
{
    ++machine.cycleReads;
    if (machine.nextCycle < machine.cycles.size())
        machine.lastCycles = machine.cycles[machine.nextCycle++];
    else
        machine.lastCycles += machine.cycleStep;
    return machine.lastCycles;
}

int random15()
{
    if (machine.nextRandom < machine.randoms.size())
        return machine.randoms[machine.nextRandom++];
    return nextRandom15(machine.randomState);
}
