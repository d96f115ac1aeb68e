// The glow image byte for byte and its mipmap levels, without GL.
#include "render/glow_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kSize = 256;

class GlowImage : public ::testing::Test {
protected:
    // The image once per program: every case reads the same bytes.
    static void SetUpTestSuite()
    {
        // A guard tail and a fill that is neither 0 nor 255 show both
        // texels left unwritten and writes past the end.
        bytes = new std::vector<uint8_t>(kGlowImageBytes + kGuard, 0xA5);
        makeGlowImage(bytes->data());
    }
    static void TearDownTestSuite()
    {
        delete bytes;
        bytes = nullptr;
    }

    static int red(int row, int column) { return (*bytes)[4 * (kSize * row + column)]; }
    static const uint8_t* texel(int row, int column) { return &(*bytes)[4 * (kSize * row + column)]; }

    static constexpr std::size_t kGuard = 64;
    static std::vector<uint8_t>* bytes;
};

std::vector<uint8_t>* GlowImage::bytes = nullptr;

TEST(GlowImageSize, IsTwoHundredFiftySixSquareRgba)
{
    EXPECT_EQ(kGlowSize, 256);
    EXPECT_EQ(kGlowImageBytes, 262144u);
}

TEST_F(GlowImage, EveryTexelIsOpaqueGrey)
{
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) {
            const uint8_t* t = texel(i, j);
            ASSERT_EQ(t[3], 255) << "row " << i << " column " << j;
            ASSERT_EQ(t[1], t[0]) << "row " << i << " column " << j;
            ASSERT_EQ(t[2], t[0]) << "row " << i << " column " << j;
        }
}

TEST_F(GlowImage, WritesNothingPastTheImage)
{
    for (std::size_t k = kGlowImageBytes; k < bytes->size(); ++k)
        ASSERT_EQ((*bytes)[k], 0xA5) << "byte " << k;
}

TEST_F(GlowImage, IsSymmetricUnderTransposeAndMirrors)
{
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) {
            ASSERT_EQ(red(i, j), red(j, i)) << "row " << i << " column " << j;
            ASSERT_EQ(red(i, j), red(255 - i, j)) << "row " << i << " column " << j;
            ASSERT_EQ(red(i, j), red(i, 255 - j)) << "row " << i << " column " << j;
        }
}

TEST_F(GlowImage, PeaksAtTwoHundredFiftyFourOnSixteenCentralTexels)
{
    int peak = 0;
    int atPeak = 0;
    int at255 = 0;
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) {
            const int r = red(i, j);
            if (r > peak) {
                peak = r;
                atPeak = 0;
            }
            if (r == peak)
                ++atPeak;
            if (r == 255)
                ++at255;
        }
    EXPECT_EQ(peak, 254);
    EXPECT_EQ(atPeak, 16);
    EXPECT_EQ(at255, 0);
    for (int i : {127, 128})
        for (int j : {127, 128})
            EXPECT_EQ(red(i, j), 254) << "row " << i << " column " << j;
}

TEST_F(GlowImage, CountAndSumOfTheSpot)
{
    int nonZero = 0;
    long sum = 0;
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) {
            nonZero += red(i, j) != 0;
            sum += red(i, j);
        }
    EXPECT_EQ(nonZero, 49064);
    EXPECT_EQ(sum, 1878004);
}

TEST_F(GlowImage, ProfileAlongRow127)
{
    const struct {
        int column;
        int value;
    } cases[] = {
        {0, 0}, {3, 1}, {32, 16}, {64, 45}, {96, 132}, {120, 243}, {127, 254},
    };
    for (const auto& c : cases)
        EXPECT_EQ(red(127, c.column), c.value) << "column " << c.column;
}

// Outside the inscribed circle the brightness formula goes negative (about
// -12.98 in the corners); clamping must turn that into 0, not a byte that
// wrapped round to something bright. The whole border lies on or outside
// the circle.
TEST_F(GlowImage, DarkOnAndOutsideTheInscribedCircle)
{
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) {
            const double u = 2.0 * i / 255.0 - 1.0;
            const double v = 2.0 * j / 255.0 - 1.0;
            if (u * u + v * v < 1.0)
                continue;
            ASSERT_EQ(red(i, j), 0) << "row " << i << " column " << j;
        }
}

TEST(GlowMipmaps, HalvingRoundsTheMeanOfEachBlockToNearest)
{
    const struct {
        uint8_t block[4];
        int mean;
    } cases[] = {
        {{0, 0, 0, 1}, 0},         // 0.25
        {{0, 0, 1, 1}, 1},         // 0.5 rounds up
        {{0, 1, 1, 1}, 1},         // 0.75
        {{10, 20, 30, 41}, 25},    // 25.25
        {{255, 255, 255, 254}, 255},
        {{254, 254, 0, 0}, 127},
    };
    for (const auto& c : cases) {
        // A 2 x 2 image whose four texels hold the block in every channel,
        // but with each channel's block turned a quarter: the mean must not
        // depend on which texel holds which value.
        uint8_t image[16];
        for (int t = 0; t < 4; ++t)
            for (int ch = 0; ch < 4; ++ch)
                image[4 * t + ch] = c.block[(t + ch) % 4];
        uint8_t half[4] = {1, 2, 3, 4};
        halveImage(image, 2, half);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(half[ch], c.mean) << "channel " << ch << " of " << int(c.block[0]) << ' ' << int(c.block[1])
                                        << ' ' << int(c.block[2]) << ' ' << int(c.block[3]);
    }
}

TEST(GlowMipmaps, ChainHasEveryLevelDownToOneTexel)
{
    EXPECT_EQ(kGlowLevelCount, 9);
    EXPECT_EQ(glowLevelSize(kGlowLevelCount - 1), 1);
    EXPECT_EQ(glowLevelOffset(1), kGlowImageBytes);
    EXPECT_EQ(kGlowMipmapBytes, std::size_t(4) * (256 * 256 + 128 * 128 + 64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1));

    std::vector<uint8_t> levels(kGlowMipmapBytes);
    makeGlowMipmaps(levels.data());
    std::vector<uint8_t> image(kGlowImageBytes);
    makeGlowImage(image.data());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), levels.begin())) << "level 0 is the image itself";
    // Level 1's corner texel is the mean of the image's four corner texels,
    // all outside the circle; its centre ones are the bright core's.
    const uint8_t* level1 = levels.data() + glowLevelOffset(1);
    EXPECT_EQ(level1[0], 0);
    EXPECT_GT(level1[4 * (128 * 64 + 64)], 200);
    // Grey and opaque at every level.
    for (std::size_t i = 0; i < kGlowMipmapBytes; i += 4) {
        ASSERT_EQ(levels[i], levels[i + 1]) << "byte " << i;
        ASSERT_EQ(levels[i], levels[i + 2]) << "byte " << i;
        ASSERT_EQ(levels[i + 3], 255) << "byte " << i;
    }
}

} // namespace
