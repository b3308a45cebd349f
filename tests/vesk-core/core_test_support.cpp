#include "core_test_support.h"

#include "loopback_port.h"

#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "vesk_core.h"

namespace vesk::standin_core::testing {
namespace {

template <class F>
F symbol(void* handle, const char* name) {
  void* found = ::dlsym(handle, name);
  if (found == nullptr) throw std::runtime_error(std::string("no symbol ") + name);
  return reinterpret_cast<F>(found);
}

}  // namespace

std::uint16_t freePort() { return vesk::testing::freeLoopbackPort(); }

std::string randomToken() {
  static constexpr char alphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> pick(0, 61);
  std::string token;
  for (int i = 0; i < 100; ++i) token += alphabet[pick(random)];
  return token;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vesk-core-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScenarioFile::ScenarioFile(const std::string& json) {
  const auto file = dir_.path() / "scenario.json";
  std::ofstream(file) << json;
  ::setenv("VESK_CORE_SCENARIO", file.c_str(), 1);
}

ScenarioFile::~ScenarioFile() { ::unsetenv("VESK_CORE_SCENARIO"); }

LoadedCore::LoadedCore() {
  handle_ = ::dlopen(VESK_BIN_DIR "/libvesk-core.so", RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(::dlerror());
}

LoadedCore::~LoadedCore() { unload(); }

std::string LoadedCore::setup(const std::string& address, const std::string& token,
                              const std::filesystem::path& dataDir) {
  return setupRaw(dataDir.c_str(), address.c_str(), token.c_str());
}

std::string LoadedCore::setupRaw(const char* dataDir, const char* address, const char* token) {
  auto setupFn = symbol<VeskCoreSetup>(handle_, "setup");
  auto freeFn = symbol<VeskCoreFreeString>(handle_, "freeString");
  char* answer = setupFn(dataDir, dataDir, "/tmp", 3, address, token, 0, false);
  std::string text = answer != nullptr ? answer : "(null)";
  freeFn(answer);
  return text;
}

std::optional<std::string> LoadedCore::egressRouting() {
  auto egressFn = symbol<VeskCoreEgressRouting>(handle_, "veskEgressRouting");
  auto freeFn = symbol<VeskCoreFreeString>(handle_, "freeString");
  char* answer = egressFn();
  if (answer == nullptr) return std::nullopt;
  std::string text = answer;
  freeFn(answer);
  return text;
}

bool LoadedCore::unload() {
  if (handle_ == nullptr) return true;
  ::dlclose(handle_);
  handle_ = nullptr;
  void* still = ::dlopen(VESK_BIN_DIR "/libvesk-core.so", RTLD_NOW | RTLD_NOLOAD);
  if (still == nullptr) return true;
  ::dlclose(still);
  return false;
}

namespace {

std::shared_ptr<grpc::Channel> channelTo(std::uint16_t port, bool ownConnection) {
  grpc::ChannelArguments arguments;
  if (ownConnection) arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port),
                                   grpc::InsecureChannelCredentials(), arguments);
}

}  // namespace

CoreConnection::CoreConnection(std::uint16_t port, std::string token, bool ownConnection)
    : channel_(channelTo(port, ownConnection)),
      core_(ncore::Core::NewStub(channel_)),
      hello_(hello::Hello::NewStub(channel_)),
      token_(std::move(token)) {}

std::unique_ptr<grpc::ClientContext> CoreConnection::context() const {
  auto context = std::make_unique<grpc::ClientContext>();
  if (!token_.empty()) context->AddMetadata("authorization", "Bearer " + token_);
  context->set_deadline(std::chrono::system_clock::now() + 30s);
  return context;
}

grpc::Status CoreConnection::hello(std::string* message) const {
  grpc::ClientContext context;
  context.set_deadline(std::chrono::system_clock::now() + 5s);
  hello::HelloRequest request;
  request.set_name("test");
  hello::HelloResponse response;
  const auto status = hello_->SayHello(&context, request, &response);
  if (message != nullptr) *message = response.message();
  return status;
}

grpc::Status CoreConnection::start(const std::string& config, const std::string& name,
                                   ncore::CoreInfoResponse* answer) const {
  ncore::StartRequest request;
  request.set_configcontent(config);
  request.set_configname(name);
  return core_->Start(context().get(), request, answer);
}

grpc::Status CoreConnection::stop(ncore::CoreInfoResponse* answer) const {
  return core_->Stop(context().get(), ncommon::Empty(), answer);
}

grpc::Status CoreConnection::restart(const std::string& config, const std::string& name,
                                     ncore::CoreInfoResponse* answer) const {
  ncore::StartRequest request;
  request.set_configcontent(config);
  request.set_configname(name);
  request.set_delaystart(true);
  return core_->Restart(context().get(), request, answer);
}

grpc::Status CoreConnection::settings(const std::string& json,
                                      ncore::CoreInfoResponse* answer) const {
  ncore::ChangeNimbrelSettingsRequest request;
  request.set_nimbrelsettingsjson(json);
  return core_->ChangeNimbrelSettings(context().get(), request, answer);
}

grpc::Status CoreConnection::urlTest(const std::string& tag, ncommon::Response* answer) const {
  ncore::UrlTestRequest request;
  request.set_tag(tag);
  return core_->UrlTest(context().get(), request, answer);
}

grpc::Status CoreConnection::select(const std::string& group, const std::string& outbound,
                                    ncommon::Response* answer,
                                    std::chrono::milliseconds deadline) const {
  ncore::SelectOutboundRequest request;
  request.set_grouptag(group);
  request.set_outboundtag(outbound);
  auto context = this->context();
  context->set_deadline(std::chrono::system_clock::now() + deadline);
  return core_->SelectOutbound(context.get(), request, answer);
}

grpc::Status CoreConnection::parse(const std::string& content, ncore::ParseResponse* answer) const {
  ncore::ParseRequest request;
  request.set_content(content);
  return core_->Parse(context().get(), request, answer);
}

TcpListener::TcpListener() { fd_ = vesk::testing::listenOnLoopback(port_); }

TcpListener::~TcpListener() { ::close(fd_); }

LoopbackServer::LoopbackServer(std::function<void(int fd)> serve) {
  fd_ = vesk::testing::listenOnLoopback(port_);
  thread_ = std::jthread([this, serve = std::move(serve)](std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      serve(client);
      ::close(client);
    }
  });
}

LoopbackServer::~LoopbackServer() {
  thread_.request_stop();
  thread_.join();
  ::close(fd_);
}

void LoopbackServer::echo(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0 || ::send(fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) return;
  }
}

BlackHole::BlackHole() {
  // An accept queue of one, filled at once and never accepted: later handshakes are dropped.
  fd_ = vesk::testing::listenOnLoopback(port_, 0);
  filler_ = connectLoopback(port_);
}

BlackHole::~BlackHole() {
  ::close(filler_);
  ::close(fd_);
}

CountingServer::CountingServer() {
  fd_ = vesk::testing::listenOnLoopback(port_, 4096);
  thread_ = std::jthread([this](std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      ++accepted_;
      ::close(client);
    }
  });
}

CountingServer::~CountingServer() {
  thread_.request_stop();
  thread_.join();
  ::close(fd_);
}

int connectLoopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string sendAndRead(int fd, const std::string& request, std::chrono::milliseconds timeout) {
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string twoProxyConfig(std::uint16_t openPort, std::uint16_t closedPort) {
  const nlohmann::json config = {
      {"outbounds",
       {
           {{"type", "selector"}, {"tag", "select"}, {"outbounds", {"auto", kBerlin, "Closed"}}},
           {{"type", "urltest"}, {"tag", "auto"}, {"outbounds", {"Closed", kBerlin}}},
           {{"type", "vless"},
            {"tag", kBerlin},
            {"server", "127.0.0.1"},
            {"server_port", openPort}},
           {{"type", "trojan"},
            {"tag", "Closed"},
            {"server", "127.0.0.1"},
            {"server_port", closedPort}},
       }},
  };
  return config.dump();
}

std::string manyProxyConfig(const std::vector<std::uint16_t>& ports, int count) {
  nlohmann::json proxies = nlohmann::json::array();
  nlohmann::json tags = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    const std::string tag = "node-" + std::to_string(i);
    proxies.push_back({{"type", "vless"},
                       {"tag", tag},
                       {"server", "127.0.0.1"},
                       {"server_port", ports[static_cast<std::size_t>(i) % ports.size()]}});
    tags.push_back(tag);
  }
  nlohmann::json select = tags;
  select.insert(select.begin(), "auto");
  nlohmann::json outbounds = {
      {{"type", "selector"}, {"tag", "select"}, {"outbounds", select}},
      {{"type", "urltest"}, {"tag", "auto"}, {"outbounds", tags}},
  };
  outbounds.insert(outbounds.end(), proxies.begin(), proxies.end());
  return nlohmann::json{{"outbounds", outbounds}}.dump();
}

std::int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0;
  std::int64_t resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

}  // namespace vesk::standin_core::testing
