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
