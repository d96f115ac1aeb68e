// random15() for the program on every operating system: the one generator
// of platform/random15.h with its state in this file, so that every
// platform draws the same sequence and the particle field is the same on
// every machine.
#include "platform/platform.h"
#include "platform/random15.h"

int random15()
{
    static uint32_t state = kRandom15Seed;
    return nextRandom15(state);
}
