// The program's whole view of the operating system: a millisecond tick
// counter, a sleep, the processor's cycle counter and a 15-bit random
// generator. The program links its system's file (system_platform.cpp on
// Linux, windows_platform.cpp on Windows) and random15.cpp; tests link a
// controllable implementation with the same four functions instead.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, as a 32-bit count that wraps after
// about 49.7 days. Monotonic; it advances in steps of one or more ms.
uint32_t tickCount();

// Suspends the calling thread for at least ms milliseconds.
void sleepMilliseconds(uint32_t ms);

// A 64-bit count that rises at one constant rate for the whole run: the
// time-stamp counter on x86-64, a monotonic nanosecond count elsewhere.
uint64_t cycleCount();

// The next number of the program's pseudo-random sequence, uniform over
// 0..32767. The sequence is never seeded, so every run draws the same one.
int random15();
