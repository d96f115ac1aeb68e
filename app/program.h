// The program's whole run from start-up to shut-down. Entry point:
// runProgram, which main calls and a test can drive in-process.
#pragma once

// Starts the clock's calibration, opens the window with GL, the projection
// and the particle field, ends the calibration, runs the event loop until
// the user quits, releases the glow texture and shuts SDL down. Returns the
// exit status of a normal quit, 0; the fatal conditions end the process
// from inside.
int runProgram();
