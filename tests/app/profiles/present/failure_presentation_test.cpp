/*
 * Checks how failures from several layers become the title, optional detail and text key shown to
 * a user. Each failure is presented with the English table and compared as a whole or field by
 * field. Failures arrive either as plain values or wrapped in an exception pointer, and the
 * profile variants are tried both ways to show that the wrapping changes nothing. The profile
 * variants run as a parameterised suite; HTTP, gRPC, connection and proxy failures have tests of
 * their own.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/grpc/grpc_error.h"
#include "i18n/app_texts.h"
#include "profiles/present/failure_presentation.h"

namespace vesk::profiles {
namespace {

using foundation::HttpFailure;
using foundation::HttpFailureKind;

// The table is built on the first call and then shared, so the returned reference stays valid
// after the call.
const i18n::AppTexts& english() {
  static const i18n::AppTexts texts(i18n::englishTable());
  return texts;
}

// Takes the key first so that a case reads as key, detail, title, while the struct is filled as
// title, message, key. Title and key are both strings, so swapping them would still compile. Empty
// braces for the message mean no detail, which is not the same as an empty text.
FailurePresentation presented(const std::string& key, std::optional<std::string> message,
                              const std::string& title) {
  return FailurePresentation{title, std::move(message), key};
}

struct ProfileCase {
  const char* name;
  // Held as the variant type, so that every case goes through the same call whatever alternative
  // it carries.
  ProfileFailure failure;
  FailurePresentation expected;
};

// Cases print as their names in test lists.
void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.name; }

// Runs once for each ProfileCase in the list below; the test body gets its case from GetParam().
class ProfileFailurePresentationTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileFailurePresentationTest, ShowsTheTitleAndDetailOfItsVariant) {
  // Comparing the whole presentation also pins a missing detail: in the Unexpected case "boom"
  // must not come back as the message.
  EXPECT_EQ(presentFailure(english(), GetParam().failure), GetParam().expected);
  // Thrown, it is shown the same way.
  EXPECT_EQ(presentFailure(english(),
                           std::make_exception_ptr(ProfileFailureException(GetParam().failure))),
            GetParam().expected);
}

// The cases differ in where the detail comes from. InvalidUrl carries a text but expects none,
// InvalidConfig passes its own message on, and CancelByUser carries "anything" but expects a fixed
// sentence. InvalidConfigOptions sets just the nested option failure, which then decides the
// result: errors.unexpected, not errors.profiles.invalidConfig. The last argument makes test names
// from the case names, so these must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Variants, ProfileFailurePresentationTest,
    ::testing::Values(
        ProfileCase{"Unexpected", ProfileUnexpected{"boom"},
                    presented("errors.profiles.unexpected", {}, "Unexpected error")},
        ProfileCase{"InvalidUrl", ProfileInvalidUrl{"not shown"},
                    presented("errors.profiles.invalidUrl", {}, "Invalid URL")},
        ProfileCase{"AlreadyAuthenticated", ProfileAlreadyAuthenticated{},
                    presented("auth.alreadySignedIn", {},
                              "You're already signed in. Log out first to use a different token.")},
        ProfileCase{
            "InvalidConfig", ProfileInvalidConfig{.message = "FAILED no outbounds"},
            presented("errors.profiles.invalidConfig", "FAILED no outbounds", "Invalid configs")},
        ProfileCase{"InvalidConfigOptions",
                    ProfileInvalidConfig{.configOptionFailure = core::ConfigOptionUnexpected{}},
                    presented("errors.unexpected", {}, "Unexpected error")},
        ProfileCase{"CancelByUser", ProfileCancelByUser{"anything"},
                    presented("errors.profiles.canceledByUser",
                              "HTTP request for getting profile content canceled by user.",
                              "Canceled by user")},
        ProfileCase{"SubscriptionExpired", ProfileSubscriptionExpired{},
                    presented("errors.profiles.subscriptionExpired", {},
                              "Your subscription has expired. Please renew to continue.")},
        ProfileCase{"AccountUnavailable", ProfileAccountUnavailable{"X", {}},
                    presented("errors.profiles.accountUnavailable", {},
                              "This account is no longer available. Contact support if you think "
                              "this is a mistake.")},
        ProfileCase{"UnsupportedLinkVersion", ProfileUnsupportedLinkVersion{},
                    presented("errors.profiles.unsupportedLinkVersion", {}, "App update required")},
        ProfileCase{"ConfigUnreadable", ProfileConfigUnreadable{},
                    presented("errors.profiles.configUnreadable", {},
                              "Your saved configuration couldn't be read. Connect to the internet "
                              "to refresh it.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailurePresentationTest, HttpClientErrorsByKind) {
  // Every kind gets the text "detail" unless told otherwise, so each expectation shows whether
  // that kind passes its message on or drops it.
  const auto of = [](HttpFailureKind kind, std::string message = "detail") {
    return presentFailure(english(), HttpFailure{.kind = kind, .message = std::move(message)});
  };
  // Timeouts drop the message: "detail" goes in and no detail comes out. The send and connection
  // timeouts share this title.
  EXPECT_EQ(of(HttpFailureKind::receiveTimeout),
            presented("errors.connection.timeout", {}, "Connection timeout"));
  EXPECT_EQ(of(HttpFailureKind::connectionTimeout).titleKey, "errors.connection.timeout");
  EXPECT_EQ(of(HttpFailureKind::badCertificate),
            presented("errors.connection.badCertificate", "detail", "Bad certificate"));
  EXPECT_EQ(of(HttpFailureKind::badResponse),
            presented("errors.connection.badResponse", "detail", "Bad response"));
  EXPECT_EQ(of(HttpFailureKind::connectionError),
            presented("errors.connection.connectionError", "detail", "Connection error"));
  // With an empty message the detail is absent, not an empty text. This kind has no title of its
  // own and falls to the unexpected connection error.
  EXPECT_EQ(of(HttpFailureKind::cancelled, ""),
            presented("errors.connection.unexpected", {}, "Unexpected connection error"));
  // The short form returns the title text by itself, here for a failure that arrives as a thrown
  // HttpException.
  EXPECT_EQ(failureMessage(english(), std::make_exception_ptr(foundation::HttpException(
                                          HttpFailure{.kind = HttpFailureKind::sendTimeout}))),
            "Connection timeout");
}

TEST(FailurePresentationTest, GrpcErrorsShowTheirMessageElseTheirTextForm) {
  const auto withMessage =
      presentFailure(english(), std::make_exception_ptr(core::GrpcError(14, "connection refused")));
  EXPECT_EQ(withMessage, presented("errors.unexpected", "connection refused", "Unexpected error"));
  // With no message of its own, the error's what() text becomes the detail. The expectation takes
  // it from the same object, so it does not depend on the exact wording.
  const core::GrpcError bare(14, "");
  const auto without = presentFailure(english(), std::make_exception_ptr(bare));
  EXPECT_EQ(without, presented("errors.unexpected", std::string(bare.what()), "Unexpected error"));
}

TEST(FailurePresentationTest, AnythingElseIsUnexpectedWithItsText) {
  // An ordinary standard exception has no title of its own, so its what() text is all the detail
  // there is.
  EXPECT_EQ(presentFailure(english(), std::make_exception_ptr(std::runtime_error("plain text"))),
            presented("errors.unexpected", "plain text", "Unexpected error"));
  // Unlike ProfileUnexpected, whose text is dropped, the unexpected option failure shows its error
  // text.
  EXPECT_EQ(presentFailure(english(), core::ConfigOptionFailure(
                                          core::ConfigOptionUnexpected{.error = "bad override"})),
            presented("errors.unexpected", "bad override", "Unexpected error"));
}

TEST(FailurePresentationTest, ConnectionFailuresByVariant) {
  EXPECT_EQ(describeConnectionFailure(english(), core::ConnectionMissingVpnPermission{}),
            presented("errors.connectivity.missingVpnPermission", {}, "Missing VPN permission"));
  // This uses the connection's own unexpected key, not the general errors.unexpected.
  EXPECT_EQ(describeConnectionFailure(english(), core::ConnectionUnexpected{.error = "core gone"}),
            presented("errors.connectivity.unexpected", "core gone", "Unexpected failure"));
  // The key lies under errors.tunnel and differs from the profile failure's invalid config key, so
  // the two titles differ as well.
  EXPECT_EQ(describeConnectionFailure(english(), core::ConnectionInvalidConfig{.message = "m"}),
            presented("errors.tunnel.invalidConfig", "m", "Invalid configuration"));
  // The connection state's error carries its failure and is presented as the failure itself.
  EXPECT_EQ(presentFailure(english(), std::make_exception_ptr(core::ConnectionFailureException(
                                          core::ConnectionInvalidConfig{.message = "m"}))),
            presented("errors.tunnel.invalidConfig", "m", "Invalid configuration"));
}

TEST(FailurePresentationTest, ProxyFailuresByVariantAlsoWhenCarriedAsErrors) {
  // The value is wrapped in the variant type first, so this tests the choice by alternative; the
  // case below takes the route of a carried error.
  EXPECT_EQ(presentFailure(english(), core::ProxyFailure(core::ProxyServiceNotRunning{})),
            presented("errors.tunnel.serviceNotRunning", {}, "Service is not running"));
  // The unexpected variant never shows its inner error.
  const auto unexpected =
      presentFailure(english(), std::make_exception_ptr(core::ProxyFailureException(
                                    core::ProxyUnexpected{.error = "deadline exceeded"})));
  EXPECT_EQ(unexpected.titleKey, "errors.unexpected");
  // Losing the text is the point here: "deadline exceeded" goes in and no detail comes out,
  // although the exception itself could supply a text.
  EXPECT_EQ(unexpected.message, std::nullopt);
}

}  // namespace
}  // namespace vesk::profiles
