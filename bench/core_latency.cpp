// The stand-in core at the scale of a real subscription. For latency tests of 100, 1,000 and
// 5,000 outbounds on local listeners that accept at once, it prints the test's wall time against
// raw non-blocking connects to the same listeners in the same run, the bytes streamed to one
// group subscriber against one full group message, the process's peak RSS, the largest reported
// delay and whether the urltest group picked the fastest. Then how soon Start shows STARTED and
// Stop shows STOPPED on the state stream, with the local proxy on.
//
//   bench_core_latency [sizes...]   (default 100 1000 5000; VESK_BENCH_ROUNDS, default 3)

#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/grpcpp.h>
#include <nlohmann/json.hpp>

#include "hello.grpc.pb.h"
#include "ncore.grpc.pb.h"
#include "vesk_core.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kListeners = 8;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <class T>
T median(std::vector<T> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

void fail(const std::string& what) {
  std::fprintf(stderr, "bench_core_latency: %s\n", what.c_str());
  std::exit(1);
}

// Loopback listeners with room in their queues, accepting and closing on one thread.
class Listeners {
 public:
  Listeners() {
    for (int i = 0; i < kListeners; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in address{
          .sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          ::listen(fd, 4096) != 0)
        fail("cannot listen on loopback");
      socklen_t length = sizeof address;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
      fds_.push_back(fd);
      addresses_.push_back(address);
    }
    thread_ = std::jthread([this](std::stop_token stop) {
      std::vector<pollfd> polled;
      polled.reserve(fds_.size());
      for (int fd : fds_) polled.push_back({fd, POLLIN, 0});
      while (!stop.stop_requested()) {
        if (::poll(polled.data(), polled.size(), 20) <= 0) continue;
        for (const auto& p : polled) {
          if (p.revents == 0) continue;
          for (int client; (client = ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            ::close(client);
        }
      }
    });
  }
  ~Listeners() {
    thread_.request_stop();
    thread_.join();
    for (int fd : fds_) ::close(fd);
  }
  const sockaddr_in& address(int i) const { return addresses_[i % kListeners]; }
  int port(int i) const { return ntohs(address(i).sin_port); }

 private:
  std::vector<int> fds_;
  std::vector<sockaddr_in> addresses_;
  std::jthread thread_;
};

struct RawFigures {
  double wallMs = 0;
  double slowestMs = 0;  // the slowest single connect
};

// Every connect started at once, non-blocking, and waited for: the floor of a latency test.
RawFigures rawConnects(const Listeners& listeners, int count) {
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

std::string token() {
  static constexpr char alphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::string out;
  for (int i = 0; i < 100; ++i) out += alphabet[seed() % 62];
  return out;
}

std::uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return 0;
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Reads a server stream on its own thread and keeps what arrived with its time and size.
template <class T>
class Follower {
 public:
  struct Arrival {
    Clock::time_point at;
    std::size_t bytes;
    T message;
  };

  template <class Open>
  Follower(std::unique_ptr<grpc::ClientContext> context, Open open)
      : context_(std::move(context)), reader_(open(*context_)) {
    thread_ = std::thread([this] {
      T message;
      while (reader_->Read(&message)) {
        std::lock_guard lock(mutex_);
        arrivals_.push_back({Clock::now(), message.ByteSizeLong(), message});
        changed_.notify_all();
      }
      reader_->Finish();
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    });
  }
  ~Follower() {
    context_->TryCancel();
    thread_.join();
  }
  // The next arrival, or none after `timeout` or at the end of the stream.
  std::optional<Arrival> next(Clock::duration timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return !arrivals_.empty() || ended_; });
    if (arrivals_.empty()) return std::nullopt;
    Arrival out = std::move(arrivals_.front());
    arrivals_.pop_front();
    return out;
  }

 private:
  std::unique_ptr<grpc::ClientContext> context_;
  std::unique_ptr<grpc::ClientReader<T>> reader_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Arrival> arrivals_;
  bool ended_ = false;
};

// The core library loaded as the app loads it, set up on a free port, with a client.
class Core {
 public:
  Core() {
    library_ = ::dlopen(VESK_BIN_DIR "/libvesk-core.so", RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) fail(::dlerror());
    auto setup = reinterpret_cast<VeskCoreSetup>(::dlsym(library_, "setup"));
    auto release = reinterpret_cast<VeskCoreFreeString>(::dlsym(library_, "freeString"));
    data_ = std::filesystem::temp_directory_path() / ("vesk-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data_);
    token_ = token();
    const std::string address = "127.0.0.1:" + std::to_string(freePort());
    char* answer =
        setup(data_.c_str(), data_.c_str(), "/tmp", 3, address.c_str(), token_.c_str(), 0, false);
    const std::string error = answer;
    release(answer);
    if (!error.empty()) fail("setup: " + error);
    channel_ = grpc::CreateChannel(address, grpc::InsecureChannelCredentials());
    stub_ = ncore::Core::NewStub(channel_);
  }
  ~Core() {
    ::dlclose(library_);
    std::filesystem::remove_all(data_);
  }
  std::unique_ptr<grpc::ClientContext> context() const {
    auto context = std::make_unique<grpc::ClientContext>();
    context->AddMetadata("authorization", "Bearer " + token_);
    return context;
  }
  ncore::Core::Stub& stub() const { return *stub_; }

  void settings(int mixedPort) const {
    ncore::ChangeNimbrelSettingsRequest request;
    request.set_nimbrelsettingsjson(R"({"mixed-port":)" + std::to_string(mixedPort) + "}");
    ncore::CoreInfoResponse answer;
    if (!stub_->ChangeNimbrelSettings(context().get(), request, &answer).ok())
      fail("settings failed");
  }
  void start(const std::string& config) const {
    ncore::StartRequest request;
    request.set_configcontent(config);
    request.set_configname("Bench");
    ncore::CoreInfoResponse answer;
    if (!stub_->Start(context().get(), request, &answer).ok() ||
        answer.messagetype() != ncore::EMPTY)
      fail("start refused: " + answer.message());
  }
  void stop() const {
    ncore::CoreInfoResponse answer;
    if (!stub_->Stop(context().get(), ncommon::Empty(), &answer).ok()) fail("stop failed");
  }
  void urlTest(const std::string& tag) const {
    ncore::UrlTestRequest request;
    request.set_tag(tag);
    ncommon::Response answer;
    if (!stub_->UrlTest(context().get(), request, &answer).ok() || answer.code() != ncommon::OK)
      fail("url test refused: " + answer.message());
  }
  std::unique_ptr<Follower<ncore::CoreInfoResponse>> followStatus() const {
    return std::make_unique<Follower<ncore::CoreInfoResponse>>(
        context(),
        [this](grpc::ClientContext& c) { return stub_->CoreInfoListener(&c, ncommon::Empty()); });
  }
  std::unique_ptr<Follower<ncore::OutboundGroupList>> followGroups() const {
    return std::make_unique<Follower<ncore::OutboundGroupList>>(
        context(),
        [this](grpc::ClientContext& c) { return stub_->OutboundsInfo(&c, ncommon::Empty()); });
  }

 private:
  void* library_ = nullptr;
  std::filesystem::path data_;
  std::string token_;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<ncore::Core::Stub> stub_;
};

std::string config(const Listeners& listeners, int count) {
  nlohmann::json tags = nlohmann::json::array();
  nlohmann::json proxies = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    const std::string tag = "node-" + std::to_string(i);
    tags.push_back(tag);
    proxies.push_back({{"type", "vless"},
                       {"tag", tag},
                       {"server", "127.0.0.1"},
                       {"server_port", listeners.port(i)}});
  }
  nlohmann::json select = tags;
  select.insert(select.begin(), "auto");
  nlohmann::json outbounds = {{{"type", "selector"}, {"tag", "select"}, {"outbounds", select}},
                              {{"type", "urltest"}, {"tag", "auto"}, {"outbounds", tags}}};
  outbounds.insert(outbounds.end(), proxies.begin(), proxies.end());
  return nlohmann::json{{"outbounds", outbounds}}.dump();
}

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

std::optional<TestFigures> coreTest(const Core& core, const Listeners& listeners, int count) {
  core.settings(0);
  core.start(config(listeners, count));
  auto groups = core.followGroups();
  const auto patience = 120s;
  // The test of the start runs first; the figures are those of a test asked for afterwards.
  for (auto arrival = groups->next(patience);; arrival = groups->next(patience)) {
    if (!arrival) return std::nullopt;
    if (testedSince(arrival->message, std::nullopt)) break;
  }
  std::this_thread::sleep_for(200ms);
  while (groups->next(0s)) {
  }
  resetPeakRss();
  TestFigures figures;
  const auto began = Clock::now();
  const std::int64_t since = nowNanos();
  core.urlTest("auto");
  std::optional<ncore::OutboundGroupList> last;
  while (!last) {
    auto arrival = groups->next(patience);
    if (!arrival) return std::nullopt;
    figures.bytes += arrival->bytes;
    if (testedSince(arrival->message, since)) {
      figures.wallMs = millis(arrival->at - began);
      figures.fullMessage = arrival->bytes;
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

void latencyFigures(const Core& core, const Listeners& listeners, const std::vector<int>& sizes,
                    int rounds) {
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
void stateFigures(const Core& core, const Listeners& listeners, int rounds) {
  core.settings(freePort());
  const std::string small = config(listeners, 100);
  auto status = core.followStatus();
  auto waitFor = [&](ncore::CoreState state) -> std::optional<Clock::time_point> {
    for (;;) {
      auto arrival = status->next(10s);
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
              median(started), *std::ranges::max_element(started), rounds);
  std::printf("Stop -> STOPPED:  median %.2f ms, max %.2f ms\n", median(stopped),
              *std::ranges::max_element(stopped));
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

  Listeners listeners;
  Core core;
  latencyFigures(core, listeners, sizes, rounds);
  stateFigures(core, listeners, 20);
  return 0;
}
