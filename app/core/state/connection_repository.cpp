/*
 * Runs a connect as a chain of coroutine steps that report failure as a value, so the first
 * ConnectionFailure ends the chain. A connect goes through set-up, options, configuration and
 * start; a reconnect takes the same path without set-up and ends in a restart. The core must
 * accept the options before the configuration is resolved, and the launch itself goes through the
 * start guard. Status travels the other way, from the core's stream through a filter that is kept
 * per listener.
 */
#include "core/state/connection_repository.h"

#include "async/error_text.h"
#include "core/config/config_option_repository.h"
#include "core/connection/core_start_guard.h"
#include "core/service/core_service.h"
#include "preferences/preferences_providers.h"
#include "profiles/config/active_config.h"
#include "profiles/data/profile_providers.h"
#include "providers/providers.h"

namespace vesk::core {

using foundation::Unit;

namespace {

// Turns an exception caught in a step into a failure value that keeps only its text.
ConnectionFailure unexpectedOf(std::exception_ptr error) {
  return ConnectionUnexpected{foundation::errorText(error), std::nullopt};
}

// A free coroutine with parameters taken by value: they live in the coroutine's frame and stay
// valid across the co_await, even if the closure that made the call is gone.
QCoro::Task<CoreStartResult> startCore(std::shared_ptr<CoreService> core, std::string content,
                                       std::string name, bool disableMemoryLimit) {
  StartResult result = co_await core->startCoreTask(content, name, disableMemoryLimit);
  co_return result;
}

QCoro::Task<CoreStartResult> restartCore(std::shared_ptr<CoreService> core, std::string content,
                                         std::string name, bool disableMemoryLimit) {
  const CoreResult result = co_await core->restartCore(content, name, disableMemoryLimit);
  // The error is wrapped here because the guard expects a CoreStartResult from both launch
  // functions; the start already reports one.
  if (!result) co_return std::unexpected(ConnectionUnexpected{result.error(), std::nullopt});
  co_return Unit{};
}

}  // namespace

std::shared_ptr<ConnectionRepository> ConnectionRepository::create(
    foundation::Ref& ref, std::shared_ptr<CoreService> core) {
  auto repository = std::make_shared<ConnectionRepository>(ref.container(), std::move(core));
  // The dispose callback holds the repository weakly, so registering it does not prolong the
  // repository's life.
  std::weak_ptr<ConnectionRepository> weak = repository;
  ref.onDispose([weak] {
    if (auto live = weak.lock()) live->detach();
  });
  return repository;
}

ConnectionRepository::ConnectionRepository(foundation::ProviderContainer& container,
                                           std::shared_ptr<CoreService> core)
    : container_(&container),
      core_(std::move(core)),
      logger_(foundation::loggerFor<ConnectionRepository>()) {}

// Throws once detach() has cleared the pointer. The steps call this inside their try blocks, so a
// disposal during a co_await comes back as a failure value and not as a use of a dead container.
foundation::ProviderContainer& ConnectionRepository::container() const {
  if (container_ == nullptr) throw std::runtime_error("the connection repository was disposed");
  return *container_;
}

QCoro::Task<ConnectionResult> ConnectionRepository::setUpStep() {
  // Keeps the repository alive until the coroutine ends, so its members are still there after a
  // co_await even if the other owners let go. This needs an object owned by a shared_ptr, as
  // create() makes it.
  auto self = shared_from_this();
  // The flag is set only after the core reported success, so a failed set-up is tried again by the
  // next connect.
  if (isSetUp_) co_return Unit{};
  try {
    logger_.debug("setting up tunnel");
    const CoreResult result = co_await core_->setupCore();
    if (!result) co_return std::unexpected(ConnectionUnexpected{result.error(), std::nullopt});
    isSetUp_ = true;
    co_return Unit{};
  } catch (...) {
    co_return std::unexpected(unexpectedOf(std::current_exception()));
  }
}

QCoro::Task<ConnectionResult> ConnectionRepository::optionsStep(
    const profiles::ProfileEntity& profile) {
  auto self = shared_from_this();
  try {
    auto repository = co_await container().future(configOptionRepositoryProvider);
    auto options = repository->overrideConfigOptions(profiles::profileOverride(profile));
    if (!options)
      co_return std::unexpected(ConnectionInvalidConfigOption{std::nullopt, options.error()});
    // Options the core refused are not started with: the connect fails, and only options the core
    // took count as applied.
    const CoreResult applied = co_await core_->changeOptionsTask(*options);
    if (!applied) co_return std::unexpected(ConnectionUnexpected{applied.error(), std::nullopt});
    lastAppliedOptions_ = std::move(*options);
    co_return Unit{};
  } catch (const ConnectionFailureException& thrown) {
    // Unwrapped before the catch-all, so the specific kind of failure survives; the handler below
    // would flatten it into ConnectionUnexpected.
    co_return std::unexpected(thrown.failure());
  } catch (...) {
    co_return std::unexpected(unexpectedOf(std::current_exception()));
  }
}

QCoro::Task<std::expected<std::string, ConnectionFailure>> ConnectionRepository::configurationStep(
    const profiles::ProfileEntity& profile) {
  auto self = shared_from_this();
  try {
    auto preferences = co_await container().future(foundation::sharedPreferencesProvider);
    // Asks container() again after the wait above, so a disposal in the meantime is noticed here.
    auto profiles = co_await container().future(profiles::profileRepositoryProvider);
    auto resolved = co_await profiles::resolveActiveConfig(*preferences, *profiles,
                                                           profiles::profileId(profile), logger_);
    if (!resolved) co_return std::unexpected(ConnectionUnexpected{resolved.error(), std::nullopt});
    co_return std::move(resolved->config);
  } catch (...) {
    co_return std::unexpected(unexpectedOf(std::current_exception()));
  }
}

QCoro::Task<ConnectionResult> ConnectionRepository::connect(profiles::ProfileEntity profile,
                                                            bool disableMemoryLimit) {
  auto self = shared_from_this();
  // A failed set-up returns before any options reach the core.
  if (auto setUp = co_await setUpStep(); !setUp) co_return setUp;
  co_return co_await startStep(std::move(profile), disableMemoryLimit, StartKind::start);
}

QCoro::Task<ConnectionResult> ConnectionRepository::reconnect(profiles::ProfileEntity profile,
                                                              bool disableMemoryLimit) {
  auto self = shared_from_this();
  co_return co_await startStep(std::move(profile), disableMemoryLimit, StartKind::restart);
}

QCoro::Task<ConnectionResult> ConnectionRepository::startStep(profiles::ProfileEntity profile,
                                                              bool disableMemoryLimit,
                                                              StartKind kind) {
  auto self = shared_from_this();
  if (auto options = co_await optionsStep(profile); !options) co_return options;
  auto config = co_await configurationStep(profile);
  if (!config) co_return std::unexpected(config.error());

  std::shared_ptr<CoreStartGuard> guard;
  try {
    // Fetched after the awaited steps, when the container may already be detached; the catch turns
    // that into a failure value.
    guard = container().read(coreStartGuardProvider);
  } catch (...) {
    co_return std::unexpected(unexpectedOf(std::current_exception()));
  }
  auto core = core_;
  auto name = profiles::profileName(profile);
  // The action owns copies of the core, the name and the configuration, so it leans on no local or
  // member of this coroutine. The content is copied, not moved, into the launch call, which leaves
  // the closure intact if it is called again.
  CoreStartResult started = co_await guard->guardCoreStart(
      [core, content = std::move(*config), name, disableMemoryLimit, kind] {
        return kind == StartKind::start ? startCore(core, content, name, disableMemoryLimit)
                                        : restartCore(core, content, name, disableMemoryLimit);
      });
  co_return started;
}

// Works through core_ alone, so it depends neither on the container nor on the set-up flag.
QCoro::Task<ConnectionResult> ConnectionRepository::disconnect() {
  auto self = shared_from_this();
  const CoreResult stopped = co_await core_->stopCore();
  if (!stopped) co_return std::unexpected(ConnectionUnexpected{stopped.error(), std::nullopt});
  co_return Unit{};
}

foundation::Stream<ConnectionStatus> ConnectionRepository::watchConnectionStatus() {
  auto source = core_->watchStatus();
  return foundation::Stream<ConnectionStatus>(
      [source](foundation::StreamHandlers<ConnectionStatus> out) -> foundation::Subscription {
        // Created per listen, so listeners filter on their own history and a later one still gets
        // its first status.
        auto last = std::make_shared<std::optional<ConnectionStatus>>();
        auto onData = out.onData;
        return source.listen(
            [last, onData](const CoreStatus& status) {
              ConnectionStatus next = connectionStatusOf(status);
              if (*last && **last == next) return;
              // The dropped status is not stored in `last`. For disconnected, disconnecting,
              // disconnected the second is dropped here, and the third is then compared with the
              // first and dropped as a repeat, so the listener sees one disconnected.
              if (*last && isDisconnected(**last) &&
                  std::holds_alternative<ConnectionDisconnecting>(next))
                return;
              *last = next;
              if (onData) onData(next);
            },
            out.onError, out.onDone);
      });
}

foundation::Provider<std::shared_ptr<ConnectionRepository>> connectionRepositoryProvider(
    "connectionRepositoryProvider", [](foundation::Ref& ref) {
      // A rebuild makes a new repository, so the set-up flag and the applied options start afresh
      // with it.
      return ConnectionRepository::create(ref, ref.watch(veskCoreServiceProvider));
    });

}  // namespace vesk::core
