// The shader renderer: programs, buffers and the glow texture of one
// context, and the frame drawn with them.
#include "render/shader_renderer.h"

#include "app/projection.h"
#include "app/video.h"
#include "render/glow_image.h"
#include "render/projection_matrix.h"
#include "render/shader_gl.h"
#include "render/sprite_size.h"
#include "render/teapot_mesh.h"
#include "render/view_matrix.h"
#include "sim/camera_flight.h"
#include "sim/particle_field.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace shader {

namespace {

constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kColourAttribute = 1;

// A sprite's size is base * sqrt(1 / (a + b d + c d^2)) at d world units
// from the eye, clamped to the program's minimum and maximum and then to
// GL's own range (sizeLimits holds both clamps in one). d is the sprite's
// depth in front of the eye (-z in eye coordinates), the distance Mesa's
// fixed-function pipeline attenuates by: with it the two renderers draw the
// same sprites to the pixel. (The straight-line distance, which some other
// drivers use, agrees on the line of sight and gives sprites up to a fifth
// smaller towards the window's corners.) Fixed-function GL would also fade
// a sprite whose size falls below the fade threshold, but the minimum size
// equals that threshold, so it never fades one: neither does this shader.
// The colour is clamped to [0, 1] as fixed-function GL clamps vertex
// colours.
const char* const kParticleVertexShader = R"(
attribute vec3 position;
attribute vec3 colour;
uniform mat4 modelView;
uniform mat4 projection;
uniform vec3 attenuation;
uniform float baseSize;
uniform vec2 sizeLimits;
varying vec4 spriteColour;
void main()
{
    vec4 eye = modelView * vec4(position, 1.0);
    float d = -eye.z;
    float size = baseSize * sqrt(1.0 / (attenuation.x + attenuation.y * d + attenuation.z * d * d));
    gl_PointSize = clamp(size, sizeLimits.x, sizeLimits.y);
    spriteColour = vec4(clamp(colour, 0.0, 1.0), 1.0);
    gl_Position = projection * eye;
}
)";

// The glow modulated by the colour; blending adds it to the frame.
const char* const kParticleFragmentShader = R"(
uniform sampler2D glow;
varying vec4 spriteColour;
void main()
{
    gl_FragColor = texture2D(glow, gl_PointCoord) * spriteColour;
}
)";

const char* const kTeapotVertexShader = R"(
attribute vec3 position;
uniform mat4 modelView;
uniform mat4 projection;
void main()
{
    gl_Position = projection * (modelView * vec4(position, 1.0));
}
)";

// Opaque white, the colour the fixed-function frame draws its teapot in.
const char* const kTeapotFragmentShader = R"(
void main()
{
    gl_FragColor = vec4(1.0);
}
)";

struct ParticleProgram {
    GLuint program;
    GLint modelView, projection;
};

struct TeapotProgram {
    GLuint program;
    GLint modelView, projection;
};

// The objects of the current context; all 0 outside one.
struct ContextObjects {
    ParticleProgram particles;
    TeapotProgram teapot;
    GLuint glowTexture;
    GLuint particleBuffer;
    GLuint teapotVertices;
    GLuint teapotSegments;
};

ContextObjects objects{};
float projectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// What the processor computes for each new context, kept in static storage:
// nothing is allocated, and nothing can fail to be.
uint8_t glowLevels[kGlowMipmapBytes];
TeapotWireMesh teapotMesh;

// Failure messages name the shader and quote GL's log.
char message[1024];

[[noreturn]] void failWithLog(const char* what, const char* log)
{
    std::snprintf(message, sizeof message, "Can not build the %s shaders! Exiting. %s", what, log);
    quitWithMessage(message, kExitFatal);
}

GLuint compileShader(const char* what, GLenum type, const char* body)
{
    const GLuint shader = glCreateShader(type);
    const char* sources[2] = {type == GL_VERTEX_SHADER ? kVertexPrologue : kFragmentPrologue, body};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        char log[768] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        failWithLog(what, log);
    }
    return shader;
}

void toFloats(const double* m, float* out)
{
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<float>(m[i]);
}

void setMatrix(GLint location, const double* m)
{
    float f[16];
    toFloats(m, f);
    glUniformMatrix4fv(location, 1, GL_FALSE, f);
}

void makeGlowTexture()
{
    makeGlowMipmaps(glowLevels);
    glGenTextures(1, &objects.glowTexture);
    glBindTexture(GL_TEXTURE_2D, objects.glowTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (int level = 0; level < kGlowLevelCount; ++level) {
        const int size = glowLevelSize(level);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     glowLevels + glowLevelOffset(level));
    }
}

void makeBuffers()
{
    glGenBuffers(1, &objects.particleBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, objects.particleBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof particles, nullptr, GL_STREAM_DRAW);

    buildTeapotWireMesh(1.0, teapotMesh);
    glGenBuffers(1, &objects.teapotVertices);
    glBindBuffer(GL_ARRAY_BUFFER, objects.teapotVertices);
    glBufferData(GL_ARRAY_BUFFER, sizeof teapotMesh.vertices, teapotMesh.vertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenBuffers(1, &objects.teapotSegments);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, objects.teapotSegments);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof teapotMesh.segments, teapotMesh.segments, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void drawParticles(const double view[16])
{
    // The particles are drawn scaled from particle space into the world.
    double scale[16] = {kParticleScale, 0, 0, 0, 0, kParticleScale, 0, 0, 0, 0, kParticleScale, 0, 0, 0, 0, 1};
    double modelView[16];
    multiplyMatrices(view, scale, modelView);
    glUseProgram(objects.particles.program);
    setMatrix(objects.particles.modelView, modelView);
    glUniformMatrix4fv(objects.particles.projection, 1, GL_FALSE, projectionMatrix);

    // The records go to GL as they are: colour, then position.
    glBindBuffer(GL_ARRAY_BUFFER, objects.particleBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof particles, particles);
    glVertexAttribPointer(kColourAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(Particle), nullptr);
    glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(Particle),
                          reinterpret_cast<const void*>(offsetof(Particle, position)));
    glEnableVertexAttribArray(kColourAttribute);
    glEnableVertexAttribArray(kPositionAttribute);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, objects.glowTexture);
    // Additive light with no depth: particles neither hide each other nor
    // the teapot drawn after them, and their order does not matter.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    beginSprites();
    glDrawArrays(GL_POINTS, 0, kParticleCount);
    endSprites();
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisableVertexAttribArray(kColourAttribute);
}

void drawTeapot(const double view[16])
{
    glUseProgram(objects.teapot.program);
    setMatrix(objects.teapot.modelView, view);
    glUniformMatrix4fv(objects.teapot.projection, 1, GL_FALSE, projectionMatrix);
    glBindBuffer(GL_ARRAY_BUFFER, objects.teapotVertices);
    glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, objects.teapotSegments);
    glDrawElements(GL_LINES, 2 * kTeapotMeshSegmentCount, GL_UNSIGNED_SHORT, nullptr);
}

// What the fixed-function renderer relies on: no program (it would replace
// the fixed pipeline), no array buffer (it would turn client-side array
// pointers into offsets), no element buffer, no generic arrays enabled.
void putBackSharedState()
{
    glDisableVertexAttribArray(kPositionAttribute);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
}

} // namespace

unsigned buildProgram(const char* what, const char* vertexBody, const char* fragmentBody)
{
    const GLuint vertex = compileShader(what, GL_VERTEX_SHADER, vertexBody);
    const GLuint fragment = compileShader(what, GL_FRAGMENT_SHADER, fragmentBody);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, kPositionAttribute, "position");
    glBindAttribLocation(program, kColourAttribute, "colour");
    glLinkProgram(program);
    // The program keeps what it needs; the shaders go once it is linked.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[768] = "";
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        failWithLog(what, log);
    }
    return program;
}

void setUpContext()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!hasShaders(version)) {
        std::snprintf(message, sizeof message, "No OpenGL 2.0 shaders (GL version %s) ! Exiting.",
                      version ? version : "unknown");
        quitWithMessage(message, kExitFatal);
    }

    ParticleProgram& p = objects.particles;
    p.program = buildProgram("particle", kParticleVertexShader, kParticleFragmentShader);
    p.modelView = glGetUniformLocation(p.program, "modelView");
    p.projection = glGetUniformLocation(p.program, "projection");
    // The sprites' sizes depend only on the context: set once.
    GLfloat range[2] = {0.0f, 0.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
    glUseProgram(p.program);
    glUniform3f(glGetUniformLocation(p.program, "attenuation"), pointAttenuation[0], pointAttenuation[1],
                pointAttenuation[2]);
    glUniform1f(glGetUniformLocation(p.program, "baseSize"), largestPointSize());
    glUniform2f(glGetUniformLocation(p.program, "sizeLimits"), std::max(kPointSizeMin, range[0]),
                std::min(kPointSizeMax, range[1]));
    glUniform1i(glGetUniformLocation(p.program, "glow"), 0);

    TeapotProgram& t = objects.teapot;
    t.program = buildProgram("teapot", kTeapotVertexShader, kTeapotFragmentShader);
    t.modelView = glGetUniformLocation(t.program, "modelView");
    t.projection = glGetUniformLocation(t.program, "projection");
    glUseProgram(0);

    makeGlowTexture();
    makeBuffers();
    // Out of memory ends the program as the fixed-function renderer's
    // failed image allocation does: status 3, no message.
    if (glGetError() == GL_OUT_OF_MEMORY)
        std::exit(kExitNoMemory);
}

void releaseContext()
{
    glDeleteProgram(objects.particles.program);
    glDeleteProgram(objects.teapot.program);
    glDeleteTextures(1, &objects.glowTexture);
    glDeleteBuffers(1, &objects.particleBuffer);
    glDeleteBuffers(1, &objects.teapotVertices);
    glDeleteBuffers(1, &objects.teapotSegments);
    objects = ContextObjects{};
}

void fitProjection(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    glViewport(0, 0, width, height);
    double projection[16];
    buildProjectionMatrix(frustumExtents(width, height), nearPlane, farPlane, projection);
    toFloats(projection, projectionMatrix);
}

void renderFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double view[16];
    buildViewMatrix(cameraOrientation, cameraPosition, view);
    drawParticles(view);
    drawTeapot(view);
    putBackSharedState();
}

unsigned glowTextureName()
{
    return objects.glowTexture;
}

} // namespace shader
