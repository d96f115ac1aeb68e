/*
 * Catches GL's feedback output and decodes it into counts of lines, points and polygons plus their
 * vertices in the caller's coordinates. beginFeedback sets the feedback viewport and shrinking
 * projection, then enters feedback mode into the one shared buffer. endFeedback must follow it. It
 * returns to render mode, restores identity projection and the caller's viewport, then walks the
 * tokens.
 */
#include "tests/feedback_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Overflow of this buffer makes glRenderMode report a negative size.
std::vector<GLfloat> buffer(1 << 20);

// Maps a window coordinate of the feedback viewport back to the caller's
// coordinates under the shrinking projection.
FeedbackVertex fromWindow(const float* w)
{
    // Example: half is 400, so window x 600 gives 4 * (600 / 400 - 1) = 2. Depth 0..1 maps to
    // -4..4.
    const double half = kFeedbackViewport / 2.0;
    return {kFeedbackShrink * (w[0] / half - 1.0), kFeedbackShrink * (w[1] / half - 1.0),
            kFeedbackShrink * (2.0 * w[2] - 1.0)};
}

} // namespace

void beginFeedback(GLenum type)
{
    glViewport(0, 0, kFeedbackViewport, kFeedbackViewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScaled(1.0 / kFeedbackShrink, 1.0 / kFeedbackShrink, 1.0 / kFeedbackShrink);
    glMatrixMode(GL_MODELVIEW);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), type, buffer.data());
    glRenderMode(GL_FEEDBACK);
}

// With GL_3D a vertex is x, y, z; with GL_3D_COLOR_TEXTURE it is followed by
// an RGBA colour and s, t, r, q.
Feedback endFeedback(GLenum type, int width, int height)
{
    const GLint size = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, width, height);

    // GL_3D gives x, y, z only. The other type adds 4 colour and 4 texture values, with s and t at
    // offsets 7 and 8.
    const int floatsPerVertex = type == GL_3D ? 3 : 11;
    Feedback out;
    EXPECT_GE(size, 0) << "feedback buffer overflowed";
    const float* f = buffer.data();
    // A negative size (overflow) clamps to 0, so nothing is decoded.
    const float* end = f + std::max(size, 0);
    auto takeVertices = [&](int n) {
        for (int i = 0; i < n; ++i, f += floatsPerVertex) {
            out.vertices.push_back(fromWindow(f));
            if (type != GL_3D) {
                out.vertices.back().s = f[7];
                out.vertices.back().t = f[8];
            }
        }
    };
    while (f < end) {
        const int token = static_cast<int>(*f++);
        switch (token) {
        case GL_LINE_RESET_TOKEN:
        case GL_LINE_TOKEN:
            ++out.lines;
            takeVertices(2);
            break;
        case GL_POINT_TOKEN:
            ++out.points;
            takeVertices(1);
            break;
        case GL_POLYGON_TOKEN: {
            ++out.polygons;
            // A polygon token is followed by its vertex count.
            const int n = static_cast<int>(*f++);
            takeVertices(n);
            break;
        }
        default:
            ADD_FAILURE() << "unexpected feedback token " << token;
            // An unknown token leaves the record length unknown, so decoding stops here.
            return out;
        }
    }
    return out;
}
