// The high-resolution clock: cycles of the processor's counter converted to
// seconds with a rate calibrated against the millisecond tick counter.
// Entry points: clockStart, clockCalibrate, clockSeconds.
//
// The calibration window is the whole start-up: clockStart before the window
// opens, clockCalibrate once the scene is ready. A window shorter than
// kClockMinCalibrationTicks makes the first clockSeconds sleep one second and
// calibrate again from the same start edge; nothing sleeps after that.
#pragma once

#include <cstdint>

constexpr int64_t kClockMinCalibrationTicks = 500;
constexpr uint32_t kClockRecalibrationSleepMs = 1000;

// Clock state, all zero at program start; written by clockStart,
// clockCalibrate and the first clockSeconds only.
extern uint64_t clockStartTick;   // tick of the start edge; 0: never started
extern uint64_t clockStartCycles; // cycle reading right after the start edge
extern int64_t clockEndTick;      // tick of the last end edge; -1: started lazily
extern double cyclesPerSecond;

// One read of the cycle counter.
uint64_t readCycleCounter();

// Spins until the tick counter changes and returns the new value.
uint64_t waitTickEdge();

void clockStart();
void clockCalibrate();

// Seconds since clockStart. Starts and calibrates the clock itself when that
// has not happened; once calibrated it is a counter read and a division.
double clockSeconds();
