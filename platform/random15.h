// The classic linear congruential generator behind random15(): state starts
// at 1, each draw is state = state * 214013 + 2531011 (mod 2^32) and yields
// bits 16..30. Kept apart so every platform implementation draws the same
// sequence, and the particle field is the same on every machine.
#pragma once

#include <cstdint>

constexpr uint32_t kRandom15Seed = 1;

inline int nextRandom15(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}
