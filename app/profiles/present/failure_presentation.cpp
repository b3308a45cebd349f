/*
 * Turns failures into the title and detail a screen shows. An exception_ptr enters through its
 * presentFailure overload, which finds the carried type and hands the failure inside to the
 * overload for that type; failures that wrap a configuration option failure are followed one level
 * further in. The branches end in titled, which looks up the title, drops an empty detail and
 * keeps the key beside the translated text.
 */
#include "profiles/present/failure_presentation.h"

#include "async/error_text.h"
#include "core/grpc/grpc_error.h"
#include "logging/logger.h"

namespace vesk::profiles {
namespace {

FailurePresentation titled(const i18n::TextTree& texts, std::string_view key,
                           std::optional<std::string> message = std::nullopt) {
  // Lets callers pass a message without testing it: an empty one counts as no detail.
  if (message && message->empty()) message.reset();
  return FailurePresentation{uiText(texts, key), std::move(message), std::string(key)};
}

// Anything without a presentation of its own.
FailurePresentation unexpectedText(const i18n::TextTree& texts, std::string text) {
  return titled(texts, "errors.unexpected", std::move(text));
}

// Joins several lambdas into one callable for std::visit. A variant alternative that no lambda
// accepts stops the build, so a new failure type has to be given its words here.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

std::string uiText(const i18n::TextTree& texts, std::string_view key) {
  // A key that is missing, or that leads to something other than a plain text, falls through to
  // the key itself, so a title shows "errors.unexpected" and not a blank.
  if (const auto value = texts[key])
    if (const auto* text = std::get_if<QString>(&*value)) return text->toStdString();
  return std::string(key);
}

FailurePresentation presentFailure(const i18n::TextTree& texts, const ProfileFailure& failure) {
  return std::visit(
      Overloaded{
          [&](const ProfileUnexpected&) { return titled(texts, "errors.profiles.unexpected"); },
          [&](const ProfileInvalidUrl&) { return titled(texts, "errors.profiles.invalidUrl"); },
          [&](const ProfileAlreadyAuthenticated&) { return titled(texts, "auth.alreadySignedIn"); },
          [&](const ProfileInvalidConfig& invalid) {
            // The inner failure says more than the general title, so it replaces the whole
            // presentation, and invalid.message is not shown in that case.
            if (invalid.configOptionFailure)
              return presentFailure(texts, *invalid.configOptionFailure);
            return titled(texts, "errors.profiles.invalidConfig", invalid.message);
          },
          [&](const ProfileCancelByUser&) {
            // The detail is the default text of a newly made ProfileCancelByUser, not one taken
            // from the failure at hand.
            return titled(texts, "errors.profiles.canceledByUser", ProfileCancelByUser{}.message);
          },
          [&](const ProfileSubscriptionExpired&) {
            return titled(texts, "errors.profiles.subscriptionExpired");
          },
          [&](const ProfileAccountUnavailable&) {
            return titled(texts, "errors.profiles.accountUnavailable");
          },
          [&](const ProfileUnsupportedLinkVersion&) {
            return titled(texts, "errors.profiles.unsupportedLinkVersion");
          },
          [&](const ProfileConfigUnreadable&) {
            return titled(texts, "errors.profiles.configUnreadable");
          }},
      failure);
}

FailurePresentation presentFailure(const i18n::TextTree& texts,
                                   const core::ConfigOptionFailure& failure) {
  // std::get assumes this alternative is the one held and throws std::bad_variant_access for
  // another, so a further alternative of ConfigOptionFailure needs a branch of its own here.
  const auto& unexpected = std::get<core::ConfigOptionUnexpected>(failure);
  // The inner error is kept as its text only; it is shown as any other error's text.
  if (unexpected.error) return unexpectedText(texts, *unexpected.error);
  return titled(texts, "errors.unexpected");
}

FailurePresentation presentFailure(const i18n::TextTree& texts,
                                   const foundation::HttpFailure& failure) {
  using Kind = foundation::HttpFailureKind;
  // The three timeouts share one title and leave out failure.message; the other kinds pass it on
  // as the detail.
  switch (failure.kind) {
    case Kind::connectionTimeout:
    case Kind::sendTimeout:
    case Kind::receiveTimeout:
      return titled(texts, "errors.connection.timeout");
    case Kind::badCertificate:
      return titled(texts, "errors.connection.badCertificate", failure.message);
    case Kind::badResponse:
      return titled(texts, "errors.connection.badResponse", failure.message);
    case Kind::connectionError:
      return titled(texts, "errors.connection.connectionError", failure.message);
    // Also takes kinds added later, so a new one gets the general connection title until it has
    // its own case.
    default:
      return titled(texts, "errors.connection.unexpected", failure.message);
  }
}

FailurePresentation presentFailure(const i18n::TextTree& texts, const core::ProxyFailure& failure) {
  if (std::holds_alternative<core::ProxyServiceNotRunning>(failure))
    return titled(texts, "errors.tunnel.serviceNotRunning");
  return titled(texts, "errors.unexpected");
}

// Works like the ProfileFailure overload: an inner option failure takes over the presentation, and
// the remaining cases show their own text as the detail.
FailurePresentation describeConnectionFailure(const i18n::TextTree& texts,
                                              const core::ConnectionFailure& failure) {
  return std::visit(
      Overloaded{[&](const core::ConnectionUnexpected& unexpected) {
                   return titled(texts, "errors.connectivity.unexpected", unexpected.error);
                 },
                 [&](const core::ConnectionMissingVpnPermission& missing) {
                   return titled(texts, "errors.connectivity.missingVpnPermission",
                                 missing.message);
                 },
                 [&](const core::ConnectionMissingNotificationPermission& missing) {
                   return titled(texts, "errors.connectivity.missingNotificationPermission",
                                 missing.message);
                 },
                 [&](const core::ConnectionInvalidConfigOption& invalid) {
                   if (invalid.configOptionFailure)
                     return presentFailure(texts, *invalid.configOptionFailure);
                   return titled(texts, "errors.unexpected");
                 },
                 [&](const core::ConnectionInvalidConfig& invalid) {
                   return titled(texts, "errors.tunnel.invalidConfig", invalid.message);
                 }},
      failure);
}

FailurePresentation presentFailure(const i18n::TextTree& texts, const std::exception_ptr& error) {
  // A null pointer holds no error to take a text from, so the title stands alone.
  if (!error) return titled(texts, "errors.unexpected");
  // The gRPC message is preferred as the detail; when it is empty, what() fills in so that the
  // error still leaves a trace on screen.
  if (const auto* grpc = foundation::exceptionAs<core::GrpcError>(error))
    return unexpectedText(texts, grpc->message().empty() ? grpc->what() : grpc->message());
  // The exception types from here on are carriers: the failure inside decides the words, not the
  // text of the exception.
  if (const auto* thrown = foundation::exceptionAs<ProfileFailureException>(error))
    return presentFailure(texts, thrown->failure());
  if (const auto* thrown = foundation::exceptionAs<core::ConnectionFailureException>(error))
    return describeConnectionFailure(texts, thrown->failure());
  if (const auto* thrown = foundation::exceptionAs<core::ProxyFailureException>(error))
    return presentFailure(texts, thrown->failure());
  if (const auto* thrown = foundation::exceptionAs<foundation::HttpException>(error))
    return presentFailure(texts, thrown->failure());
  // Whatever matched no type above keeps its own text as the detail under the general title.
  return unexpectedText(texts, foundation::errorText(error));
}

// Runs the full presentation and drops the detail, so an unknown error shows just the general
// "errors.unexpected" title here.
std::string failureMessage(const i18n::TextTree& texts, const std::exception_ptr& error) {
  return presentFailure(texts, error).title;
}

}  // namespace vesk::profiles
