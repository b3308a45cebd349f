/*
 * Puts the core service behind results that carry a ProxyFailure instead of throwing. One-off
 * commands go through runCoreTask, streams through mapStreamToEither with a mapper that also logs.
 * Failures of commands are not logged here, so that is left to the caller.
 */
#include "core/outbounds/proxy_repository.h"

#include "core/service/core_service.h"
#include "providers/providers.h"

namespace vesk::core {

namespace {

ProxyFailure unexpectedOf(std::exception_ptr error) {
  return ProxyUnexpected{foundation::errorText(error), std::nullopt};
}

// Joins the two ways a core task can fail, an error text in its result and a thrown exception,
// into one ProxyUnexpected. The task is taken by value, so the coroutine owns it while it waits.
QCoro::Task<ProxyResult> runCoreTask(QCoro::Task<CoreResult> task) {
  try {
    const CoreResult result = co_await std::move(task);
    if (!result) co_return std::unexpected(ProxyUnexpected{result.error(), std::nullopt});
    co_return foundation::Unit{};
  } catch (...) {
    co_return std::unexpected(unexpectedOf(std::current_exception()));
  }
}

// The returned function runs when a stream fails, long after this call has ended, so it owns its
// copy of the message.
std::function<ProxyFailure(std::exception_ptr)> loggingMapper(std::string message) {
  return [message = std::move(message)](std::exception_ptr error) {
    foundation::loggerFor<ProxyRepository>().error(message, foundation::errorText(error));
    return unexpectedOf(error);
  };
}

}  // namespace

QCoro::Task<ProxyResult> ProxyRepository::urlTest(std::string groupTag) {
  // A local reference keeps the core service alive while the coroutine is suspended, even if the
  // repository is destroyed meanwhile. The tags are taken by value for the same reason.
  auto core = core_;
  ProxyResult result = co_await runCoreTask(core->urlTestTask(std::move(groupTag)));
  co_return result;
}

QCoro::Task<ProxyResult> ProxyRepository::selectOutbound(std::string groupTag,
                                                         std::string outboundTag) {
  auto core = core_;
  ProxyResult result =
      co_await runCoreTask(core->selectOutboundTask(std::move(groupTag), std::move(outboundTag)));
  co_return result;
}

foundation::Stream<ProxyEither<std::optional<ncore::OutboundGroup>>> ProxyRepository::watchGroup() {
  return mapStreamToEither(core_->watchGroupFromCore(), loggingMapper("error watching proxies"));
}

foundation::Stream<ProxyEither<std::vector<ncore::OutboundGroup>>>
ProxyRepository::watchActiveProxies() {
  return mapStreamToEither(core_->watchActiveGroups(),
                           loggingMapper("error watching active proxies"));
}

foundation::Provider<std::shared_ptr<ProxyRepository>> proxyRepositoryProvider(
    "proxyRepositoryProvider", [](foundation::Ref& ref) {
      // The service is watched, so the repository is tied to the current one and not to the first
      // it was given.
      return std::make_shared<ProxyRepository>(ref.watch(veskCoreServiceProvider));
    });

}  // namespace vesk::core
