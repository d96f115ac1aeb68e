// The window and its GL context. Entry points: initVideo at start-up,
// resizeVideo for each resize event, quitWithMessage for fatal conditions.
#pragma once

#include <SDL.h>

constexpr int kInitialWidth = 800;
constexpr int kInitialHeight = 500;
constexpr int kBitsPerPixel = 32;
constexpr Uint32 kVideoFlags = SDL_OPENGL | SDL_RESIZABLE;

constexpr int kExitFatal = 2;     // no video mode, missing GL extension or entry point
constexpr int kExitNoMemory = 3;  // the glow image could not be allocated

// The surface SDL granted for the current mode; only w and h are read.
extern SDL_Surface* screenSurface;

// Writes message and a flushed line end to standard output, shuts SDL down
// and ends the process with status.
[[noreturn]] void quitWithMessage(const char* message, int status);

// SDL, the 800 x 500 window, its caption, the GL set-up, the projection for
// the size granted, and the particle field.
void initVideo();

// Follows a resize: the glow texture is released while the old context is
// current, the new mode is set, and GL and the projection are set up anew.
void resizeVideo(int width, int height);
