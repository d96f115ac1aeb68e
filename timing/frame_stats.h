// Per-frame time step and the frame-rate caption. Entry point:
// updateFrameStats, once per frame after the buffer swap.
#pragma once

#include <sstream>

// Step in seconds for the next frame's controls and flow: the measured frame
// time rounded to float, at most 0.1; 0 until the first measurement.
extern double frameDt;

// Statistics since the last caption refresh; written only by
// recordFrameTime.
extern double previousFrameTime;
extern int frameCount;
extern float maxFrameDt;
extern float minFrameDt;
extern double lastCaptionTime;

constexpr float kFrameDtClamp = 0.1f;
constexpr double kCaptionInterval = 0.2;
constexpr float kMaxFrameDtStart = -1.0f;
constexpr float kMinFrameDtStart = 100000.0f;
constexpr int kCaptionPrecision = 4;

// Takes the clock reading t (seconds) of the frame that just ended, sets
// frameDt and the statistics, and when more than kCaptionInterval has passed
// since the last refresh composes the new caption and returns it (valid
// until the next refresh). Returns null when the caption stays as it is.
const char* recordFrameTime(double t);

// Reads the clock, records the frame and sets the window caption when it
// has been refreshed.
void updateFrameStats();
