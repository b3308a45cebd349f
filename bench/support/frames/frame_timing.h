#pragma once

#include <functional>

#include "support/loop/stall_probe.h"

class QQuickWindow;

namespace vesk::bench {

struct FrameFigures {
  StallFigures stalls;
  double worstFrameMs = 0;
  int frames = 0;
};

// A stretch of a bench: `step` runs every `stepMs` for `ms`. `keepDrawing` asks the window for a
// frame at every turn of the loop, for a scene whose animation alone does not draw offscreen.
struct FramePhase {
  int ms = 0;
  int stepMs = 250;
  std::function<void()> step = [] {};
  bool keepDrawing = false;
};

// Runs the event loop through `phase` while a 60 Hz timer and the window's frames are timed.
FrameFigures measureFrames(QQuickWindow& window, const FramePhase& phase);

}  // namespace vesk::bench
