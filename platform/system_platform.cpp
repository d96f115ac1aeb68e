// The platform layer over Linux: CLOCK_MONOTONIC for ticks and sleeps,
// the time-stamp counter for cycles.
#include "platform/platform.h"

#include <cerrno>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

uint32_t tickCount()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds times 1000 plus the whole milliseconds of the nanoseconds; casting the 64-bit
    // sum to 32 bits keeps its low bits, which is the wraparound the header describes.
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void sleepMilliseconds(uint32_t ms)
{
    timespec left;
    left.tv_sec = ms / 1000;
    left.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // nanosleep writes the unslept remainder back into left, so after a signal the loop sleeps
    // only what is left; any other error ends the sleep early.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

uint64_t cycleCount()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
#endif
}
