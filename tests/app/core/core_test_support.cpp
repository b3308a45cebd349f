#include "core_test_support.h"

#include "loopback_port.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>

#include "core/grpc/core_channel.h"
#include "core/grpc/core_client.h"
#include "core/grpc/grpc_error.h"
#include "core/native/core_library.h"
#include "directories/app_directories.h"

namespace vesk::core::testing {

std::uint16_t freePort() { return vesk::testing::freeLoopbackPort(); }

PortSquatter::PortSquatter() {
  fd_ = vesk::testing::listenOnLoopback(port_);
  thread_ = std::jthread([fd = fd_](std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd waiting{fd, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept(fd, nullptr, nullptr);
      if (client >= 0) ::close(client);
    }
  });
}

SilentListener::SilentListener() { fd_ = vesk::testing::listenOnLoopback(port_); }
SilentListener::~SilentListener() { ::close(fd_); }

PortSquatter::~PortSquatter() {
  thread_.request_stop();
  thread_.join();
  ::close(fd_);
}

bool waitUntilCoreGone(std::uint16_t port) {
  auto probe = [](std::uint16_t port) -> QCoro::Task<bool> {
    HelloClient hello(openCoreChannel("127.0.0.1", port));
    try {
      co_await hello.sayHello(hello::HelloRequest());
      co_return false;
    } catch (const GrpcError& error) {
      co_return error.code() == kGrpcUnavailable;
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (vesk::testing::await(probe(port))) return true;
    vesk::testing::spinFor(20ms);
  }
  return false;
}

ScenarioFile::ScenarioFile(const std::string& json) {
  const QString path = dir_.filePath("scenario.json");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the scenario");
  file.write(QByteArray::fromStdString(json));
  file.close();
  qputenv("VESK_CORE_SCENARIO", path.toUtf8());
}

void ScenarioFile::clear() { qunsetenv("VESK_CORE_SCENARIO"); }

TunnelConfigOption quietOptions() {
  TunnelConfigOption options;
  options.mixedPort = 0;
  return options;
}

bool isStarted(const CoreStatus& status) { return std::holds_alternative<CoreStarted>(status); }

void CoreServiceTest::SetUp() { setCoreLibraryFolder(VESK_BIN_DIR); }

void CoreServiceTest::TearDown() {
  service_.reset();
  containers.clear();
  // Completions still on their way to the UI thread let go of their channels.
  vesk::testing::spinFor(50ms);
  // Each case sets up its own core; the library goes so the next case in this process can.
  releaseCoreLibraryForTests();
  setCoreLibraryFolder({});
  qunsetenv("VESK_CORE_SCENARIO");
}

std::shared_ptr<CoreService> CoreServiceTest::makeService(int servicePort) {
  const int chosen = servicePort == 0 ? port : servicePort;
  containers.push_back(
      std::make_unique<foundation::ProviderContainer>(std::vector<foundation::Override>{
          foundation::appDirectoriesProvider.overrideWithValue(
              foundation::AppDirectories{dir.path(), dir.path(), dir.path()}),
          veskCoreServiceProvider.overrideWith(
              [chosen](foundation::Ref& ref) { return CoreService::create(ref, chosen); })}));
  auto made = containers.back()->read(veskCoreServiceProvider);
  if (!service_) service_ = made;
  return made;
}

void CoreServiceTest::setUpQuietCore() {
  if (!service_) makeService();
  const auto setUp = vesk::testing::await(service_->setupCore());
  ASSERT_TRUE(setUp.has_value()) << setUp.error();
  const auto applied = vesk::testing::await(service_->changeOptionsTask(quietOptions()));
  ASSERT_TRUE(applied.has_value()) << applied.error();
}

void CoreServiceTest::startDirect() {
  const auto started = vesk::testing::await(service_->startCoreTask(kDirectConfig, "Home", true));
  ASSERT_TRUE(started.has_value()) << foundation::textOf(started.error());
  ASSERT_TRUE(vesk::testing::spinUntil([&] { return isStarted(service_->status()); }));
}

int CoreServiceTest::countLogged(const std::string& logger, const std::string& message) const {
  int count = 0;
  for (const auto& record : log.records())
    if (record.loggerName == logger && record.message == message) ++count;
  return count;
}

}  // namespace vesk::core::testing
