// initGL and deleteGlowTexture in a real GL context: the texture and the
// state left behind, the entry points, a rebuild as after a resize, and the
// ways the set-up ends the program.
#include "render/gl_setup.h"
#include "render/glow_image.h"
#include "tests/gl_test_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace fixed_function;

namespace {

constexpr int kWindowSize = 32;

const std::string kNoExtension = "No GL_ARB_point_parameters extension ! Exiting.\n";
const std::string kNoEntryPoints = "Can not get adresses of extensions!\n";

// Names asked of the lookup, in order.
std::vector<std::string> lookedUp;

void* recordingLookup(const char* name)
{
    lookedUp.push_back(name);
    return SDL_GL_GetProcAddress(name);
}

// For the death tests: every lookup is announced on standard output, so the
// child's output shows the order of lookups and message; nullFor names the
// entry point that is "missing" (or both when it is "*").
const char* nullFor = "";

void* announcingLookup(const char* name)
{
    std::printf("lookup %s\n", name);
    std::fflush(stdout);
    if (std::strcmp(nullFor, "*") == 0 || std::strcmp(nullFor, name) == 0)
        return nullptr;
    return SDL_GL_GetProcAddress(name);
}

// A lookup that must not be reached: it ends the process with a status of
// its own.
void* exitingLookup(const char*)
{
    std::_Exit(101);
}

std::size_t requestedBytes = 0;

void* recordingAllocate(std::size_t bytes)
{
    requestedBytes = bytes;
    return std::malloc(bytes);
}

void* failingAllocate(std::size_t)
{
    return nullptr;
}

// In a death-test child: the child's standard output goes where the test
// framework reads the child's error stream, and the error stream (driver
// and sanitizer chatter) is dropped, so the matcher sees exactly what the
// program printed on standard output.
void captureStandardOutput()
{
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
#ifdef _WIN32
    const int devNull = open("NUL", O_WRONLY);
#else
    const int devNull = open("/dev/null", O_WRONLY);
#endif
    dup2(devNull, STDERR_FILENO);
    close(devNull);
}

int liveTexturesUpTo(GLuint last)
{
    int live = 0;
    for (GLuint name = 1; name <= last; ++name)
        live += glIsTexture(name) ? 1 : 0;
    return live;
}

GLint levelParameter(int level, GLenum name)
{
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

class GlSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openTestWindow(kWindowSize, kWindowSize));
        lookedUp.clear();
        requestedBytes = 0;
        nullFor = "";
    }
    void TearDown() override
    {
        lookupGLProc = SDL_GL_GetProcAddress;
        allocateGlowImage = std::malloc;
        closeTestWindow();
    }
};

// Death tests fork a process that runs the test anew; Mesa has threads of
// its own, so the child starts from a fresh program instead.
class GlSetupDeathTest : public GlSetup {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        GlSetup::SetUp();
    }
};

TEST_F(GlSetup, BindsAFullMipmapChainOfTheGlowImage)
{
    initGL();
    ASSERT_NE(glowTexture, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), glowTexture);

    for (int level = 0; level <= 8; ++level) {
        EXPECT_EQ(levelParameter(level, GL_TEXTURE_WIDTH), 256 >> level) << "level " << level;
        EXPECT_EQ(levelParameter(level, GL_TEXTURE_HEIGHT), 256 >> level) << "level " << level;
        // Four components: the image's alpha travels with it.
        for (GLenum size : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE})
            EXPECT_GT(levelParameter(level, size), 0) << "level " << level << " component " << size;
    }
    EXPECT_EQ(levelParameter(8, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(levelParameter(9, GL_TEXTURE_WIDTH), 0);
    const GLint format = levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT);
    EXPECT_TRUE(format == 4 || format == GL_RGBA || format == GL_RGBA8) << "internal format " << format;

    const GLenum expected[][2] = {
        {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR},
        {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
        {GL_TEXTURE_WRAP_S, GL_REPEAT},
        {GL_TEXTURE_WRAP_T, GL_REPEAT},
    };
    for (const auto& e : expected) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, e[0], &value);
        EXPECT_EQ(static_cast<GLenum>(value), e[1]) << "parameter " << e[0];
    }

    std::vector<uint8_t> uploaded(kGlowImageBytes, 0x5A);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
    std::vector<uint8_t> computed(kGlowImageBytes);
    makeGlowImage(computed.data());
    EXPECT_TRUE(uploaded == computed);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlSetup, LeavesLightingOffOpaqueWhiteAndTexturingOff)
{
    glEnable(GL_LIGHTING);
    glColor4f(0.25f, 0.5f, 0.75f, 0.125f);
    initGL();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    // The sprites switch texturing on around themselves.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat colour[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(colour[k], 1.0f) << "component " << k;
}

TEST_F(GlSetup, FetchesBothEntryPointsInOrderAndTheyWork)
{
    lookupGLProc = recordingLookup;
    initGL();
    EXPECT_EQ(lookedUp, (std::vector<std::string>{"glPointParameterfARB", "glPointParameterfvARB"}));
    ASSERT_NE(ext::glPointParameterfARB, nullptr);
    ASSERT_NE(ext::glPointParameterfvARB, nullptr);
    ASSERT_EQ(reinterpret_cast<void*>(ext::glPointParameterfARB), SDL_GL_GetProcAddress("glPointParameterfARB"));
    ASSERT_EQ(reinterpret_cast<void*>(ext::glPointParameterfvARB), SDL_GL_GetProcAddress("glPointParameterfvARB"));

    ext::glPointParameterfARB(GL_POINT_SIZE_MIN_ARB, 3.0f);
    const GLfloat attenuation[3] = {0.5f, 0.25f, 0.125f};
    ext::glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
    GLfloat minimum = 0;
    GLfloat readBack[3] = {0, 0, 0};
    glGetFloatv(GL_POINT_SIZE_MIN_ARB, &minimum);
    glGetFloatv(GL_POINT_DISTANCE_ATTENUATION_ARB, readBack);
    EXPECT_EQ(minimum, 3.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(readBack[k], attenuation[k]) << "coefficient " << k;
}

TEST_F(GlSetup, AllocatesTheWholeImage)
{
    allocateGlowImage = recordingAllocate;
    initGL();
    EXPECT_EQ(requestedBytes, kGlowImageBytes);
}

// The resize sequence: delete, new mode, set up again. Exactly one glow
// texture is alive afterwards, whether or not GL hands out the old name.
TEST_F(GlSetup, RebuildAfterAModeChangeLeavesOneLiveTexture)
{
    constexpr GLuint kScan = 256;
    const int before = liveTexturesUpTo(kScan);
    initGL();
    const GLuint first = glowTexture;
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(glIsTexture(first));
    EXPECT_EQ(liveTexturesUpTo(kScan), before + 1);

    deleteGlowTexture();
    EXPECT_EQ(glowTexture, first);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_EQ(liveTexturesUpTo(kScan), before);

    ASSERT_TRUE(openTestWindow(kWindowSize + 16, kWindowSize));
    initGL();
    ASSERT_NE(glowTexture, 0u);
    EXPECT_TRUE(glIsTexture(glowTexture));
    EXPECT_EQ(liveTexturesUpTo(kScan), before + 1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), glowTexture);
    EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Both names are asked for before either is tested, whichever is missing.
TEST_F(GlSetupDeathTest, MissingEntryPointEndsWithStatusTwo)
{
    const std::string bothLookups = "lookup glPointParameterfARB\nlookup glPointParameterfvARB\n";
    for (const char* missing : {"glPointParameterfARB", "glPointParameterfvARB", "*"}) {
        nullFor = missing;
        EXPECT_EXIT(
            {
                captureStandardOutput();
                lookupGLProc = announcingLookup;
                initGL();
            },
            ::testing::ExitedWithCode(2), ::testing::Eq(bothLookups + kNoEntryPoints))
            << "missing " << missing;
    }
}

TEST_F(GlSetupDeathTest, FailedImageAllocationEndsWithStatusThreeSilently)
{
    EXPECT_EXIT(
        {
            captureStandardOutput();
            allocateGlowImage = failingAllocate;
            initGL();
        },
        ::testing::ExitedWithCode(3), ::testing::Eq(std::string()));
}

// Output whose last line is the given one, a whole line. (GoogleTest's
// regular expressions on Windows have no alternatives to say "(^|\n)".)
class LastLine : public ::testing::MatcherInterface<const std::string&> {
public:
    explicit LastLine(std::string line) : line_(std::move(line)) {}
    bool MatchAndExplain(const std::string& text, ::testing::MatchResultListener*) const override
    {
        if (text.size() < line_.size())
            return false;
        const std::size_t start = text.size() - line_.size();
        return text.compare(start, line_.size(), line_) == 0 && (start == 0 || text[start - 1] == '\n');
    }
    void DescribeTo(std::ostream* os) const override { *os << "ends with the whole line \"" << line_ << '"'; }

private:
    std::string line_;
};

// A context without the extension: Mesa can be told to hide it, but only
// before the context exists, so this child opens its own window.
TEST(GlSetupWithoutExtensionDeathTest, EndsWithStatusTwoBeforeAnyLookup)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef _WIN32
    // Under wine the host's Mesa sees only the environment that wine was
    // started with: the test command sets the variable (tests/CMakeLists.txt).
    ASSERT_STREQ(std::getenv("MESA_EXTENSION_OVERRIDE"), "-GL_ARB_point_parameters");
#endif
    EXPECT_EXIT(
        {
            captureStandardOutput();
#ifndef _WIN32
            setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_point_parameters", 1);
#endif
            if (!openTestWindow(kWindowSize, kWindowSize))
                std::_Exit(100);
            lookupGLProc = exitingLookup;
            initGL();
        },
        ::testing::ExitedWithCode(2),
        // Mesa adds a warning line of its own about the override.
        ::testing::MakeMatcher(new LastLine("No GL_ARB_point_parameters extension ! Exiting.\n")));
}

TEST(PointParameterCheck, SubstringRule)
{
    const struct {
        const char* extensions;
        bool present;
    } cases[] = {
        {"GL_ARB_point_parameters", true},
        {"GL_ARB_multitexture GL_ARB_point_parameters GL_ARB_point_sprite", true},
        // Only the beginning of a longer name: still counts.
        {"GL_ARB_multitexture GL_ARB_point_parameters_extra", true},
        {"GL_ARB_point_sprite GL_EXT_point_parameters", false},
        {"GL_ARB_point_parameter", false},
        {"gl_arb_point_parameters", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasPointParameters(c.extensions), c.present)
            << (c.extensions ? c.extensions : "(null)");
}

} // namespace
