// The platform layer over Windows: GetTickCount for ticks, Sleep for
// sleeps, the time-stamp counter for cycles.
#include "platform/platform.h"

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
