// The viewport and the perspective projection. Entry point: reshape, at
// start-up and after every resize.
//
// The field of view lies along the window's diagonal, and the near plane's
// half-extent along that diagonal is nearPlane * sin(fieldOfView / 2): the
// diagonal angle of view is fixed at about 70.5 degrees whatever the shape
// of the window, and the picture is never stretched.
#pragma once

// The current window size in pixels, as last passed to reshape.
extern int screenWidth;
extern int screenHeight;

// Set before main, never changed.
extern float fieldOfView; // radians, 90 degrees
extern float nearPlane;
extern float farPlane;

struct FrustumExtents {
    float halfWidth;
    float halfHeight;
};

// The near-plane half-extents for a window of width x height pixels. Both
// must be positive.
FrustumExtents frustumExtents(int width, int height);

// Records the size and has the renderer fit the viewport and the
// projection to it (renderer::fitProjection). A zero width or height has no
// sensible frustum (a zero diagonal, or a degenerate one that GL rejects),
// so for it the viewport and projection stay as they were. Leaves the
// modelview matrix current.
void reshape(int width, int height);
