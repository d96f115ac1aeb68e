// What GL's drawing emits, caught in feedback mode and mapped back to the
// caller's coordinates, for the GL tests of the teapot's evaluation.
#pragma once

#include <GL/gl.h>

#include <vector>

// The feedback projection shrinks the scene by 4, so that the whole pot fits
// the clip volume even at scale 2, and the viewport is large, so that window
// coordinates keep plenty of digits.
constexpr double kFeedbackShrink = 4.0;
constexpr int kFeedbackViewport = 800;

struct FeedbackVertex {
    double x, y, z;
    double s = 0, t = 0; // texture coordinates, when captured
};

struct Feedback {
    int lines = 0; // GL_LINE_TOKEN and GL_LINE_RESET_TOKEN
    int points = 0;
    int polygons = 0;
    std::vector<FeedbackVertex> vertices; // in the caller's coordinates
};

// Sets the feedback viewport and projection (the modelview matrix is left
// to the caller) and enters feedback mode with vertices of type (GL_3D, or
// GL_3D_COLOR_TEXTURE for the texture coordinates too).
void beginFeedback(GLenum type);

// Leaves feedback mode, loads identity projection, sets the viewport to
// width x height and decodes what was caught. A test failure is recorded
// when the buffer overflowed or a token is not understood.
Feedback endFeedback(GLenum type, int width, int height);

// Catches what draw emits.
template <typename Draw>
Feedback captureFeedback(Draw draw, GLenum type, int width, int height)
{
    beginFeedback(type);
    draw();
    return endFeedback(type, width, height);
}
