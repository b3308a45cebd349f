#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace vesk::bench {

struct StallFigures {
  double worstMs = 0;    // the latest a tick came
  double worstAtMs = 0;  // when that tick came, from the start
  int over16 = 0;        // ticks more than 16 ms late
};

// A 60 Hz timer on the UI thread that records how late each tick fires.
class StallProbe {
 public:
  StallProbe();
  void start();
  StallFigures stop();

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  double expectedMs_ = 0;
  StallFigures figures_;
};

}  // namespace vesk::bench
