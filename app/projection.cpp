// The window size and the frustum's extents, fitted to the window's
// diagonal.
#include "app/projection.h"

#include <cmath>

int screenWidth = 0;
int screenHeight = 0;

float fieldOfView = static_cast<float>(3.14159265358979323846 * (1.0 / 180.0) * 90.0);
float nearPlane = 0.1f;
float farPlane = 10000.0f;

FrustumExtents frustumExtents(int width, int height)
{
    const double sine = std::sin(fieldOfView * 0.5);
    const double diagonal = std::sqrt(static_cast<double>(width * width + height * height));
    return FrustumExtents{static_cast<float>(width / diagonal * nearPlane * sine),
                          static_cast<float>(height / diagonal * nearPlane * sine)};
}
