// The camera's flight model, driven one frame at a time through flyCamera
// with a test key array, a chosen mouse state, window size and frame step.
#include "sim/camera_flight.h"

#include "app/input.h"
#include "app/projection.h"
#include "sim/particle_field.h"
#include "timing/frame_stats.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iomanip>
#include <string>
#include <vector>

namespace {

// frameDt always holds a single-precision value; this is its ceiling.
const double kTenthStep = static_cast<float>(0.1);

const Quaternion kStartOrientation(0.297366, 0.25144, 0.208243, 0.89721);

struct Axes {
    Vec3 right, up, z;
};

Axes axesOf(const Quaternion& q)
{
    const Mat3 m = rotationMatrix(q);
    return Axes{{m.m[0], m.m[3], m.m[6]}, {m.m[1], m.m[4], m.m[7]}, {m.m[2], m.m[5], m.m[8]}};
}

Vec3 viewOf(const Quaternion& q)
{
    const Vec3 z = axesOf(q).z;
    return Vec3{-z.x, -z.y, -z.z};
}

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 minus(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
double length(const Vec3& v) { return std::sqrt(dot(v, v)); }
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void expectNear(const Vec3& actual, const Vec3& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectEqual(const Vec3& actual, const Vec3& expected)
{
    EXPECT_DOUBLE_EQ(actual.x, expected.x);
    EXPECT_DOUBLE_EQ(actual.y, expected.y);
    EXPECT_DOUBLE_EQ(actual.z, expected.z);
}

// Every test starts from the program's start pose at rest, with no key or
// button held, an 800 x 500 window and the first frame's step of 0. The
// globals are put back afterwards as they were found.
class CameraFlight : public testing::Test {
protected:
    void SetUp() override
    {
        savedKeyState = keyState;
        savedPosition = cameraPosition;
        savedOrientation = cameraOrientation;
        savedVelocity = cameraVelocity;
        savedSpin = spinRates;
        savedWidth = screenWidth;
        savedHeight = screenHeight;
        savedDt = frameDt;
        startFrame();
    }

    void TearDown() override
    {
        keyState = savedKeyState;
        cameraPosition = savedPosition;
        cameraOrientation = savedOrientation;
        cameraVelocity = savedVelocity;
        spinRates = savedSpin;
        screenWidth = savedWidth;
        screenHeight = savedHeight;
        frameDt = savedDt;
    }

    // The state every case of a table starts from.
    void startFrame()
    {
        std::fill(std::begin(keys), std::end(keys), Uint8{0});
        keyState = keys;
        mouseX = 0;
        mouseY = 0;
        mouseButtons = 0;
        screenWidth = 800;
        screenHeight = 500;
        frameDt = 0.0;
        cameraPosition = Vec3{1.0, 1.0, 1.0};
        cameraOrientation = kStartOrientation;
        cameraVelocity = Vec3{0.0, 0.0, 0.0};
        spinRates = Vec3{0.0, 0.0, 0.0};
        std::fill(std::begin(particles), std::end(particles), Particle{});
    }

    void hold(std::initializer_list<SDLKey> held)
    {
        for (SDLKey key : held)
            keys[key] = 1;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            flyCamera();
    }

    Uint8 keys[SDLK_LAST];

private:
    Uint8* savedKeyState = nullptr;
    Vec3 savedPosition{};
    Quaternion savedOrientation{};
    Vec3 savedVelocity{};
    Vec3 savedSpin{};
    int savedWidth = 0;
    int savedHeight = 0;
    double savedDt = 0.0;
};

// Not in the fixture: it reads the values the program starts with.
TEST(CameraStart, PoseTuningAndAxes)
{
    EXPECT_EQ(cameraPosition.x, 1.0);
    EXPECT_EQ(cameraPosition.y, 1.0);
    EXPECT_EQ(cameraPosition.z, 1.0);
    EXPECT_EQ(cameraOrientation.w, 0.297366);
    EXPECT_EQ(cameraOrientation.x, 0.25144);
    EXPECT_EQ(cameraOrientation.y, 0.208243);
    EXPECT_EQ(cameraOrientation.z, 0.89721);
    EXPECT_EQ(length(cameraVelocity), 0.0);
    EXPECT_EQ(length(spinRates), 0.0);

    EXPECT_EQ(spinAcceleration, 1.0471976f);
    EXPECT_EQ(spinDamping, 1.0471976f);
    EXPECT_EQ(mouseSpinScale, 0.6981317f);

    expectNear(viewOf(cameraOrientation), Vec3{-0.575, -0.224, -0.787}, 1e-3);
    expectNear(axesOf(cameraOrientation).up, Vec3{-0.429, -0.736, 0.523}, 1e-3);
}

// On the first frame the step is 0: whatever is held, nothing moves, and the
// slightly short start orientation comes out at unit length.
TEST_F(CameraFlight, FirstFrameMovesNothing)
{
    const std::vector<std::vector<SDLKey>> cases = {
        {},
        {SDLK_UP},
        {SDLK_DOWN},
        {SDLK_LEFT},
        {SDLK_RIGHT},
        {SDLK_END},
        {SDLK_KP1},
        {SDLK_d},
        {SDLK_PAGEDOWN},
        {SDLK_KP3},
        {SDLK_f},
        {SDLK_KP_PLUS},
        {SDLK_a},
        {SDLK_KP_MINUS},
        {SDLK_s},
        {SDLK_SPACE},
        {SDLK_UP, SDLK_LEFT, SDLK_END, SDLK_a, SDLK_SPACE},
    };
    const double startNorm = norm(kStartOrientation);
    for (const auto& held : cases) {
        SCOPED_TRACE(testing::Message() << "first held key " << (held.empty() ? 0 : int(held[0]))
                                        << " of " << held.size());
        startFrame();
        for (SDLKey key : held)
            keys[key] = 1;
        flyCamera();
        expectEqual(cameraPosition, Vec3{1.0, 1.0, 1.0});
        expectEqual(cameraVelocity, Vec3{0.0, 0.0, 0.0});
        expectEqual(spinRates, Vec3{0.0, 0.0, 0.0});
        EXPECT_NEAR(norm(cameraOrientation), 1.0, 1e-15);
        EXPECT_NEAR(cameraOrientation.w, kStartOrientation.w / startNorm, 1e-15);
        EXPECT_NEAR(cameraOrientation.x, kStartOrientation.x / startNorm, 1e-15);
        EXPECT_NEAR(cameraOrientation.y, kStartOrientation.y / startNorm, 1e-15);
        EXPECT_NEAR(cameraOrientation.z, kStartOrientation.z / startNorm, 1e-15);
    }
}

// With a step of 0 the ride cannot move the camera, but the trip through
// float particle space rounds 0.1 to the float 0.100000001490116...
TEST_F(CameraFlight, FirstFrameRideOnlyRoundsThroughFloat)
{
    hold({SDLK_RETURN});
    cameraPosition = Vec3{1.0, -20.0, 3.7};
    flyCamera();
    EXPECT_EQ(cameraPosition.x, 10.0 * static_cast<double>(0.1f));
    EXPECT_EQ(cameraPosition.x, 1.0000000149011612);
    EXPECT_EQ(cameraPosition.y, -20.0);
    EXPECT_EQ(cameraPosition.z, 10.0 * static_cast<double>(static_cast<float>(0.1 * 3.7)));
}

struct DecayCase {
    double start;
    int frameCount;
    double expected;
};

// A rate left alone shrinks by spinDamping * dt a frame and stops dead once
// it is within that band, on each of the three axes alike.
TEST_F(CameraFlight, ReleasedRatesDecayToExactlyZero)
{
    const double band = spinDamping * kTenthStep;
    const DecayCase cases[] = {
        {1.0, 1, 0.8952802},
        {-1.0, 1, -0.8952802},
        {1.0, 9, 1.0 - 9 * 0.10471976},
        {1.0, 10, 0.0},
        {-1.0, 10, 0.0},
        {band, 1, 0.0},
        {-band, 1, 0.0},
        {0.0, 1, 0.0},
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (const DecayCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " start " << c.start << " frames "
                                            << c.frameCount);
            startFrame();
            frameDt = kTenthStep;
            double* rates[] = {&spinRates.x, &spinRates.y, &spinRates.z};
            *rates[axis] = c.start;
            frames(c.frameCount);
            if (c.expected == 0.0) {
                EXPECT_EQ(*rates[axis], 0.0);
            } else {
                EXPECT_NEAR(*rates[axis], c.expected, 1e-7);
            }
            for (int other = 0; other < 3; ++other) {
                if (other != axis) {
                    EXPECT_EQ(*rates[other], 0.0);
                }
            }
        }
    }
}

struct SpinCase {
    std::vector<SDLKey> held;
    Vec3 change; // in units of spinAcceleration * dt
};

// Each spin key changes its own rate by spinAcceleration * dt; with both
// directions held the first-tested one wins.
TEST_F(CameraFlight, SpinKeysAndTheirPrecedence)
{
    const SpinCase cases[] = {
        {{SDLK_UP}, {-1, 0, 0}},
        {{SDLK_DOWN}, {1, 0, 0}},
        {{SDLK_UP, SDLK_DOWN}, {-1, 0, 0}},
        {{SDLK_LEFT}, {0, 1, 0}},
        {{SDLK_RIGHT}, {0, -1, 0}},
        {{SDLK_LEFT, SDLK_RIGHT}, {0, 1, 0}},
        {{SDLK_END}, {0, 0, 1}},
        {{SDLK_KP1}, {0, 0, 1}},
        {{SDLK_d}, {0, 0, 1}},
        {{SDLK_PAGEDOWN}, {0, 0, -1}},
        {{SDLK_KP3}, {0, 0, -1}},
        {{SDLK_f}, {0, 0, -1}},
        {{SDLK_END, SDLK_PAGEDOWN}, {0, 0, 1}},
        {{SDLK_KP1, SDLK_KP3}, {0, 0, 1}},
        {{SDLK_d, SDLK_f}, {0, 0, 1}},
        {{SDLK_END, SDLK_d}, {0, 0, 1}},
        {{SDLK_KP3, SDLK_f, SDLK_d}, {0, 0, 1}},
        {{SDLK_DOWN, SDLK_RIGHT, SDLK_f}, {1, -1, -1}},
    };
    const double step = 0.10471976;
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "first held key " << int(c.held[0]) << " of " << c.held.size());
        startFrame();
        frameDt = kTenthStep;
        spinRates = Vec3{0.5, -0.5, 0.25};
        for (SDLKey key : c.held)
            keys[key] = 1;
        flyCamera();
        // An axis with no key held decays by the same amount toward 0.
        const Vec3 start{0.5, -0.5, 0.25};
        const Vec3 decayed{0.5 - step, -0.5 + step, 0.25 - step};
        const Vec3 expected{c.change.x != 0 ? start.x + c.change.x * step : decayed.x,
                            c.change.y != 0 ? start.y + c.change.y * step : decayed.y,
                            c.change.z != 0 ? start.z + c.change.z * step : decayed.z};
        expectNear(spinRates, expected, 1e-7);
    }
}

struct TurnCase {
    SDLKey key;
    int axis;      // 0 pitch, 1 yaw, 2 roll
    double toward; // +1: toward the reference axis, -1: away from it
};

// What the signs mean on screen: the down arrow tilts the view toward the
// camera's up axis, the left arrow turns it toward its -x axis, and the END
// group turns its x axis toward its y axis. One frame turns by about
// rate * dt.
TEST_F(CameraFlight, SpinKeysTurnAboutTheCamerasOwnAxes)
{
    const TurnCase cases[] = {
        {SDLK_DOWN, 0, 1},   {SDLK_UP, 0, -1},      {SDLK_LEFT, 1, 1},
        {SDLK_RIGHT, 1, -1}, {SDLK_END, 2, 1},      {SDLK_PAGEDOWN, 2, -1},
    };
    const double angle = 2.0 * std::atan(0.5 * kTenthStep * (1.0471976 * kTenthStep));
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << int(c.key));
        startFrame();
        frameDt = kTenthStep;
        Quaternion unit = kStartOrientation;
        unit *= 1.0 / norm(unit);
        cameraOrientation = unit;
        const Axes before = axesOf(unit);
        hold({c.key});
        flyCamera();
        const Axes after = axesOf(cameraOrientation);

        // The moving axis, and the axis it must move toward.
        Vec3 moved, reference;
        if (c.axis == 0) {
            moved = minus(viewOf(cameraOrientation), viewOf(unit));
            reference = before.up;
        } else if (c.axis == 1) {
            moved = minus(viewOf(cameraOrientation), viewOf(unit));
            reference = Vec3{-before.right.x, -before.right.y, -before.right.z};
        } else {
            moved = minus(after.right, before.right);
            reference = before.up;
            EXPECT_NEAR(dot(viewOf(cameraOrientation), viewOf(unit)), 1.0, 1e-12);
        }
        const double distance = length(moved);
        EXPECT_NEAR(distance, 2.0 * std::sin(angle / 2.0), 1e-7);
        EXPECT_NEAR(dot(moved, reference) / distance, c.toward, 1e-2);
        EXPECT_NEAR(norm(cameraOrientation), 1.0, 1e-15);
    }
}

struct ThrustCase {
    std::vector<SDLKey> held;
    double along; // in units of 10 * dt along the viewing direction
};

// Thrust accelerates along the viewing direction at 10 units/s^2; the two
// keys of one direction do not add up, opposite directions cancel. The
// position step uses the velocity after the thrust.
TEST_F(CameraFlight, ThrustAlongTheViewingDirection)
{
    const ThrustCase cases[] = {
        {{SDLK_a}, 1},
        {{SDLK_KP_PLUS}, 1},
        {{SDLK_a, SDLK_KP_PLUS}, 1},
        {{SDLK_s}, -1},
        {{SDLK_KP_MINUS}, -1},
        {{SDLK_s, SDLK_KP_MINUS}, -1},
        {{SDLK_a, SDLK_s}, 0},
        {{SDLK_KP_PLUS, SDLK_KP_MINUS}, 0},
        {{SDLK_a, SDLK_KP_MINUS}, 0},
        {{SDLK_KP_PLUS, SDLK_s}, 0},
    };
    const Vec3 view = viewOf(kStartOrientation);
    expectNear(view, Vec3{-0.575, -0.224, -0.787}, 1e-3);
    const Vec3 start{1.0, 2.0, 3.0};
    for (const ThrustCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "first held key " << int(c.held[0]) << " of " << c.held.size());
        startFrame();
        frameDt = kTenthStep;
        cameraVelocity = start;
        for (SDLKey key : c.held)
            keys[key] = 1;
        flyCamera();
        const double gain = c.along * 10.0 * kTenthStep;
        const Vec3 expected{start.x + gain * view.x, start.y + gain * view.y, start.z + gain * view.z};
        expectNear(cameraVelocity, expected, 1e-12);
        expectNear(cameraPosition,
                   Vec3{1.0 + expected.x * kTenthStep, 1.0 + expected.y * kTenthStep,
                        1.0 + expected.z * kTenthStep},
                   1e-12);
    }
}

struct BrakeCase {
    Vec3 velocity;
    float amount;
    Vec3 expected;
};

// The brake shortens the velocity along its direction and stops it outright
// instead of reversing it.
TEST(CameraBrake, ShortensToZeroAtMost)
{
    const BrakeCase cases[] = {
        {{3, 4, 0}, 3.0f, {1.2, 1.6, 0}},
        {{1.2, 1.6, 0}, 3.0f, {0, 0, 0}},
        {{3, 4, 0}, 5.0f, {0, 0, 0}},
        {{0, 0, -2}, 0.5f, {0, 0, -1.5}},
        {{3, 4, 0}, 0.0f, {3, 4, 0}},
        {{-6, 0, 8}, 5.0f, {-3, 0, 4}},
        {{0, 0, 0}, 0.0f, {0, 0, 0}},
        {{0, 0, 0}, 3.0f, {0, 0, 0}},
    };
    for (const BrakeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "velocity (" << c.velocity.x << ", " << c.velocity.y << ", "
                                        << c.velocity.z << ") amount " << c.amount);
        Vec3 v = c.velocity;
        brake(v, c.amount);
        ASSERT_TRUE(finite(v));
        expectNear(v, c.expected, 1e-12);
    }
}

// Space brakes at 30 units/s^2 before the position step.
TEST_F(CameraFlight, SpaceBrakesBeforeTheMove)
{
    frameDt = kTenthStep;
    cameraVelocity = Vec3{3.0, 4.0, 0.0};
    hold({SDLK_SPACE});
    flyCamera();
    expectNear(cameraVelocity, Vec3{1.2, 1.6, 0.0}, 1e-7);
    expectNear(cameraPosition, Vec3{1.0 + 1.2 * kTenthStep, 1.0 + 1.6 * kTenthStep, 1.0}, 1e-7);
    flyCamera();
    expectEqual(cameraVelocity, Vec3{0.0, 0.0, 0.0});
}

struct MouseCase {
    int width, height;
    int x, y;
    Uint8 buttons;
    double dt;
    Vec3 expected; // pitch, yaw, roll after the frame
};

// The left button sets pitch and yaw from the pointer's offset from the
// window centre, replacing the rates; they then decay in the same frame.
// With the first frame's step of 0 the rates so set do not turn the camera
// yet: its orientation is only brought to unit length.
TEST_F(CameraFlight, MouseSteering)
{
    const double step = 0.10471976;
    const MouseCase cases[] = {
        {500, 500, 250, 250, 1, 0.0, {0, 0, 0.3}},
        {500, 500, 499, 250, 1, 0.0, {0, -0.6952001, 0.3}},
        {500, 500, 499, 250, 5, 0.0, {0, -0.6952001, 0.3}},
        {500, 500, 499, 250, 1, kTenthStep, {0, -0.6952001 + step, 0.3 - step}},
        {500, 500, 250, 0, 1, 0.0, {0.6979921, 0, 0.3}},
        {800, 500, 0, 0, 1, 0.0, {0.6979921, 1.1167873, 0.3}},
        // The centre of an odd-sized window is truncated to whole pixels.
        {801, 501, 400, 250, 1, 0.0, {0, 0, 0.3}},
        // Without the left button the rates are left as they were.
        {500, 500, 499, 250, 4, 0.0, {0.5, -0.5, 0.3}},
        {500, 500, 499, 250, 0, 0.0, {0.5, -0.5, 0.3}},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at (" << c.x << ", " << c.y
                                        << ") buttons " << int(c.buttons) << " dt " << c.dt);
        startFrame();
        screenWidth = c.width;
        screenHeight = c.height;
        mouseX = c.x;
        mouseY = c.y;
        mouseButtons = c.buttons;
        frameDt = c.dt;
        spinRates = Vec3{0.5, -0.5, 0.3};
        flyCamera();
        expectNear(spinRates, c.expected, 1e-7);
        if (c.dt == 0.0) {
            const double startNorm = norm(kStartOrientation);
            EXPECT_NEAR(cameraOrientation.w, kStartOrientation.w / startNorm, 1e-15);
            EXPECT_NEAR(cameraOrientation.x, kStartOrientation.x / startNorm, 1e-15);
            EXPECT_NEAR(cameraOrientation.y, kStartOrientation.y / startNorm, 1e-15);
            EXPECT_NEAR(cameraOrientation.z, kStartOrientation.z / startNorm, 1e-15);
        }
    }
}

TEST_F(CameraFlight, MouseInAZeroSizedWindowStaysFinite)
{
    screenWidth = 0;
    screenHeight = 0;
    mouseX = 3;
    mouseY = 0;
    mouseButtons = 1;
    frameDt = kTenthStep;
    flyCamera();
    EXPECT_NEAR(spinRates.y, -41.8879008 + 0.10471976, 1e-6);
    frames(20);
    EXPECT_TRUE(finite(spinRates));
    EXPECT_TRUE(std::isfinite(norm(cameraOrientation)));
    EXPECT_NEAR(norm(cameraOrientation), 1.0, 1e-12);
}

const char* const kStartDump = "vector:\n[1,\t1,\t1]\nquaternion:\n[0.297366,\t0.25144,\t0.208243,\t0.89721]\n";

TEST_F(CameraFlight, PoseDumpOncePerHeldFrame)
{
    for (int n : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << n << " frames");
        startFrame();
        testing::internal::CaptureStdout();
        hold({SDLK_c});
        frames(n);
        std::string expected;
        for (int i = 0; i < n; ++i)
            expected += kStartDump;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    }
    startFrame();
    testing::internal::CaptureStdout();
    flyCamera();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The dump shows the pose before this frame's ride and moves.
TEST_F(CameraFlight, PoseDumpPrecedesTheMove)
{
    frameDt = kTenthStep;
    cameraVelocity = Vec3{10.0, 0.0, 0.0};
    spinRates = Vec3{1.0, 0.0, 0.0};
    hold({SDLK_c, SDLK_RETURN});
    testing::internal::CaptureStdout();
    flyCamera();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kStartDump);
    // The flow at (0.1, 0.1, 0.1) in particle space lifts y by about 0.07.
    EXPECT_NEAR(cameraPosition.x, 2.0, 1e-6);
    EXPECT_NEAR(cameraPosition.y, 1.07225, 1e-6);
}

// The origin is a fixed point of the flow; the velocity still applies.
TEST_F(CameraFlight, RideAtTheOriginStaysPut)
{
    frameDt = kTenthStep;
    hold({SDLK_RETURN});
    cameraPosition = Vec3{0.0, 0.0, 0.0};
    frames(5);
    expectEqual(cameraPosition, Vec3{0.0, 0.0, 0.0});

    cameraVelocity = Vec3{1.0, 0.0, -2.0};
    flyCamera();
    expectEqual(cameraPosition, Vec3{kTenthStep, 0.0, -2.0 * kTenthStep});
}

struct RideCase {
    Vec3 position;
    double dt;
    Vec3 expected;
};

// The camera moves exactly as a particle at its place in particle space
// (a tenth of the world) would, scaled back by 10; nothing else changes.
TEST_F(CameraFlight, RideMovesAsAParticleThere)
{
    const RideCase cases[] = {
        {{10, 20, 30}, 0.0625, {10.109375, 20.390625, 29.984375}},
        {{-50, 50, 50}, 0.0625, {-48.90625, 47.96875, 49.53125}},
        {{10, 20, 30}, kTenthStep, {10.175, 20.625, 29.975}},
        {{37, -122, 451}, kTenthStep, {0, 0, 0}},
    };
    for (const RideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "from (" << c.position.x << ", " << c.position.y << ", "
                                        << c.position.z << ") dt " << c.dt);
        startFrame();
        frameDt = c.dt;
        cameraPosition = c.position;
        spinRates = Vec3{0.0, 0.0, 0.0};
        hold({SDLK_RETURN});

        Vec3f particle{static_cast<float>(0.1 * c.position.x), static_cast<float>(0.1 * c.position.y),
                       static_cast<float>(0.1 * c.position.z)};
        lorenzStep(particle);
        flyCamera();

        expectEqual(cameraPosition, Vec3{10.0 * particle.x, 10.0 * particle.y, 10.0 * particle.z});
        if (length(c.expected) != 0.0)
            expectNear(cameraPosition, c.expected, 1e-5);
        expectEqual(cameraVelocity, Vec3{0.0, 0.0, 0.0});
        expectEqual(spinRates, Vec3{0.0, 0.0, 0.0});
    }
}

// The ride as the flight's rules state it, without any guard: into float
// particle space, one step of the flow, back out by 10.
Vec3 plainRide(const Vec3& position)
{
    Vec3f particle{static_cast<float>(0.1 * position.x), static_cast<float>(0.1 * position.y),
                   static_cast<float>(0.1 * position.z)};
    lorenzStep(particle);
    return Vec3{10.0 * particle.x, 10.0 * particle.y, 10.0 * particle.z};
}

void expectSameBits(const Vec3& actual, const Vec3& expected)
{
    const bool same = actual.x == expected.x && actual.y == expected.y && actual.z == expected.z;
    EXPECT_TRUE(same) << std::setprecision(17) << "(" << actual.x << ", " << actual.y << ", " << actual.z
                      << ") is not (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Within 1,000 world units of the origin, where the particles and a riding
// camera normally are, the ride is exactly the plain step: a sweep of
// directions (every point of a 5 x 5 x 5 grid around the origin), at
// distances out to 1,000 units and frame steps up to the ceiling.
TEST_F(CameraFlight, RideWithinAThousandUnitsIsThePlainStep)
{
    for (double dt : {0.01, 0.0625, kTenthStep}) {
        for (double distance : {1.0, 10.0, 100.0, 300.0, 600.0, 900.0, 999.0, 1000.0}) {
            for (int i = -2; i <= 2; ++i) {
                for (int j = -2; j <= 2; ++j) {
                    for (int k = -2; k <= 2; ++k) {
                        if (i == 0 && j == 0 && k == 0)
                            continue;
                        const double scale = distance / std::sqrt(double(i * i + j * j + k * k));
                        const Vec3 start{i * scale, j * scale, k * scale};
                        SCOPED_TRACE(testing::Message() << "dt " << dt << " from (" << start.x << ", " << start.y
                                                        << ", " << start.z << ")");
                        startFrame();
                        frameDt = dt;
                        cameraPosition = start;
                        hold({SDLK_RETURN});
                        flyCamera();
                        expectSameBits(cameraPosition, plainRide(start));
                    }
                }
            }
        }
    }
}

// Riding from the start position onto the attractor at the longest frame
// step: every frame is the plain step.
TEST_F(CameraFlight, RideOntoTheAttractorIsThePlainStepEveryFrame)
{
    frameDt = kTenthStep;
    hold({SDLK_RETURN});
    for (int frame = 0; frame < 400; ++frame) {
        const Vec3 before = cameraPosition;
        ASSERT_LE(length(before), 1000.0) << "frame " << frame;
        flyCamera();
        expectSameBits(cameraPosition, plainRide(before));
        if (testing::Test::HasFailure())
            FAIL() << "frame " << frame;
    }
    // It has left the start and is on its way round the attractor.
    EXPECT_GT(length(cameraPosition), 100.0);
}

// Far from the attractor the plain Euler step runs away within a few dozen
// frames at the longest step (4,000 units out, the camera was at 1.8e30
// within a few frames). Holding Return there must keep the camera finite
// and within three times its starting distance, each frame either taking the
// plain step whole or staying where it was.
TEST_F(CameraFlight, RideFarOutStaysWithinThreeTimesItsStart)
{
    const Vec3 starts[] = {
        // Along each axis.
        {2000, 0, 0}, {-2000, 0, 0}, {0, 2000, 0}, {0, -2000, 0}, {0, 0, 2000}, {0, 0, -2000},
        {4000, 0, 0}, {0, 4000, 0}, {0, 0, -4000},
        {10000, 0, 0}, {0, -10000, 0}, {0, 0, 10000},
        // Off the axes.
        {2000, 2000, 2000}, {-2000, 2000, 2000}, {2000, -2000, 0}, {1500, 1200, -400},
        {5774, 5774, 5774}, {-6000, 8000, 0},
        // Backed away 4,000 units from the start pose with 's'.
        {2301, 897, 3149},
    };
    for (const Vec3& start : starts) {
        SCOPED_TRACE(testing::Message() << "from (" << start.x << ", " << start.y << ", " << start.z << ")");
        startFrame();
        frameDt = kTenthStep;
        cameraPosition = start;
        hold({SDLK_RETURN});
        double farthest = length(start);
        for (int frame = 0; frame < 300; ++frame) {
            const Vec3 before = cameraPosition;
            const Vec3 plain = plainRide(before);
            flyCamera();
            ASSERT_TRUE(finite(cameraPosition)) << "frame " << frame;
            const Vec3& p = cameraPosition;
            const bool tookThePlainStep = p.x == plain.x && p.y == plain.y && p.z == plain.z;
            const bool stayed = p.x == before.x && p.y == before.y && p.z == before.z;
            ASSERT_TRUE(tookThePlainStep || stayed) << "frame " << frame;
            farthest = std::max(farthest, length(p));
        }
        EXPECT_LE(farthest, 3.0 * length(start));
    }
}

// A refused ride step leaves the rest of the frame alone: the spin keys,
// thrust and the position step from the velocity go on.
TEST_F(CameraFlight, RefusedRideLeavesTheRestOfTheFlight)
{
    frameDt = kTenthStep;
    const Vec3 start{2000.0, 2000.0, 2000.0};
    cameraPosition = start;
    cameraVelocity = Vec3{-10.0, 0.0, 5.0};
    hold({SDLK_RETURN, SDLK_a, SDLK_LEFT});
    flyCamera();
    const Vec3 view = viewOf(kStartOrientation);
    const Vec3 velocity{-10.0 + kTenthStep * 10.0 * view.x, kTenthStep * 10.0 * view.y,
                        5.0 + kTenthStep * 10.0 * view.z};
    expectNear(cameraVelocity, velocity, 1e-12);
    expectNear(cameraPosition, Vec3{2000.0 + velocity.x * kTenthStep, 2000.0 + velocity.y * kTenthStep,
                                    2000.0 + velocity.z * kTenthStep},
               1e-9);
    EXPECT_NEAR(spinRates.y, 0.10471976, 1e-7);
}

// The particle field advances last, once, with the frame's step.
TEST_F(CameraFlight, ParticlesAdvanceOncePerFrame)
{
    for (double dt : {0.0, 0.0625, kTenthStep}) {
        SCOPED_TRACE(testing::Message() << "dt " << dt);
        startFrame();
        frameDt = dt;
        const Vec3f starts[] = {{1, 2, 3}, {-5, 5, 5}, {0, 0, 0}, {0.5f, -4.25f, 2.0f}};
        const int indices[] = {0, 1, 2, kParticleCount - 1};
        for (int i = 0; i < 4; ++i) {
            particles[indices[i]].r = 0.9f;
            particles[indices[i]].position = starts[i];
        }
        flyCamera();
        for (int i = 0; i < 4; ++i) {
            Vec3f expected = starts[i];
            lorenzStep(expected);
            const Particle& p = particles[indices[i]];
            EXPECT_EQ(p.position.x, expected.x) << "particle " << indices[i];
            EXPECT_EQ(p.position.y, expected.y) << "particle " << indices[i];
            EXPECT_EQ(p.position.z, expected.z) << "particle " << indices[i];
            EXPECT_EQ(p.r, 0.9f);
        }
        if (dt == 0.0625) {
            EXPECT_NEAR(particles[0].position.x, 1.0109375, 1e-6);
            EXPECT_NEAR(particles[0].position.y, 2.0390625, 1e-6);
            EXPECT_NEAR(particles[0].position.z, 2.9984375, 1e-6);
            EXPECT_EQ(particles[1].position.x, -4.890625f);
            EXPECT_EQ(particles[1].position.y, 4.796875f);
            EXPECT_EQ(particles[1].position.z, 4.953125f);
        }
        if (dt == 0.0) {
            EXPECT_EQ(particles[0].position.x, 1.0f);
            EXPECT_EQ(particles[0].position.z, 3.0f);
        }
    }
}

} // namespace
