// The particles' glow: a soft, round, grey spot computed in code, and its
// mipmap levels.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kGlowSize = 256;
constexpr std::size_t kGlowImageBytes = std::size_t(kGlowSize) * kGlowSize * 4;

// Fills rgba, kGlowImageBytes long, row after row with RGBA texels: red,
// green and blue all hold the spot's brightness (254 at the centre, 0 on and
// outside the inscribed circle), alpha is 255.
void makeGlowImage(uint8_t* rgba);

// The mipmap chain, 256 x 256 down to 1 x 1, as GLU's gluBuild2DMipmaps
// makes it for this image: each level the one above halved by averaging
// every 2 x 2 block per channel, rounded to nearest.
constexpr int kGlowLevelCount = 9;

constexpr int glowLevelSize(int level)
{
    return kGlowSize >> level;
}

// Where a level starts in a buffer that holds all of them in order.
constexpr std::size_t glowLevelOffset(int level)
{
    std::size_t offset = 0;
    for (int l = 0; l < level; ++l)
        offset += std::size_t(glowLevelSize(l)) * glowLevelSize(l) * 4;
    return offset;
}

constexpr std::size_t kGlowMipmapBytes = glowLevelOffset(kGlowLevelCount);

// Halves a size x size RGBA image (size even) into half, size / 2 square:
// each texel the rounded mean of the 2 x 2 block it covers.
void halveImage(const uint8_t* rgba, int size, uint8_t* half);

// Fills levels, kGlowMipmapBytes long, with the glow image and every level
// below it, at glowLevelOffset(level).
void makeGlowMipmaps(uint8_t* levels);
