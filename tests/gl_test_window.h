// A real SDL window with a GL context for the tests that need GL. Needs a
// display (the test command starts a virtual X server).
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <vector>

// Opens an OpenGL window of the given size with the program's video flags;
// false when no mode could be set. Calling it again changes the mode.
bool openTestWindow(int width, int height);

// Shuts SDL down.
void closeTestWindow();

// The colour buffer as RGBA bytes, bottom row first (GL's order). Reads the
// default read buffer: one SDL 1.2 implementation renders into a
// framebuffer object, where naming GL_BACK is an error.
std::vector<uint8_t> readPixels(int width, int height);
