// The particles' glow: a soft, round, grey spot computed in code.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kGlowSize = 256;
constexpr std::size_t kGlowImageBytes = std::size_t(kGlowSize) * kGlowSize * 4;

// Fills rgba, kGlowImageBytes long, row after row with RGBA texels: red,
// green and blue all hold the spot's brightness (254 at the centre, 0 on and
// outside the inscribed circle), alpha is 255.
void makeGlowImage(uint8_t* rgba);
