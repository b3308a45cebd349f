#include "core/grpc/core_client.h"
#include "core/grpc/grpc_error.h"
#include "core/service/core_service.h"
#include "vesk/proto/debug_text.h"

namespace vesk::core {

using foundation::Stream;
using foundation::StreamHandlers;
using foundation::Subscription;
using foundation::Unit;

std::string coreMessageTypeName(int type) {
  if (!ncore::CoreMessageType_IsValid(type)) return std::to_string(type);
  return ncore::CoreMessageType_Name(static_cast<ncore::CoreMessageType>(type));
}

CoreStatus mapCoreInfo(const ncore::CoreInfoResponse& info) {
  switch (static_cast<int>(info.corestate())) {
    case ncore::STARTING:
      return CoreStarting{};
    case ncore::STARTED:
      return CoreStarted{};
    case ncore::STOPPING:
      return CoreStopping{};
    case ncore::STOPPED:
      break;
    default:
      throw std::runtime_error("unexpected status [" + proto::debugText(info) + "]");
  }
  std::optional<CoreAlert> alert;
  switch (static_cast<int>(info.messagetype())) {
    case ncore::EMPTY:
    case ncore::ALREADY_STOPPED:
      break;
    case ncore::START_COMMAND_SERVER:
      alert = CoreAlert::startCommandServer;
      break;
    case ncore::CREATE_SERVICE:
      alert = CoreAlert::createService;
      break;
    case ncore::START_SERVICE:
    case ncore::UNEXPECTED_ERROR:
    case ncore::INSTANCE_NOT_STOPPED:
    case ncore::INSTANCE_NOT_STARTED:
    case ncore::INSTANCE_NOT_FOUND:
    case ncore::ALREADY_STARTED:
      alert = CoreAlert::startService;
      break;
    default:
      alert = CoreAlert::emptyConfiguration;
      break;
  }
  // An empty message is no message: STOPPED with EMPTY is a plain stopped.
  return CoreStopped{
      alert, info.message().empty() ? std::nullopt : std::optional<std::string>(info.message())};
}

void CoreService::forgetStarted() {
  if (std::holds_alternative<CoreStarted>(status_)) status_ = CoreStopped{};
}

void CoreService::applyCoreInfo(const ncore::CoreInfoResponse& info) {
  CoreStatus mapped = mapCoreInfo(info);
  if (startUnderWay_ && isPlainStopped(mapped)) {
    logger_.debug("not yet started; a start is under way");
    return;
  }
  publishStatus(std::move(mapped));
}

void CoreService::listenCoreStatus(std::shared_ptr<CoreClient> client) {
  followNamed<ncore::CoreInfoResponse>("bgStatusListener",
                                       client->coreInfoListener(ncommon::Empty()),
                                       {.onData = &CoreService::statusMessage,
                                        .onError = &CoreService::statusFailed,
                                        .onDone = &CoreService::statusCompleted,
                                        .onCancel = &CoreService::statusCancelled});
}

// A message that cannot be mapped throws, which ends the stream like any other error.
void CoreService::statusMessage(const ncore::CoreInfoResponse& info) {
  logger_.debug("status", proto::debugText(info));
  forgetStarted();
  applyCoreInfo(info);
}

// The core ended the stream: it stopped.
void CoreService::statusCompleted() {
  logger_.debug("status listener completed");
  forgetStarted();
  ncore::CoreInfoResponse stopped;
  stopped.set_corestate(ncore::STOPPED);
  applyCoreInfo(stopped);
}

// The connection to the core broke (it crashed or went away): a tunnel that was starting, running
// or stopping is not any more, and saying so keeps the connection from staying at its last state.
void CoreService::statusFailed(std::exception_ptr error) {
  if (asGrpcError(error) == nullptr || std::holds_alternative<CoreStopped>(status_)) return;
  publishStatus(CoreStopped{CoreAlert::startService,
                            "the core stopped answering: " + foundation::errorText(error)});
}

void CoreService::statusCancelled() {
  logger_.debug("status listener cancelled");
  forgetStarted();
}

Stream<CoreStatus> CoreService::watchStatus() {
  std::weak_ptr<CoreService> weak = weak_from_this();
  return Stream<CoreStatus>([weak](StreamHandlers<CoreStatus> out) -> Subscription {
    auto self = weak.lock();
    if (!self) {
      if (out.onDone) out.onDone();
      return {};
    }
    try {
      self->listenCoreStatus(self->clientHolder_.background());
    } catch (const CoreClientNotInitialized&) {
      // No core was set up yet: the watcher learns it as the stream's error.
      if (out.onError) out.onError(std::current_exception());
      return {};
    }
    return self->statusSubject_.stream().listen(std::move(out.onData), std::move(out.onError),
                                                std::move(out.onDone));
  });
}

QCoro::Task<StartResult> CoreService::startCoreTask(std::string configContent,
                                                    std::string configName,
                                                    bool disableMemoryLimit) {
  auto self = shared_from_this();
  startUnderWay_ = true;
  StartResult result;
  try {
    result = co_await startCoreSteps(std::move(configContent), std::move(configName),
                                     disableMemoryLimit);
  } catch (...) {
    // A start that cannot even be sent is a failed start: the status must not stay at starting
    // and the error must not reach the interface as an exception.
    const auto error = std::current_exception();
    logger_.error("failed to start bg core: " + foundation::errorText(error));
    result = std::unexpected(ConnectionUnexpected{foundation::errorText(error), std::nullopt});
  }
  if (!result && std::holds_alternative<CoreStarting>(status_)) publishStatus(CoreStopped{});
  startUnderWay_ = false;
  co_return result;
}

QCoro::Task<StartResult> CoreService::startCoreSteps(std::string configContent,
                                                     std::string configName,
                                                     bool disableMemoryLimit) {
  auto self = shared_from_this();
  publishStatus(CoreStarting{});
  logger_.debug("starting");
  reopenCoreLogStream();

  ncore::StartRequest request;
  request.set_configcontent(configContent);
  request.set_configname(configName);
  request.set_disablememorylimit(disableMemoryLimit);
  auto client = clientHolder_.background();

  ncore::CoreInfoResponse answer;
  std::optional<GrpcError> failed;
  try {
    answer = co_await client->start(request);
  } catch (const GrpcError& error) {
    failed = error;
  }
  bumpRestartSignal();
  if (failed) {
    logger_.error(std::string("failed to start bg core: ") + failed->what());
    // A plain stop even when the status stream's own failure (the core going away) got in first:
    // the failed start is what the caller reports.
    publishStatus(CoreStopped{});
    co_return std::unexpected(ConnectionUnexpected{failed->code() == kGrpcUnavailable
                                                       ? "background core is not started yet!"
                                                       : "failed to start background core",
                                                   std::nullopt});
  }

  if (answer.messagetype() == ncore::ALREADY_STARTED) {
    // A core that runs already may never report another state; it is started.
    publishStatus(CoreStarted{});
    co_return Unit{};
  }
  if (answer.messagetype() == ncore::EMPTY) co_return Unit{};

  const std::string text =
      "failed to start core " + coreMessageTypeName(answer.messagetype()) + " " + answer.message();
  const bool denied = answer.message().find("denied") != std::string::npos;
  publishStatus(
      CoreStopped{denied ? CoreAlert::requestVPNPermission : CoreAlert::startFailed, text});
  co_return std::unexpected(*connectionFailureFromCoreStatus(status_));
}

QCoro::Task<CoreResult> CoreService::stopCore() {
  auto self = shared_from_this();
  logger_.debug("stopping");
  std::string failure;
  try {
    auto client = clientHolder_.background();
    co_await client->stop(ncommon::Empty());
  } catch (const GrpcError& error) {
    // A core that closes the connection while it stops, or that is not there, has stopped.
    if (error.code() == kGrpcUnknown && error.message().find("HTTP/2") == std::string::npos) {
      logger_.error(std::string("failed to stop bg core: ") + error.what());
      failure = error.message().empty() ? std::string("failed to stop core: ") + error.what()
                                        : error.message();
    }
  } catch (const std::exception& error) {
    // No client yet, for one: nothing runs that could be stopped.
    logger_.error(std::string("failed to stop bg core: ") + error.what());
  }
  publishStatus(CoreStopped{});
  if (!failure.empty()) co_return std::unexpected(std::move(failure));
  co_return Unit{};
}

QCoro::Task<CoreResult> CoreService::restartCore(std::string configContent, std::string configName,
                                                 bool disableMemoryLimit) {
  auto self = shared_from_this();
  logger_.debug("restarting");
  ncore::StartRequest request;
  request.set_configcontent(configContent);
  request.set_configname(configName);
  request.set_disablememorylimit(disableMemoryLimit);
  request.set_delaystart(true);
  auto client = clientHolder_.background();
  try {
    const ncore::CoreInfoResponse answer = co_await client->restart(request);
    if (answer.messagetype() != ncore::EMPTY)
      co_return std::unexpected(coreMessageTypeName(answer.messagetype()) + " " + answer.message());
    co_return Unit{};
  } catch (const GrpcError& error) {
    logger_.error(std::string("failed to restart bg core: ") + error.what());
    // Only a connection the core reset while restarting counts as done; a core that is not
    // there (14) or refused the call did not restart.
    if (error.code() == kGrpcUnknown && error.message().find("HTTP/2 error") != std::string::npos)
      co_return Unit{};
    co_return std::unexpected(error.message().empty() ? error.codeName() : error.message());
  }
}

}  // namespace vesk::core
