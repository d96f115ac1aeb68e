// GL capability check, point-parameter entry points, the glow texture and
// the projection.
#include "render/gl_setup.h"

#include "app/projection.h"
#include "app/video.h"
#include "render/glow_image.h"

#include <GL/glu.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace fixed_function {

GLuint glowTexture = 0;

namespace ext {
PFNGLPOINTPARAMETERFARBPROC glPointParameterfARB = nullptr;
PFNGLPOINTPARAMETERFVARBPROC glPointParameterfvARB = nullptr;
}

void* (*lookupGLProc)(const char* name) = SDL_GL_GetProcAddress;
void* (*allocateGlowImage)(std::size_t bytes) = std::malloc;

bool hasPointParameters(const char* extensions)
{
    // A null string, as glGetString gives when it fails, counts as no extension instead of being
    // searched.
    return extensions && std::strstr(extensions, "GL_ARB_point_parameters");
}

void initGL()
{
    if (!hasPointParameters(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))))
        quitWithMessage("No GL_ARB_point_parameters extension ! Exiting.", kExitFatal);

    // Both are looked up before either is tested.
    ext::glPointParameterfARB = reinterpret_cast<PFNGLPOINTPARAMETERFARBPROC>(lookupGLProc("glPointParameterfARB"));
    ext::glPointParameterfvARB = reinterpret_cast<PFNGLPOINTPARAMETERFVARBPROC>(lookupGLProc("glPointParameterfvARB"));
    if (!ext::glPointParameterfARB || !ext::glPointParameterfvARB)
        quitWithMessage("Can not get adresses of extensions!", kExitFatal);

    // 262144 bytes for the 256 x 256 RGBA image; a failed allocation exits with status 3 and no
    // message.
    uint8_t* image = static_cast<uint8_t*>(allocateGlowImage(kGlowImageBytes));
    if (!image)
        std::exit(kExitNoMemory);
    makeGlowImage(image);

    // glGenTextures overwrites the previous name, so deleteGlowTexture must have released the old
    // texture before this runs.
    glGenTextures(1, &glowTexture);
    glBindTexture(GL_TEXTURE_2D, glowTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GLU builds and uploads every mipmap level from the image, so the image can be freed at once.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, kGlowSize, kGlowSize, GL_RGBA, GL_UNSIGNED_BYTE, image);
    std::free(image);

    // A zero name is only reported; initGL goes on to set lighting and colour as usual.
    if (glowTexture == 0)
        std::cout << "can not load image." << std::endl;

    glDisable(GL_LIGHTING);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void deleteGlowTexture()
{
    glDeleteTextures(1, &glowTexture);
}

void fitProjection(int width, int height)
{
    if (width > 0 && height > 0) {
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        // glFrustum multiplies onto the current matrix, so the identity is loaded first; otherwise
        // each resize would stack another frustum.
        glLoadIdentity();
        const FrustumExtents e = frustumExtents(width, height);
        glFrustum(-e.halfWidth, e.halfWidth, -e.halfHeight, e.halfHeight, nearPlane, farPlane);
    }
    // Outside the check, so even a skipped zero size leaves the modelview matrix current.
    glMatrixMode(GL_MODELVIEW);
}

} // namespace fixed_function
