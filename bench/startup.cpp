// Start-up figures of the real app (the Linux host, its app module and the stand-in core beside
// it) against the floor, an empty Qt Quick window built in the same tree: launch to first frame,
// for a first start (a data folder never used) and a warm start (one that has started before),
// and the peak and the idle resident memory, the idle one 5 s after launch. Every figure is the
// median over fresh processes; the targets are the ratios to the floor.
//
//   bench_startup [launches]   (default 5)
//
// The first frame is the first one a Qt Quick window presents with a visible item in it, as
// frame_probe (preloaded into each process) reports it. The core listens on its fixed port: run
// this where nothing else does (`unshare -n` gives a private loopback).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr auto kIdleAfter = 5s;
constexpr int kFrameTimeoutMs = 30000;

struct Launch {
  double firstFrameMs = 0;
  // The first frame less the time the main thread waited for a CPU until then.
  double unwaitedMs = 0;
  double peakMiB = 0;
  double idleMiB = 0;
};

long long monotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// VmHWM and VmRSS of a running process, in MiB.
std::pair<double, double> memoryOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  double peak = 0;
  double resident = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) peak = std::stod(line.substr(6)) / 1024.0;
    if (line.starts_with("VmRSS:")) resident = std::stod(line.substr(6)) / 1024.0;
  }
  return {peak, resident};
}

// Launches `program` with its data under `home`, waits for its first frame and, 5 s after the
// launch, takes its memory; then ends it.
std::optional<Launch> launch(const std::string& program, const std::string& home) {
  int frame[2];
  if (pipe2(frame, O_CLOEXEC) != 0) return std::nullopt;
  // Only the write end reaches the child.
  const int childEnd = dup(frame[1]);
  close(frame[1]);

  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable(*entry);
    if (!variable.starts_with("LD_PRELOAD=") && !variable.starts_with("XDG_DATA_HOME=") &&
        !variable.starts_with("XDG_CONFIG_HOME=") && !variable.starts_with("QT_QPA_PLATFORM="))
      variables.push_back(variable);
  }
  variables.push_back("LD_PRELOAD=" + std::string(VESK_BENCH_FRAME_PROBE));
  variables.push_back("VESK_BENCH_FRAME_FD=" + std::to_string(childEnd));
  variables.push_back("XDG_DATA_HOME=" + home + "/data");
  variables.push_back("XDG_CONFIG_HOME=" + home + "/config");
  variables.push_back("QT_QPA_PLATFORM=" + std::string(std::getenv("QT_QPA_PLATFORM")
                                                           ? std::getenv("QT_QPA_PLATFORM")
                                                           : "offscreen"));
  std::vector<char*> environment;
  environment.reserve(variables.size() + 1);
  for (auto& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string path = program;
  char* arguments[] = {path.data(), nullptr};
  const long long launched = monotonicNanos();
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, path.c_str(), &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  close(childEnd);
  if (spawned != 0) {
    close(frame[0]);
    return std::nullopt;
  }

  std::optional<Launch> result;
  pollfd waiting{frame[0], POLLIN, 0};
  char line[96] = {};
  long long shown = 0;
  long long waited = 0;
  if (poll(&waiting, 1, kFrameTimeoutMs) == 1 && read(frame[0], line, sizeof line - 1) > 0 &&
      std::sscanf(line, "first-frame %lld %lld", &shown, &waited) >= 1) {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(launched)) + kIdleAfter);
    const auto [peak, idle] = memoryOf(pid);
    result = Launch{(shown - launched) / 1e6, (shown - launched - waited) / 1e6, peak, idle};
  }
  close(frame[0]);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return result;
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

struct Figures {
  double firstFrameMs;
  double unwaitedMs;
  double peakMiB;
  double idleMiB;
};

// The figures of a series of launches: their medians.
class Series {
 public:
  void add(const Launch& launch) {
    frames_.push_back(launch.firstFrameMs);
    unwaited_.push_back(launch.unwaitedMs);
    peaks_.push_back(launch.peakMiB);
    idles_.push_back(launch.idleMiB);
  }
  Figures medians() const {
    return Figures{median(frames_), median(unwaited_), median(peaks_), median(idles_)};
  }

 private:
  std::vector<double> frames_, unwaited_, peaks_, idles_;
};

void printRow(const char* what, const Figures& figures, const Figures& floor) {
  std::printf("  %-22s %7.1f ms %5.2fx   peak %6.1f MiB %5.2fx   idle %6.1f MiB %5.2fx\n", what,
              figures.firstFrameMs, figures.firstFrameMs / floor.firstFrameMs, figures.peakMiB,
              figures.peakMiB / floor.peakMiB, figures.idleMiB, figures.idleMiB / floor.idleMiB);
}

}  // namespace

int main(int argc, char** argv) {
  const int launches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string app = QDir(VESK_BIN_DIR).filePath("VeskVPN").toStdString();
  // The warm starts share a data folder that has started once.
  QTemporaryDir warmHome;
  if (!launch(app, warmHome.path().toStdString())) {
    std::fprintf(stderr, "the app showed no first frame within %d s\n", kFrameTimeoutMs / 1000);
    return 1;
  }
  // The three take turns, so that what else the machine does weighs on each alike.
  Series floor, warm, first;
  for (int i = 0; i < launches; ++i) {
    QTemporaryDir floorHome, firstHome;
    const auto floorLaunch = launch(VESK_BENCH_EMPTY_WINDOW, floorHome.path().toStdString());
    const auto warmLaunch = launch(app, warmHome.path().toStdString());
    const auto firstLaunch = launch(app, firstHome.path().toStdString());
    if (!floorLaunch || !warmLaunch || !firstLaunch) {
      std::fprintf(stderr, "a launch showed no first frame within %d s\n", kFrameTimeoutMs / 1000);
      return 1;
    }
    floor.add(*floorLaunch);
    warm.add(*warmLaunch);
    first.add(*firstLaunch);
  }
  const auto base = floor.medians();
  std::printf(
      "startup: medians of %d launches each, in turns; first frame from launch, memory 5 s "
      "after it\n",
      launches);
  std::printf("  %-22s %7.1f ms          peak %6.1f MiB          idle %6.1f MiB\n",
              "empty Qt Quick window", base.firstFrameMs, base.peakMiB, base.idleMiB);
  printRow("app, warm start", warm.medians(), base);
  printRow("app, first start", first.medians(), base);
  // The machine's other work delays the app, which does more, more than the floor: these figures
  // leave out the main thread's waits for a CPU, so runs on a loaded machine compare.
  std::printf("  less the main thread's waits for a CPU:\n");
  std::printf("  %-22s %7.1f ms\n", "empty Qt Quick window", base.unwaitedMs);
  for (const auto& [what, series] :
       {std::pair{"app, warm start", &warm}, {"app, first start", &first}})
    std::printf("  %-22s %7.1f ms %5.2fx\n", what, series->medians().unwaitedMs,
                series->medians().unwaitedMs / base.unwaitedMs);
  std::printf("  targets: first frame within 4x the floor, memory within 2x\n");
  double load[3] = {};
  if (getloadavg(load, 3) == 3)
    std::printf("  load average while measured: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  return 0;
}
