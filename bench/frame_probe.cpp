// Preloaded into a program under measurement: writes "first-frame <ns> <waited ns>" to the
// descriptor named by VESK_BENCH_FRAME_FD once a Qt Quick window has presented a frame with
// content in it, an item that is visible and has a size: the time (CLOCK_MONOTONIC), and how long
// the main thread had been ready to run without a CPU to run on (the scheduler's run-queue wait),
// which a loaded machine adds. It needs nothing of the program.

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

std::atomic<bool> reported{false};

long long monotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// The main thread's run-queue wait so far, in ns (the second figure of its schedstat); 0 when the
// kernel keeps no such figures.
long long mainThreadWaitNanos() {
  std::FILE* stats = std::fopen("/proc/self/schedstat", "r");
  if (!stats) return 0;
  long long running = 0;
  long long waiting = 0;
  if (std::fscanf(stats, "%lld %lld", &running, &waiting) != 2) waiting = 0;
  std::fclose(stats);
  return waiting;
}

void report() {
  if (reported.exchange(true)) return;
  const char* fd = std::getenv("VESK_BENCH_FRAME_FD");
  if (!fd) return;
  const long long shown = monotonicNanos();
  char line[96];
  const int length =
      std::snprintf(line, sizeof line, "first-frame %lld %lld\n", shown, mainThreadWaitNanos());
  [[maybe_unused]] const auto written = ::write(std::atoi(fd), line, static_cast<size_t>(length));
}

bool hasContent(QQuickItem* item) {
  for (auto* child : item->childItems())
    if (child->isVisible() && child->width() > 0 && child->height() > 0) return true;
  return false;
}

// Watches every Qt Quick window the program shows.
class WindowWatcher : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show && !reported)
      if (auto* window = qobject_cast<QQuickWindow*>(object)) watch(window);
    return false;
  }

 private:
  static void watch(QQuickWindow* window) {
    if (window->property("veskBenchWatched").toBool()) return;
    window->setProperty("veskBenchWatched", true);
    auto shown = std::make_shared<std::atomic<bool>>(false);
    // The scene is inspected while the render loop holds the GUI thread still.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [window, shown] {
          if (hasContent(window->contentItem())) shown->store(true);
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [shown] {
          if (shown->load()) report();
        },
        Qt::DirectConnection);
  }
};

void installWatcher() { qApp->installEventFilter(new WindowWatcher); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installWatcher)
