// The stand-in core at the scale of a real subscription. For latency tests of 100, 1,000 and
// 5,000 outbounds on local listeners that accept at once, it prints the test's wall time against
// raw non-blocking connects to the same listeners in the same run, the bytes streamed to one
// group subscriber against one full group message, the process's peak RSS, the largest reported
// delay and whether the urltest group picked the fastest. Then how soon Start shows STARTED and
// Stop shows STOPPED on the state stream, with the local proxy on.
//
//   bench_core_latency [sizes...]   (default 100 1000 5000; VESK_BENCH_ROUNDS, default 3)

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core_connection.h"
#include "loaded_core.h"
#include "many_proxy_config.h"
#include "ncore.grpc.pb.h"
#include "random_token.h"
#include "stream_reader.h"
#include "support/loopback_servers.h"
#include "support/statistics.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using namespace vesk::standin_core::testing;
using vesk::bench::Clock;
using vesk::bench::LoopbackServers;
using vesk::bench::median;
using vesk::bench::millis;

void fail(const std::string& what) {
  std::fprintf(stderr, "bench_core_latency: %s\n", what.c_str());
  std::exit(1);
}

struct RawFigures {
  double wallMs = 0;
  double slowestMs = 0;  // the slowest single connect
};

// Every connect started at once, non-blocking, and waited for: the floor of a latency test.
RawFigures rawConnects(const LoopbackServers& listeners, int count) {
  std::vector<pollfd> polled;
  std::vector<Clock::time_point> started;
  const auto began = Clock::now();
  for (int i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) fail("out of descriptors for the raw connects");
    started.push_back(Clock::now());
    const auto& address = listeners.address(i);
    // Non-blocking: the connect is under way, which is all this needs.
    static_cast<void>(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    polled.push_back({fd, POLLOUT, 0});
  }
  RawFigures figures;
  std::size_t left = polled.size();
  while (left > 0) {
    if (::poll(polled.data(), polled.size(), 5000) <= 0) fail("raw connects did not complete");
    const auto now = Clock::now();
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      figures.slowestMs = std::max(figures.slowestMs, millis(now - started[i]));
      ::close(polled[i].fd);
      polled[i].fd = -1;
      --left;
    }
  }
  figures.wallMs = millis(Clock::now() - began);
  return figures;
}

// The core library loaded as the app loads it, set up on a free port with a data folder of its
// own, with a client.
class Core {
 public:
  Core() : port_(vesk::bench::freeLoopbackPort()), connection_(port_, token_) {
    const std::string error =
        library_.setup("127.0.0.1:" + std::to_string(port_), token_, data_.path());
    if (!error.empty()) fail("setup: " + error);
  }

  void settings(int mixedPort) const {
    ncore::CoreInfoResponse answer;
    if (!connection_.settings(R"({"mixed-port":)" + std::to_string(mixedPort) + "}", &answer).ok())
      fail("settings failed");
  }
  void start(const std::string& config) const {
    ncore::CoreInfoResponse answer;
    if (!connection_.start(config, "Bench", &answer).ok() || answer.messagetype() != ncore::EMPTY)
      fail("start refused: " + answer.message());
  }
  void stop() const {
    ncore::CoreInfoResponse answer;
    if (!connection_.stop(&answer).ok()) fail("stop failed");
  }
  void urlTest(const std::string& tag) const {
    ncommon::Response answer;
    if (!connection_.urlTest(tag, &answer).ok() || answer.code() != ncommon::OK)
      fail("url test refused: " + answer.message());
  }
  std::unique_ptr<StreamReader<ncore::CoreInfoResponse>> followStatus() const {
    return std::make_unique<StreamReader<ncore::CoreInfoResponse>>(
        streamContext(), [this](grpc::ClientContext& context) {
          return connection_.core().CoreInfoListener(&context, ncommon::Empty());
        });
  }
  std::unique_ptr<StreamReader<ncore::OutboundGroupList>> followGroups() const {
    return std::make_unique<StreamReader<ncore::OutboundGroupList>>(
        streamContext(), [this](grpc::ClientContext& context) {
          return connection_.core().OutboundsInfo(&context, ncommon::Empty());
        });
  }

 private:
  // A stream is followed for as long as the bench needs it.
  std::unique_ptr<grpc::ClientContext> streamContext() const {
    auto context = connection_.context();
    context->set_deadline(std::chrono::system_clock::time_point::max());
    return context;
  }

  LoadedCore library_;
  TempDir data_;
  std::string token_ = randomToken();
  std::uint16_t port_;
  CoreConnection connection_;
};

const ncore::OutboundGroup* automatic(const ncore::OutboundGroupList& list) {
  for (const auto& group : list.items()) {
    if (group.tag() == "auto") return &group;
  }
  return nullptr;
}

// Every member of "auto" tested at or after `since` (any test when `since` is empty).
bool testedSince(const ncore::OutboundGroupList& list, std::optional<std::int64_t> sinceNanos) {
  const auto* group = automatic(list);
  if (group == nullptr) return false;
  for (const auto& item : group->items()) {
    if (item.urltestdelay() == 0) return false;
    const auto at = item.urltesttime().seconds() * 1'000'000'000 + item.urltesttime().nanos();
    if (sinceNanos && at < *sinceNanos) return false;
  }
  return true;
}

std::int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

long peakRssKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

// Starts the peak over (Linux keeps it per process until told to forget it).
void resetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct TestFigures {
  double wallMs = 0;
  std::size_t bytes = 0;
  std::size_t fullMessage = 0;
  int largestDelay = 0;
  bool fastestSelected = false;
  long peakRssKib = 0;
};

std::optional<TestFigures> coreTest(const Core& core, const LoopbackServers& listeners, int count) {
  core.settings(0);
  core.start(manyProxyConfig(listeners.ports(), count));
  auto groups = core.followGroups();
  const auto patience = 120s;
  // The test of the start runs first; the figures are those of a test asked for afterwards.
  for (auto arrival = groups->nextArrival(patience);; arrival = groups->nextArrival(patience)) {
    if (!arrival) return std::nullopt;
    if (testedSince(arrival->message, std::nullopt)) break;
  }
  std::this_thread::sleep_for(200ms);
  while (groups->nextArrival(0s)) {
  }
  resetPeakRss();
  TestFigures figures;
  const auto began = Clock::now();
  const std::int64_t since = nowNanos();
  core.urlTest("auto");
  std::optional<ncore::OutboundGroupList> last;
  while (!last) {
    auto arrival = groups->nextArrival(patience);
    if (!arrival) return std::nullopt;
    const std::size_t bytes = arrival->message.ByteSizeLong();
    figures.bytes += bytes;
    if (testedSince(arrival->message, since)) {
      figures.wallMs = millis(arrival->at - began);
      figures.fullMessage = bytes;
      last = std::move(arrival->message);
    }
  }
  figures.peakRssKib = peakRssKib();
  const auto& group = *automatic(*last);
  int fastest = 65535;
  int picked = -1;
  for (const auto& item : group.items()) {
    figures.largestDelay = std::max(figures.largestDelay, item.urltestdelay());
    fastest = std::min(fastest, item.urltestdelay());
    if (item.tag() == group.selected()) picked = item.urltestdelay();
  }
  figures.fastestSelected = picked == fastest;
  core.stop();
  return figures;
}

void latencyFigures(const Core& core, const LoopbackServers& listeners,
                    const std::vector<int>& sizes, int rounds) {
  std::printf("%10s %10s %10s %7s %12s %12s %7s %10s %9s %9s %8s\n", "outbounds", "raw ms",
              "core ms", "ratio", "bytes", "one message", "ratio", "peak RSS", "max delay",
              "raw max", "fastest");
  for (const int count : sizes) {
    std::vector<double> raw;
    std::vector<double> slowestRaw;
    std::vector<TestFigures> tests;
    for (int round = 0; round < rounds; ++round) {
      const auto floor = rawConnects(listeners, count);
      raw.push_back(floor.wallMs);
      slowestRaw.push_back(floor.slowestMs);
      const auto figures = coreTest(core, listeners, count);
      if (!figures) {
        std::printf("%10d the core's test did not finish within 120 s\n", count);
        std::fflush(stdout);
        core.stop();
        break;
      }
      tests.push_back(*figures);
    }
    if (tests.empty()) continue;
    std::ranges::sort(tests, {}, &TestFigures::wallMs);
    const TestFigures& mid = tests[tests.size() / 2];
    const double floorMs = median(raw);
    int largest = 0;
    bool fastest = true;
    long peak = 0;
    for (const auto& t : tests) {
      largest = std::max(largest, t.largestDelay);
      fastest = fastest && t.fastestSelected;
      peak = std::max(peak, t.peakRssKib);
    }
    std::printf("%10d %10.2f %10.2f %6.2fx %12zu %12zu %6.2fx %7.1f MB %6d ms %6.2f ms %8s\n",
                count, floorMs, mid.wallMs, mid.wallMs / floorMs, mid.bytes, mid.fullMessage,
                static_cast<double>(mid.bytes) / mid.fullMessage, peak / 1024.0, largest,
                median(slowestRaw), fastest ? "yes" : "NO");
    std::fflush(stdout);
  }
  std::printf(
      "targets: core within 3x of raw; bytes within 4x of one message; max delay under 50 "
      "ms (raw connects under 5 ms); the fastest selected\n\n");
}

// Start -> STARTED and Stop -> STOPPED on the state stream, with the local proxy listening.
void stateFigures(const Core& core, const LoopbackServers& listeners, int rounds) {
  core.settings(vesk::bench::freeLoopbackPort());
  const std::string small = manyProxyConfig(listeners.ports(), 100);
  auto status = core.followStatus();
  auto waitFor = [&](ncore::CoreState state) -> std::optional<Clock::time_point> {
    for (;;) {
      auto arrival = status->nextArrival(10s);
      if (!arrival) return std::nullopt;
      if (arrival->message.corestate() == state) return arrival->at;
    }
  };
  if (!waitFor(ncore::STOPPED)) fail("no state on the stream");
  std::vector<double> started;
  std::vector<double> stopped;
  for (int i = 0; i < rounds; ++i) {
    auto began = Clock::now();
    core.start(small);
    const auto up = waitFor(ncore::STARTED);
    if (!up) fail("no STARTED");
    started.push_back(millis(*up - began));
    std::this_thread::sleep_for(50ms);
    began = Clock::now();
    core.stop();
    const auto down = waitFor(ncore::STOPPED);
    if (!down) fail("no STOPPED");
    stopped.push_back(millis(*down - began));
  }
  std::printf("Start -> STARTED: median %.2f ms, max %.2f ms (%d runs, local proxy on)\n",
              median(started), vesk::bench::worst(started), rounds);
  std::printf("Stop -> STOPPED:  median %.2f ms, max %.2f ms\n", median(stopped),
              vesk::bench::worst(stopped));
  std::printf("target: both under 5 ms\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The raw floor opens every connect at once.
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);

  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {100, 1000, 5000};
  const char* roundsText = std::getenv("VESK_BENCH_ROUNDS");
  const int rounds = roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 3;

  try {
    const LoopbackServers listeners;
    const Core core;
    latencyFigures(core, listeners, sizes, rounds);
    stateFigures(core, listeners, 20);
  } catch (const std::exception& error) {
    fail(error.what());
  }
  return 0;
}
