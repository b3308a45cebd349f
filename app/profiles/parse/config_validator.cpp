/*
 * Checks a configuration with the local core and returns the content the core answers with. The
 * steps run in a fixed order: the nesting bound, building the options with the profile's override,
 * applying them to the core, then the parse call. The first failure reported ends the run as a
 * ProfileInvalidConfig. The options go in before the parse, so the core has them when it reads the
 * configuration.
 */
#include "profiles/parse/config_validator.h"

#include "core/grpc/core_client.h"
#include "json/bounded_json.h"
#include "providers/providers.h"

namespace vesk::profiles {
QCoro::Task<std::expected<std::string, ProfileFailure>> ConfigValidator::validateConfig(
    std::string config, std::optional<std::string> profileOverride) {
  using Out = std::expected<std::string, ProfileFailure>;
  // The core reads the configuration too, but one nested past the bound is refused here, before
  // anything is handed on.
  if (auto depth = foundation::checkJsonDepth(config); !depth)
    co_return Out(std::unexpected(ProfileInvalidConfig{.message = std::move(depth.error())}));
  // Built before the core is called, so options that cannot be built leave the core's current ones
  // alone.
  auto options = options_->overrideConfigOptions(profileOverride);
  if (!options)
    co_return Out(std::unexpected(ProfileInvalidConfig{.configOptionFailure = options.error()}));
  const auto applied = co_await core_->changeOptionsTask(std::move(*options));
  if (!applied) co_return Out(std::unexpected(ProfileInvalidConfig{.message = applied.error()}));
  // Gives `config` away, so nothing below may read it; the text returned is the core's answer.
  auto validated = co_await validateWithCore(std::move(config));
  if (!validated)
    co_return Out(std::unexpected(ProfileInvalidConfig{.message = validated.error()}));
  co_return Out(std::move(*validated));
}

QCoro::Task<std::expected<std::string, std::string>> ConfigValidator::validateWithCore(
    std::string config) {
  using Out = std::expected<std::string, std::string>;
  ncore::ParseRequest request;
  request.set_content(std::move(config));
  request.set_debug(false);
  // The retried lambda holds a weak pointer, so it does not become another owner of the core
  // service.
  std::weak_ptr<core::CoreService> weak = core_;
  std::optional<core::ForegroundCoreUnreachable> unreachable;
  ncore::ParseResponse answer;
  try {
    // Every failed call counts as the core's absence here: one restart, one more try.
    auto parsing = core_->retryAfterCoreRestart<ncore::ParseResponse>(
        [weak, request]() -> QCoro::Task<ncore::ParseResponse> {
          // Locked anew for each attempt, then held across the co_await so the service cannot go
          // away during the call.
          auto core = weak.lock();
          if (!core) throw std::runtime_error("the core service is gone");
          // Fetched inside the lambda, so the try after a restart asks the holder again instead of
          // reusing an earlier client.
          auto client = core->clientHolder().foreground();
          ncore::ParseResponse parsed = co_await client->parse(request);
          co_return parsed;
        },
        [](const std::exception_ptr&) { return true; });
    answer = co_await std::move(parsing);
  } catch (const core::ForegroundCoreUnreachable& error) {
    // Copied because the caught object ends with the handler, while the error is built after it.
    // Exceptions of other types pass on to the awaiting caller.
    unreachable = error;
  }
  if (unreachable) {
    co_return Out(std::unexpected(core::describeUnreachable(
        *unreachable, "cannot reach the local core to validate the configuration: " +
                          foundation::errorText(unreachable->reason()))));
  }
  // A call that went through can still carry a refusal, which shows only in the response code. The
  // error text is the code's name, a space and the core's message.
  if (answer.responsecode() != ncommon::OK)
    co_return Out(std::unexpected(ncommon::ResponseCode_Name(answer.responsecode()) + " " +
                                  answer.message()));
  std::string content = answer.content();
  co_return Out(std::move(content));
}

foundation::FutureProvider<std::shared_ptr<ConfigValidator>> configValidatorProvider(
    "configValidatorProvider",
    [](foundation::Ref& ref) -> QCoro::Task<std::shared_ptr<ConfigValidator>> {
      // The validator is built only after the repository has been awaited, so it starts with both
      // dependencies in hand.
      auto core = ref.read(core::veskCoreServiceProvider);
      auto options = co_await ref.readFuture(core::configOptionRepositoryProvider);
      co_return std::make_shared<ConfigValidator>(std::move(core), std::move(options));
    });

}  // namespace vesk::profiles
