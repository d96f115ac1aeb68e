// A controllable platform layer for tests: tick and cycle readings come
// from scripts, sleeps are recorded instead of slept, and random15 can be
// made to deliver chosen numbers.
#pragma once

#include <cstdint>
#include <vector>

namespace fakeplatform {

// Back to the start state: no scripts, ticks start at 1000 and step by 1 per
// read, cycles start at 0 and step by 0 per read, no sleeps recorded, the
// random sequence back at its seed.
void reset();

// Readings handed out one per call, in order. Once a script is used up,
// tickCount steps by tickStep per read from the last value it gave, and
// cycleCount by cycleStep.
void scriptTicks(const std::vector<uint32_t>& readings);
void scriptCycles(const std::vector<uint64_t>& readings);
void setTickStep(uint32_t step);
void setCycleStep(uint64_t step);

// Moves the tick counter on by ms without a read, as work that takes that
// long would: the next unscripted reading follows from the new value.
void advanceTicks(uint32_t ms);

// Numbers random15 delivers before it goes on with the real sequence.
void scriptRandom(const std::vector<int>& values);

// Every sleepMilliseconds call so far; each one also moves the tick
// counter on by its length, as a real sleep would.
const std::vector<uint32_t>& sleeps();
int tickReads();
int cycleReads();

} // namespace fakeplatform
