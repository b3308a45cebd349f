/*
 * Applies changed options to the running core. The foreground client must take them: when it
 * cannot be reached, the core is set up again and the call made once more, and a second such
 * failure becomes the returned error text. The background client is then given the same request,
 * and its being down or refusing the credentials does not fail the change.
 */
#include "core/grpc/core_client.h"
#include "core/grpc/grpc_error.h"
#include "core/service/core_service.h"

namespace vesk::core {

using foundation::Unit;

namespace {

// A gRPC error may carry no message; its code name then stands in.
std::string reasonText(const std::exception_ptr& reason) {
  if (const auto* grpc = asGrpcError(reason))
    return grpc->message().empty() ? grpc->codeName() : grpc->message();
  return foundation::errorText(reason);
}

}  // namespace

bool isCoreUnreachable(const std::exception_ptr& error) {
  const auto* grpc = asGrpcError(error);
  // Another gRPC code, such as a missed deadline, causes no restart: retryAfterCoreRestart
  // rethrows it.
  return grpc == nullptr || grpc->code() == kGrpcUnavailable;
}

// The base is built first, so both parameters are read for the text before they are moved into the
// members.
ForegroundCoreUnreachable::ForegroundCoreUnreachable(std::exception_ptr reason,
                                                     std::optional<std::string> heal)
    : std::runtime_error("ForegroundCoreUnreachable(" + foundation::errorText(reason) +
                         ", heal: " + heal.value_or("ok") + ")"),
      reason_(std::move(reason)),
      heal_(std::move(heal)) {}

std::string describeUnreachable(const ForegroundCoreUnreachable& error, const std::string& text) {
  return error.heal() ? "core did not start: " + *error.heal() : text;
}

QCoro::Task<std::optional<std::string>> CoreService::restartLocalCore(std::exception_ptr error) {
  auto self = shared_from_this();
  logger_.warning("the local core was unreachable; restarting it and retrying once",
                  foundation::errorText(error));
  // setupCore joins a set-up already under way, so concurrent failures share one restart; success
  // leaves a new foreground client in the holder.
  const CoreResult result = co_await setupCore();
  if (result) co_return std::nullopt;
  co_return std::optional<std::string>(result.error());
}

QCoro::Task<CoreResult> CoreService::changeOptionsTask(TunnelConfigOption options) {
  auto self = shared_from_this();
  logger_.debug("changing options");
  ncore::ChangeNimbrelSettingsRequest request;
  request.set_nimbrelsettingsjson(options.toJson().dump());

  std::weak_ptr<CoreService> weak = weak_from_this();
  ncore::CoreInfoResponse answer;
  std::optional<ForegroundCoreUnreachable> unreachable;
  try {
    // The foreground slot is read at each attempt: a restart puts a new client there.
    answer = co_await retryAfterCoreRestart<ncore::CoreInfoResponse>(
        [weak, request]() -> QCoro::Task<ncore::CoreInfoResponse> {
          auto self = weak.lock();
          if (!self) throw std::runtime_error("the core service is gone");
          auto client = self->clientHolder_.foreground();
          ncore::CoreInfoResponse answer = co_await client->changeNimbrelSettings(request);
          co_return answer;
        });
  } catch (const ForegroundCoreUnreachable& error) {
    unreachable = error;
  }
  if (unreachable) {
    const auto reason = reasonText(unreachable->reason());
    logger_.error("foreground core is unreachable", reason);
    co_return std::unexpected(describeUnreachable(
        *unreachable, "cannot reach the local core to apply settings: " + reason));
  }
  // EMPTY is taken as acceptance; another type comes back as failure text, its name and then the
  // message.
  if (answer.messagetype() != ncore::EMPTY)
    co_return std::unexpected(coreMessageTypeName(answer.messagetype()) + " " + answer.message());

  // Reached only once the foreground accepted. Unavailable and unauthenticated still count as
  // success; another error leaves the task as an exception, with the foreground change in place.
  try {
    auto client = clientHolder_.background();
    co_await client->changeNimbrelSettings(request);
  } catch (const GrpcError& error) {
    if (error.code() == kGrpcUnavailable)
      logger_.debug(std::string("background core is not started yet! ") + error.what());
    else if (error.code() == kGrpcUnauthenticated)
      logger_.warning("background core rejected the settings apply, continuing: " +
                      error.message());
    else
      throw;
  }
  co_return Unit{};
}

}  // namespace vesk::core
