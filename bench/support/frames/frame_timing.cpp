/*
 * Drives a window for a set time by turning the event loop itself, while a stall probe, a step
 * timer and the frame signal report into local state.
 */
#include "support/frames/frame_timing.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTimer>

namespace vesk::bench {

FrameFigures measureFrames(QQuickWindow& window, const FramePhase& phase) {
  FrameFigures figures;
  StallProbe probe;
  QTimer stepper;
  stepper.setTimerType(Qt::PreciseTimer);
  stepper.setInterval(phase.stepMs);
  // The first step comes after one interval, not at the start: with 250 ms steps, at about 250,
  // 500 and 750 ms.
  QObject::connect(&stepper, &QTimer::timeout, phase.step);
  QElapsedTimer frame;
  frame.start();
  auto swapped = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
    figures.worstFrameMs =
        std::max(figures.worstFrameMs, static_cast<double>(frame.nsecsElapsed()) / 1e6);
    frame.restart();
    ++figures.frames;
  });
  probe.start();
  stepper.start();
  QDeadlineTimer deadline(phase.ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (phase.keepDrawing) window.update();
  }
  // The handler holds references to locals here, so it must be gone before they are.
  QObject::disconnect(swapped);
  figures.stalls = probe.stop();
  return figures;
}

}  // namespace vesk::bench
