// The glow image: a Gaussian in the distance from the centre, reshaped so
// that it falls to exactly zero on the inscribed circle and keeps a bright
// core.
#include "render/glow_image.h"

#include <cmath>

namespace {

// Integer power by repeated multiplication, so negative bases keep their
// sign in the odd powers.
double power(double base, int exponent)
{
    double result = 1.0;
    for (int i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

} // namespace

void makeGlowImage(uint8_t* rgba)
{
    const double a = std::exp(-1.0);
    const double b = 1.0 - a;
    const double d = std::exp(1.0) - 1.0;
    const double step = 1.0 / 255.0;
    for (int i = 0; i < kGlowSize; ++i) {
        for (int j = 0; j < kGlowSize; ++j) {
            const double u = 2 * i * step - 1.0;
            const double v = 2 * j * step - 1.0;
            const double g = std::exp(-(u * u + v * v));
            const double t = (g - a) / b;
            const double w = (std::exp(t) - 1.0) / d;
            const double s = (0.5 * power(w, 13) + power(w, 4) + power(w, 7) + w) * (2.0 / 7.0) * 255.0;
            // Far outside the circle s is negative; it must end as 0, never
            // wrap around to a bright byte.
            int n = static_cast<int>(s);
            n = n < 0 ? 0 : (n > 255 ? 255 : n);
            uint8_t* texel = rgba + 4 * (std::size_t(kGlowSize) * i + j);
            texel[0] = texel[1] = texel[2] = static_cast<uint8_t>(n);
            texel[3] = 255;
        }
    }
}

void halveImage(const uint8_t* rgba, int size, uint8_t* half)
{
    const int h = size / 2;
    const std::size_t row = std::size_t(size) * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < h; ++x) {
            const uint8_t* a = rgba + 2 * y * row + 8 * x;
            const uint8_t* b = a + row;
            uint8_t* out = half + 4 * (std::size_t(h) * y + x);
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<uint8_t>((a[c] + a[4 + c] + b[c] + b[4 + c] + 2) / 4);
        }
}

void makeGlowMipmaps(uint8_t* levels)
{
    makeGlowImage(levels);
    for (int level = 1; level < kGlowLevelCount; ++level)
        halveImage(levels + glowLevelOffset(level - 1), glowLevelSize(level - 1), levels + glowLevelOffset(level));
}
