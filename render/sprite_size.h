// How the particles are sized on screen, the same for every renderer: a
// sprite d world units from the eye is base * sqrt(1 / (a + b d + c d^2))
// pixels wide, clamped to the minimum and maximum below and then to GL's own
// point-size range. With a = b = 0 and c = 0.01 that is 10 * base / d.
#pragma once

// Coefficients (constant, linear, quadratic) of the point-size attenuation.
inline constexpr float pointAttenuation[3] = {0.0f, 0.0f, 0.01f};

constexpr float kParticleScale = 10.0f;        // particle space to world
constexpr float kPointFadeThreshold = 1.0f;
constexpr float kPointSizeMin = 1.0f;
constexpr float kPointSizeMax = 100000.0f;
