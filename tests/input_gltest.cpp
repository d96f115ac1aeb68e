// The controls' own read of the mouse, in a real SDL window with real button
// presses and pointer moves from the X server (the XTest extension).
//
// The event loop stores the mouse only from motion events, so a press or a
// release without a move reaches the controls only through their own read of
// SDL's mouse state at the start of each frame. Each step here waits, with a
// deadline, until SDL itself reports what the X server was told, then runs
// the program's own drainEvents and handleControls.
#include "app/event_loop.h"
#include "app/input.h"
#include "app/projection.h"
#include "sim/camera_flight.h"
#include "tests/gl_test_window.h"
#include "timing/frame_stats.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 200;
const double kTenthStep = static_cast<float>(0.1);
// spinDamping x 0.1 s: what a released rate loses in a frame.
constexpr double kBand = 0.10471976;
constexpr double kMouseScale = 0.6981317;

Display* display = nullptr;
Window sdlWindow = 0;
bool leftHeld = false;

// Runs the program's event handling until SDL reports what is asked, or
// fails after a deadline far beyond any delay of the window system.
void waitUntilSdlSees(const char* what, const std::function<bool(int x, int y, Uint8 buttons)>& seen)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        ASSERT_TRUE(drainEvents()) << "the event loop quit while waiting for " << what;
        int x = 0, y = 0;
        const Uint8 buttons = SDL_GetMouseState(&x, &y);
        if (seen(x, y, buttons))
            return;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "SDL never saw " << what;
        SDL_Delay(1);
    }
}

// Moves the pointer to (x, y) in the window, as a user's hand would.
void movePointer(int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, sdlWindow, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    // A move to where the pointer already is would make no event at all.
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX + 1, rootY, CurrentTime);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XSync(display, False);
    waitUntilSdlSees("the pointer move", [x, y](int sx, int sy, Uint8) { return sx == x && sy == y; });
}

void setLeftButton(bool down)
{
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
    leftHeld = down;
    waitUntilSdlSees(down ? "the press" : "the release",
                     [down](int, int, Uint8 buttons) { return ((buttons & SDL_BUTTON(1)) != 0) == down; });
}

// What the left button sets in a 300 x 200 window (D = 200.1) for a pointer
// offset (dx, dy) from the centre, before the frame's decay.
double steeredYaw(int dx)
{
    return -(kMouseScale * (2 * dx / 200.1));
}

double steeredPitch(int dy)
{
    return -((2 * dy / 200.1) * kMouseScale);
}

class ControlsMouseRead : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // SDL over SDL2 drops a click that comes within 10 ms of the window
        // gaining the focus; a user's first click would not, and this test's
        // clicks must not depend on how soon they follow.
        setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 1);
        windowOpen = openTestWindow(kWidth, kHeight);
        if (!windowOpen)
            return;
        reshape(kWidth, kHeight);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWMInfo(&info) == 1 && info.subsystem == SDL_SYSWM_X11)
            sdlWindow = info.info.x11.window;
        display = XOpenDisplay(nullptr);
    }

    static void TearDownTestSuite()
    {
        if (display)
            XCloseDisplay(display);
        display = nullptr;
        closeTestWindow();
    }

    void SetUp() override
    {
        ASSERT_TRUE(windowOpen);
        ASSERT_NE(sdlWindow, Window(0)) << "SDL does not name its X window";
        ASSERT_NE(display, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
        frameDt = kTenthStep;
        spinRates = Vec3{0.0, 0.0, 0.0};
        cameraVelocity = Vec3{0.0, 0.0, 0.0};
    }

    void TearDown() override
    {
        // A button left down would hold for every later client of the server.
        if (leftHeld) {
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
            XSync(display, False);
            leftHeld = false;
        }
    }

    static bool windowOpen;
};

bool ControlsMouseRead::windowOpen = false;

void expectRates(const char* when, double pitch, double yaw)
{
    SCOPED_TRACE(when);
    EXPECT_NEAR(spinRates.x, pitch, 1e-7);
    EXPECT_NEAR(spinRates.y, yaw, 1e-7);
    EXPECT_EQ(spinRates.z, 0.0);
}

} // namespace

TEST_F(ControlsMouseRead, PressAndReleaseWithoutMovingStartAndStopSteering)
{
    // The pointer rests right of and above the centre (150, 100); no button.
    ASSERT_NO_FATAL_FAILURE(movePointer(250, 60));
    handleControls();
    expectRates("pointer moved, no button", 0.0, 0.0);

    // Pressed where it rests: steering starts in the next frame, toward the
    // pointer (turning right and up), less the frame's decay.
    ASSERT_NO_FATAL_FAILURE(setLeftButton(true));
    handleControls();
    EXPECT_EQ(mouseButtons & 1, 1) << "pressed without moving";
    EXPECT_EQ(mouseX, 250);
    EXPECT_EQ(mouseY, 60);
    expectRates("pressed without moving", steeredPitch(-40) - kBand, steeredYaw(100) + kBand);

    // Moved while held, to the left of and below the centre. The motion
    // event carries the button, so from here on the event loop alone would
    // keep steering whatever happens to the button.
    ASSERT_NO_FATAL_FAILURE(movePointer(60, 150));
    handleControls();
    const double pitch = steeredPitch(50) + kBand;
    const double yaw = steeredYaw(-90) - kBand;
    expectRates("moved while held", pitch, yaw);

    // Released where it rests: steering stops, and the rates die away by
    // the band each frame until they are exactly 0.
    ASSERT_NO_FATAL_FAILURE(setLeftButton(false));
    handleControls();
    EXPECT_EQ(mouseButtons & 1, 0) << "released without moving";
    expectRates("released without moving", pitch + kBand, yaw - kBand);
    for (int frame = 0; frame < 10; ++frame)
        handleControls();
    expectRates("ten frames after the release", 0.0, 0.0);
}
