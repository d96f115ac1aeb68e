// Viewport and frustum, fitted to the window's diagonal.
#include "app/projection.h"

#include <GL/gl.h>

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

void reshape(int width, int height)
{
    screenWidth = width;
    screenHeight = height;
    if (width > 0 && height > 0) {
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const FrustumExtents e = frustumExtents(width, height);
        glFrustum(-e.halfWidth, e.halfWidth, -e.halfHeight, e.halfHeight, nearPlane, farPlane);
    }
    glMatrixMode(GL_MODELVIEW);
}
