#include "core_test_support.h"

#include "loopback_port.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include <grpcpp/grpcpp.h>
#include <grpcpp/support/server_interceptor.h>

#include <QFile>

#include "hello.grpc.pb.h"
#include "ncore.grpc.pb.h"

#include "core/grpc/core_channel.h"
#include "core/grpc/core_client.h"
#include "core/grpc/grpc_error.h"
#include "core/native/core_library.h"
#include "directories/app_directories.h"

namespace vesk::core::testing {

std::uint16_t freePort() { return vesk::testing::freeLoopbackPort(); }

PortSquatter::PortSquatter() {
  // The socket listens before the constructor returns, so a test can use port() at once. The
  // thread gets its own copy of the descriptor.
  fd_ = vesk::testing::listenOnLoopback(port_);
  thread_ = std::jthread([fd = fd_](std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd waiting{fd, POLLIN, 0};
      // The 50 ms limit lets the loop see a stop request even when nobody connects; a timeout or a
      // poll error just goes round again.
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
  // Joined before the close, so the thread never polls or accepts on a descriptor number that has
  // been closed and perhaps handed out again.
  thread_.join();
  ::close(fd_);
}

struct ForeignCore::Parts {
  // Guards calls: gRPC's threads append to it while the test's thread reads.
  mutable std::mutex mutex;
  std::vector<Call> calls;

  class Greeter : public hello::Hello::Service {
    grpc::Status SayHello(grpc::ServerContext*, const hello::HelloRequest* request,
                          hello::HelloResponse* reply) override {
      // A request named "test" gets "Hello test".
      reply->set_message("Hello " + request->name());
      return grpc::Status::OK;
    }
  };

  // Sees the metadata of every call before the method runs, whatever the method.
  class Recorder : public grpc::experimental::Interceptor {
   public:
    Recorder(Parts& parts, std::string method) : parts_(parts), method_(std::move(method)) {}
    void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override {
      using grpc::experimental::InterceptionHookPoints;
      // gRPC calls an interceptor at several points of one call. Recording only at this one, where
      // the client's metadata has arrived, gives one entry per call.
      if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::POST_RECV_INITIAL_METADATA)) {
        Call call{method_, {}};
        // The keys and values are gRPC string references with no terminating zero, so they are
        // copied by length. The multimap keeps repeated keys.
        for (const auto& [key, value] : *methods->GetRecvInitialMetadata())
          call.metadata.emplace(std::string(key.data(), key.size()),
                                std::string(value.data(), value.size()));
        const std::lock_guard lock(parts_.mutex);
        parts_.calls.push_back(std::move(call));
      }
      // Needed at every hook point, recorded or not: without it the call would hang.
      methods->Proceed();
    }

   private:
    Parts& parts_;
    std::string method_;
  };

  class RecorderFactory : public grpc::experimental::ServerInterceptorFactoryInterface {
   public:
    explicit RecorderFactory(Parts& parts) : parts_(parts) {}
    grpc::experimental::Interceptor* CreateServerInterceptor(
        grpc::experimental::ServerRpcInfo* info) override {
      // gRPC takes ownership of the interceptor, one for each call.
      return new Recorder(parts_, info->method());
    }

   private:
    Parts& parts_;
  };

  Greeter greeter;
  // Every method of the core's service, each answering UNIMPLEMENTED after it is recorded.
  ncore::Core::Service core;
  // Declared last so that it is destroyed first: the server holds plain pointers to the services
  // above, and its interceptors write to calls under mutex.
  std::unique_ptr<grpc::Server> server;
};

ForeignCore::ForeignCore() : parts_(std::make_unique<Parts>()) {
  grpc::ServerBuilder builder;
  int port = 0;
  // Port 0 lets the system choose; the chosen number is written to port only by BuildAndStart, so
  // port_ is set after it.
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
  builder.RegisterService(&parts_->greeter);
  builder.RegisterService(&parts_->core);
  std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> recorders;
  recorders.push_back(std::make_unique<Parts::RecorderFactory>(*parts_));
  builder.experimental().SetInterceptorCreators(std::move(recorders));
  parts_->server = builder.BuildAndStart();
  // BuildAndStart reports failure as null. Throwing here skips the destructor, which would
  // otherwise call Shutdown on that null pointer.
  if (!parts_->server) throw std::runtime_error("the foreign core cannot listen");
  port_ = static_cast<std::uint16_t>(port);
}

ForeignCore::~ForeignCore() { parts_->server->Shutdown(); }

std::vector<ForeignCore::Call> ForeignCore::calls() const {
  // Returns a copy made under the lock, so the caller can walk it while further calls are being
  // recorded.
  const std::lock_guard lock(parts_->mutex);
  return parts_->calls;
}

bool waitUntilCoreGone(std::uint16_t port) {
  auto probe = [](std::uint16_t port) -> QCoro::Task<bool> {
    // Each probe opens its own channel, so its answer doesn't depend on the state of an earlier
    // connection.
    HelloClient hello(openCoreChannel("127.0.0.1", port));
    try {
      co_await hello.sayHello(hello::HelloRequest());
      co_return false;
    } catch (const GrpcError& error) {
      // Only UNAVAILABLE counts as gone; any other error is treated as a sign that something still
      // answers.
      co_return error.code() == kGrpcUnavailable;
    }
  };
  // The deadline is checked between probes, so a slow probe can run past it. A core still
  // answering by then gives false, not a test failure.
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
  // Set only after the file is written and closed, so a core that reads the variable finds the
  // whole scenario.
  qputenv("VESK_CORE_SCENARIO", path.toUtf8());
}

// Drops the variable but leaves the file, which goes with dir_. A test can clear early so that the
// next set-up runs unscripted; the destructor's second call then changes nothing.
void ScenarioFile::clear() { qunsetenv("VESK_CORE_SCENARIO"); }

TunnelConfigOption quietOptions() {
  TunnelConfigOption options;
  options.mixedPort = 0;
  return options;
}

bool isStarted(const CoreStatus& status) { return std::holds_alternative<CoreStarted>(status); }

void CoreServiceTest::SetUp() { setCoreLibraryFolder(VESK_BIN_DIR); }

void CoreServiceTest::TearDown() {
  // The service and its containers go before the library is released, since they still use the
  // core it runs.
  service_.reset();
  containers.clear();
  // Completions still on their way to the UI thread let go of their channels.
  vesk::testing::spinFor(50ms);
  // Each case sets up its own core; the library goes so the next case in this process can.
  releaseCoreLibraryForTests();
  // Undoes the folder a test may have pointed at a fixture or an empty directory.
  setCoreLibraryFolder({});
  qunsetenv("VESK_CORE_SCENARIO");
}

std::shared_ptr<CoreService> CoreServiceTest::makeService(int servicePort) {
  const int chosen = servicePort == 0 ? port : servicePort;
  // The container stays in the fixture until TearDown, so it outlives the call that made it. All
  // containers share one support folder, and the port is captured by value for the factory.
  containers.push_back(
      std::make_unique<foundation::ProviderContainer>(std::vector<foundation::Override>{
          foundation::appDirectoriesProvider.overrideWithValue(
              foundation::AppDirectories{dir.path(), dir.path(), dir.path()}),
          veskCoreServiceProvider.overrideWith(
              [chosen](foundation::Ref& ref) { return CoreService::create(ref, chosen); })}));
  auto made = containers.back()->read(veskCoreServiceProvider);
  // The first service made becomes the one service() and the helpers use; later ones are only
  // returned.
  if (!service_) service_ = made;
  return made;
}

void CoreServiceTest::setUpQuietCore() {
  // Keeps a service the test already made, for instance on another port.
  if (!service_) makeService();
  const auto setUp = vesk::testing::await(service_->setupCore());
  ASSERT_TRUE(setUp.has_value()) << setUp.error();
  const auto applied = vesk::testing::await(service_->changeOptionsTask(quietOptions()));
  ASSERT_TRUE(applied.has_value()) << applied.error();
}

void CoreServiceTest::startDirect() {
  const auto started = vesk::testing::await(service_->startCoreTask(kDirectConfig, "Home", true));
  ASSERT_TRUE(started.has_value()) << foundation::textOf(started.error());
  // The start's result and the status arrive separately, so a successful start is followed by a
  // wait for the status.
  ASSERT_TRUE(vesk::testing::spinUntil([&] { return isStarted(service_->status()); }));
}

int CoreServiceTest::countLogged(const std::string& logger, const std::string& message) const {
  int count = 0;
  // Both texts must match in full. Two set-ups that each find a running core give 2 for "core is
  // already started!".
  for (const auto& record : log.records())
    if (record.loggerName == logger && record.message == message) ++count;
  return count;
}

}  // namespace vesk::core::testing
