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

// Keeps the GL driver that the current context loaded in memory for the
// rest of the process. SDL unloads it when it shuts down, before the leak
// check at exit; the blocks its globals held would then read as leaks with
// no library to name, which no suppression can match. openTestWindow calls
// it; a test that opens its window another way calls it after that.
void keepGLDriverLoaded();

// The colour buffer as RGBA bytes, bottom row first (GL's order). Reads the
// default read buffer: one SDL 1.2 implementation renders into a
// framebuffer object, where naming GL_BACK is an error.
std::vector<uint8_t> readPixels(int width, int height);
