// The program's outer loop: drain every pending event, then run one frame.
// Entry point: runEventLoop, which returns when the user quits.
#pragma once

// Handles every pending event. Returns false as soon as the user has quit:
// a quit event (the rest of the queue stays unread), or Escape seen after
// an event has been handled.
bool drainEvents();

// One frame: draw, fly and advance the field, swap, measure.
void runFrame();

void runEventLoop();
