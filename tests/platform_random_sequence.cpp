// The random sequence of the real platform layer, compiled into the test of
// each operating system's layer (system_platform_test, windows_platform_test):
// every platform must draw the one sequence, so that the particle field is
// the same on every machine.
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

// The particle field draws six numbers for each of its 50,000 particles.
constexpr int kFieldDraws = 300000;

// The whole sequence in one process and in one test: the first draws must be
// the very first of the run.
TEST(PlatformRandom, SequenceStartsAtTheClassicStateAndCoversZeroTo32767)
{
    // state = state * 214013 + 2531011 (mod 2^32) from state 1, bits 16..30,
    // worked out by hand: the classic sequence.
    const int first[10] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(random15(), first[i]) << "draw " << i;

    // Both ends of the range turn up among the draws the field makes (0 at
    // draw 25199 and 32767 at draw 38723), and nothing falls outside it.
    bool sawZero = false;
    bool sawTop = false;
    for (int i = 10; i < kFieldDraws; ++i) {
        const int n = random15();
        ASSERT_GE(n, 0) << "draw " << i;
        ASSERT_LE(n, 32767) << "draw " << i;
        sawZero = sawZero || n == 0;
        sawTop = sawTop || n == 32767;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawTop);
}

} // namespace
