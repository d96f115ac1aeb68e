// Once the first caption has been written, a pass of the loop allocates
// nothing on the C++ heap: the particles are handed to GL in place, the
// view is built on the stack and the caption stream keeps its buffer.
//
// Every form of the global operator new and delete is replaced here by a
// counting version over malloc and free, so whatever the program (or a
// library it calls) allocates with new during a frame is seen.
#include "app/event_loop.h"
#include "app/input.h"
#include "app/video.h"
#include "sim/camera_flight.h"
#include "tests/fake_platform.h"
#include "tests/gl_test_window.h"
#include "timing/clock.h"
#include "timing/frame_stats.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iomanip>
#include <new>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <malloc.h>
#endif

namespace {

// Relaxed atomics: the GL driver's worker threads may allocate too.
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

void* allocate(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size ? size : 1);
    if (!p)
        std::abort();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(alignment);
#ifdef _WIN32
    // The C library of Windows has no aligned_alloc; its own aligned blocks
    // are released with _aligned_free.
    void* p = _aligned_malloc(size ? size : 1, a);
#else
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + a - 1) / a * a;
    void* p = std::aligned_alloc(a, rounded ? rounded : a);
#endif
    if (!p)
        std::abort();
    return p;
}

void release(void* p)
{
    if (!p)
        return;
    releases.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}

void releaseAligned(void* p)
{
#ifdef _WIN32
    if (!p)
        return;
    releases.fetch_add(1, std::memory_order_relaxed);
    _aligned_free(p);
#else
    release(p);
#endif
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned(size, a); }

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { releaseAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned(p); }

// The left button held off the window's centre, so every frame steers with
// the mouse; the controls read the mouse through this call.
Uint8 SDL_GetMouseState(int* x, int* y)
{
    if (x)
        *x = 13;
    if (y)
        *y = 3;
    return SDL_BUTTON(1);
}

namespace {

struct Counts {
    long allocations;
    long releases;
};

Counts counts()
{
    return Counts{allocations.load(), releases.load()};
}

// Composes a caption the obvious way: a new stream and a string copy of its
// text. Kept out of line so that the calls cannot be folded away.
[[gnu::noinline]] std::size_t composeFreshCaption(double fps)
{
    std::ostringstream out;
    out << "Program info : average fps=" << std::setprecision(4) << fps << "\t; maximal fps=" << fps;
    const std::string text = out.str();
    return text.size();
}

void pushMotion(Uint16 x, Uint16 y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = SDL_BUTTON(1);
    SDL_PushEvent(&e);
}

// The key held through the counted frames.
SDLKey heldKey = SDLK_UNKNOWN;

// One pass of the loop as runEventLoop makes it: the events, then a frame.
// SDL releases every key when the window loses the input focus, which a
// window under wine does on its first events; the held key is held again
// for the frame, as a user's finger would hold it.
bool runPass()
{
    pushMotion(13, 3);
    if (!drainEvents())
        return false;
    if (heldKey != SDLK_UNKNOWN)
        keyState[heldKey] = 1;
    runFrame();
    return true;
}

} // namespace

TEST(FrameAllocation, TheCounterSeesEveryFormOfNewAndDelete)
{
    struct Form {
        const char* name;
        void* (*allocate)();
        void (*release)(void*);
    };
    const Form forms[] = {
        {"new", [] { return ::operator new(24); }, [](void* p) { ::operator delete(p); }},
        {"new[]", [] { return ::operator new[](24); }, [](void* p) { ::operator delete[](p); }},
        {"sized delete", [] { return ::operator new(24); }, [](void* p) { ::operator delete(p, 24); }},
        {"sized delete[]", [] { return ::operator new[](24); }, [](void* p) { ::operator delete[](p, 24); }},
        {"nothrow new", [] { return ::operator new(24, std::nothrow); },
         [](void* p) { ::operator delete(p, std::nothrow); }},
        {"nothrow new[]", [] { return ::operator new[](24, std::nothrow); },
         [](void* p) { ::operator delete[](p, std::nothrow); }},
        {"aligned new", [] { return ::operator new(24, std::align_val_t(64)); },
         [](void* p) { ::operator delete(p, std::align_val_t(64)); }},
        {"aligned new[]", [] { return ::operator new[](24, std::align_val_t(64)); },
         [](void* p) { ::operator delete[](p, std::align_val_t(64)); }},
        {"sized aligned delete", [] { return ::operator new(24, std::align_val_t(64)); },
         [](void* p) { ::operator delete(p, 24, std::align_val_t(64)); }},
        {"sized aligned delete[]", [] { return ::operator new[](24, std::align_val_t(64)); },
         [](void* p) { ::operator delete[](p, 24, std::align_val_t(64)); }},
        {"aligned nothrow new", [] { return ::operator new(24, std::align_val_t(64), std::nothrow); },
         [](void* p) { ::operator delete(p, std::align_val_t(64), std::nothrow); }},
        {"aligned nothrow new[]", [] { return ::operator new[](24, std::align_val_t(64), std::nothrow); },
         [](void* p) { ::operator delete[](p, std::align_val_t(64), std::nothrow); }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const Counts before = counts();
        void* p = form.allocate();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(counts().allocations, before.allocations + 1);
        form.release(p);
        EXPECT_EQ(counts().releases, before.releases + 1);
    }

    // A caption composed in a new stream each time is caught.
    const Counts before = counts();
    EXPECT_GT(composeFreshCaption(59.98), 0u);
    EXPECT_GT(counts().allocations, before.allocations);
}

TEST(FrameAllocation, SteadyFramesAllocateNothing)
{
    // The clock, calibrated over exactly 500 ticks, sees 0.15 s pass in
    // every frame, so every second frame refreshes the caption.
    fakeplatform::reset();
    fakeplatform::setTickStep(250);
    fakeplatform::setCycleStep(1000);
    clockStart();
    clockCalibrate();
    ASSERT_EQ(cyclesPerSecond, 2000.0);
    fakeplatform::setCycleStep(300);

    // The program's start-up, then a small window to keep frames cheap.
    initVideo();
    keepGLDriverLoaded();
    resizeVideo(16, 16);
    keyState = SDL_GetKeyState(nullptr);
    // The flow ride; the other keys stay released (the pose dump writes to
    // standard output, which is not a frame's steady work).
    heldKey = SDLK_RETURN;
    keyState[heldKey] = 1;

    // The first frames write the first caption and let the driver build
    // what it keeps for this state.
    for (int pass = 0; pass < 4; ++pass)
        ASSERT_TRUE(runPass());
    ASSERT_EQ(fakeplatform::sleeps().size(), 0u);
    ASSERT_GT(lastCaptionTime, 0.0);

    const Vec3 startPosition = cameraPosition;
    int captionRefreshes = 0;
    const Counts before = counts();
    for (int pass = 0; pass < 12; ++pass) {
        const double captionTime = lastCaptionTime;
        ASSERT_TRUE(runPass());
        if (lastCaptionTime != captionTime)
            ++captionRefreshes;
    }
    const Counts after = counts();

    EXPECT_EQ(after.allocations - before.allocations, 0);
    EXPECT_EQ(after.releases - before.releases, 0);
    // The counted run did the work it is meant to cover.
    EXPECT_GE(captionRefreshes, 5);
    EXPECT_NE(spinRates.y, 0.0);
    EXPECT_NE(spinRates.x, 0.0);
    EXPECT_TRUE(cameraPosition.x != startPosition.x || cameraPosition.y != startPosition.y ||
                cameraPosition.z != startPosition.z);
    char* title = nullptr;
    SDL_WM_GetCaption(&title, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title).rfind("Program info : average fps=", 0), 0u) << title;

    keyState[heldKey] = 0;
    heldKey = SDLK_UNKNOWN;
    closeTestWindow();
}
