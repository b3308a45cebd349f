#include "core/service/core_service.h"

#include <QTcpServer>

#include "core/grpc/core_channel.h"
#include "core/grpc/core_client.h"
#include "core/grpc/grpc_error.h"
#include "core/native/core_library.h"
#include "core/service/core_restart_signal.h"
#include "directories/app_directories.h"
#include "providers/providers.h"
#include "vesk/proto/debug_text.h"

namespace vesk::core {

using foundation::Unit;

std::shared_ptr<CoreService> CoreService::create(foundation::Ref& ref, int port) {
  auto service = std::make_shared<CoreService>(ref.container(), port);
  std::weak_ptr<CoreService> weak = service;
  ref.onDispose([weak] {
    if (auto live = weak.lock()) live->detach();
  });
  return service;
}

CoreService::CoreService(foundation::ProviderContainer& container, int port)
    : container_(&container), logger_(foundation::loggerFor<CoreService>()), clientHolder_(port) {}

CoreService::~CoreService() {
  // The streams' handlers hold weak references only, so cancelling here reaches nothing of ours.
  auto open = std::move(subscriptions_);
  for (auto& [name, entry] : open)
    if (entry) entry->subscription.cancel();
}

QCoro::Task<CoreResult> CoreService::setupCore() {
  auto self = shared_from_this();
  auto run = setupOnce_;
  if (!run) {
    run = std::make_shared<SetupRun>();
    setupOnce_ = run;
    driveSetupRun(run);
  }
  while (!run->done) co_await run->waiters.wait();
  co_return CoreResult(run->result);
}

QCoro::Task<void> CoreService::driveSetupRun(std::shared_ptr<SetupRun> run) {
  auto self = shared_from_this();
  CoreResult result = co_await coreSetupRun();
  run->result = std::move(result);
  run->done = true;
  if (setupOnce_ == run) setupOnce_.reset();
  run->waiters.wakeAll();
}

QCoro::Task<CoreResult> CoreService::coreSetupRun() {
  auto self = shared_from_this();
  try {
    std::string failure = co_await startCoreHost();
    if (!failure.empty()) co_return std::unexpected(std::move(failure));
    listenCoreLogs("fg", clientHolder_.foreground());
    publishStatus(CoreStatus(status_));
    listenCoreStatus(clientHolder_.background());
    co_return Unit{};
  } catch (...) {
    co_return std::unexpected(foundation::errorText(std::current_exception()));
  }
}

namespace {
// How long the liveness probe waits for an answer, and how long a core just set up may take.
constexpr std::chrono::milliseconds kHelloProbeTimeout{2000};
constexpr std::chrono::milliseconds kStartedCoreTimeout{10000};

// Whether this process could listen on the loopback port now.
bool portIsFree(int port) {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
}
}  // namespace

QCoro::Task<std::string> CoreService::startCoreHost() {
  auto self = shared_from_this();
  if (container_ == nullptr) throw std::runtime_error("the core service was disposed");
  const foundation::AppDirectories directories =
      co_await container_->future(foundation::appDirectoriesProvider);
  const auto holderLogger = foundation::namedLogger("CoreClientHolder");
  const int port = clientHolder_.port();

  HelloClient probe(openCoreChannel("127.0.0.1", port));
  hello::HelloRequest hello;
  hello.set_name("test");
  bool answered = false;
  try {
    // Something that takes the connection but never answers must not hold start-up: past the
    // deadline it counts as nothing answering, and set-up then reports the port as taken.
    const hello::HelloResponse reply =
        co_await probe.sayHello(hello, CoreCallOptions{.timeout = kHelloProbeTimeout});
    static_cast<void>(reply);
    answered = true;
  } catch (const GrpcError&) {
    // Refused, reset or past the deadline: no core answers there.
    answered = false;
  }

  // The core runs inside this process: a core this process did not set up is another program,
  // which gets neither the token nor a configuration however it answers.
  const std::string address = "127.0.0.1:" + std::to_string(port);
  auto& bindings = coreNativeBindings();
  const bool ownCore = bindings.hasSetUp(address);
  if (answered && ownCore) {
    holderLogger.info("core is already started!");
  } else {
    // Blocks the UI thread until the core answers; the single flight keeps it to one call.
    std::string failure =
        bindings.setup(directories.supportDir.toStdString(), directories.dataDir.toStdString(),
                       directories.tempDir.toStdString(), 3, address, coreSetupToken(), 0, false);
    if (!failure.empty()) {
      if (!ownCore && !portIsFree(port)) co_return std::string(kForeignPortHolder);
      co_return failure;
    }
    // A channel whose connection was just refused waits out its reconnect back-off before it
    // tries again, so the second probe goes over a fresh one.
    HelloClient secondProbe(openCoreChannel("127.0.0.1", port));
    const hello::HelloResponse greeting =
        co_await secondProbe.sayHello(hello, CoreCallOptions{.timeout = kStartedCoreTimeout});
    holderLogger.info(proto::debugText(greeting));
  }

  // The same address as the probe: the core listens on IPv4 loopback only.
  clientHolder_.setClient(
      std::make_shared<CoreClient>(openCoreChannel("127.0.0.1", port), coreSetupToken()));
  co_return std::string();
}

void CoreService::publishStatus(CoreStatus status) {
  status_ = std::move(status);
  statusSubject_.add(status_);
}

int CoreService::bumpRestartSignal() {
  if (container_ == nullptr) return 0;
  return container_->notifier(coreRestartSignalProvider)->increment();
}

foundation::Provider<std::shared_ptr<CoreService>> veskCoreServiceProvider(
    "veskCoreServiceProvider", [](foundation::Ref& ref) { return CoreService::create(ref); });

foundation::StreamProvider<CoreStatus> coreStatusProvider(
    "coreStatusProvider",
    [](foundation::Ref& ref) { return ref.watch(veskCoreServiceProvider)->statusUpdates(); });

}  // namespace vesk::core
