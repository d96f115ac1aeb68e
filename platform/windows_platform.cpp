// The platform layer over Windows: GetTickCount for ticks, Sleep for
// sleeps, the time-stamp counter for cycles. The random sequence is the
// program's own, as on every platform.
#include "platform/platform.h"
#include "platform/random15.h"

#include <windows.h>

#include <intrin.h>

uint32_t tickCount()
{
    return static_cast<uint32_t>(GetTickCount());
}

void sleepMilliseconds(uint32_t ms)
{
    Sleep(static_cast<DWORD>(ms));
}

uint64_t cycleCount()
{
    return __rdtsc();
}

int random15()
{
    static uint32_t state = kRandom15Seed;
    return nextRandom15(state);
}
