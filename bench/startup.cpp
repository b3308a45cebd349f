// Start-up figures: the "bootstrap took" time and the peak resident memory of a start up to the
// first frame, each start in a fresh process, median over several runs.
//
//   bench_startup [runs]   (default 7)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "async/unhandled_errors.h"
#include "module/startup_sequence.h"
#include "plugin_registration.h"
#include "vesk/engine/view_host.h"

namespace {

// The "bootstrap took [<n>ms]" figure of the app log; -1 when it is not there.
long bootstrapFigure(const QString& home) {
  QFile log(QDir(home).filePath("Vesk VPN/VeskVPN/app.log"));
  if (!log.open(QIODevice::ReadOnly)) return -1;
  static const std::regex pattern(R"(bootstrap took \[(\d+)ms\])");
  const auto text = log.readAll().toStdString();
  std::smatch match;
  return std::regex_search(text, match, pattern) ? std::stol(match[1]) : -1;
}

// One start in this process; prints "<bootstrap ms> <peak RSS KiB>".
int runOnce(int argc, char** argv, const char* home) {
  qputenv("XDG_DATA_HOME", home);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  VeskEngineProperties properties{};
  auto* engine = VeskEngineCreate(&properties);
  VeskViewControllerCreate(1280, 720, engine);
  vesk::runner::registerPlugins(engine);
  bool done = false;
  // Queued behind the engine's own start, as the app module is started in the real program.
  QMetaObject::invokeMethod(
      &app,
      [&] {
        vesk::foundation::runDetached([](VeskEngineRef e, bool& finished) -> QCoro::Task<void> {
          co_await vesk::app::appMain(e, {});
          finished = true;
        }(engine, done));
      },
      Qt::QueuedConnection);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  if (!vesk::engine::viewHostOf(engine)->isFirstFrameAllowed()) {
    std::fprintf(stderr, "start-up failed before the first frame\n");
    std::_Exit(1);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Standard output carries the app's console log; the figures go to standard error.
  std::fprintf(stderr, "figures: %ld %ld\n", bootstrapFigure(home), usage.ru_maxrss);
  std::fflush(stderr);
  std::_Exit(0);
}

long median(std::vector<long> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--once") return runOnce(argc, argv, argv[2]);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  QTemporaryDir home;  // one data folder for all runs: every run after the first is a normal start
  std::vector<long> bootstrap, rss;
  for (int i = 0; i <= runs; ++i) {
    const std::string command = std::string(argv[0]) + " --once '" + home.path().toStdString() +
                                "' 2>&1 >/dev/null | grep '^figures: '";
    FILE* child = popen(command.c_str(), "r");
    long ms = -1, kib = -1;
    if (!child || std::fscanf(child, "figures: %ld %ld", &ms, &kib) != 2) {
      std::fprintf(stderr, "run %d failed\n", i);
      return 1;
    }
    pclose(child);
    if (i == 0) continue;  // the first start creates the files and migrates: not a normal start
    bootstrap.push_back(ms);
    rss.push_back(kib);
  }
  std::printf("startup: %d runs\n", runs);
  std::printf("  bootstrap took (median)   %ld ms   (target under 150 ms)\n", median(bootstrap));
  std::printf("  peak RSS to first frame   %.1f MB  (target under 90 MB)\n", median(rss) / 1024.0);
  return 0;
}
