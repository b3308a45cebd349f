#pragma once

// The account service and the subscription server of the stand-ins in this process, the stand-in
// core validating what is imported, the real database, preferences and secure store, and the
// account client pointed at the stand-in: every account flow from its notifier (or its screen)
// to the service and back.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/client/auth_api_client.h"
#include "account/session/session_token_store.h"
#include "fetch/fetch_test_support.h"
#include "i18n/app_texts.h"
#include "i18n/translations.h"
#include "loopback_port.h"

namespace vesk::account::test {

using Json = nlohmann::ordered_json;

inline constexpr char kPassword[] = "correct-horse-battery";
inline constexpr char kEmail[] = "ana@vesk.test";

inline const char* kServedConfig = R"({"config": {"outbounds": [
    {"type": "vless", "tag": "A", "server": "127.0.0.1", "server_port": 9}]}})";

// A user of the account service whose link names the subscription path /sub/ana.
inline Json accountUser(Json extra = Json::object()) {
  Json given{{"email", kEmail},
             {"password", kPassword},
             {"userId", "user-ana"},
             {"subscription", "/sub/ana"}};
  for (const auto& [key, value] : extra.items()) given[key] = value;
  return given;
}
inline Json oneAccountUser(Json extra = Json::object()) {
  return Json{{"users", Json::array({accountUser(std::move(extra))})}};
}

class AccountWorld {
 public:
  // The account section `account` (users, scripts), the subscription paths its users name.
  explicit AccountWorld(Json account, std::vector<foundation::Override> more = {}) {
    vesk::testing::rememberSecret(kPassword);
    if (!account.contains("difficulty")) account["difficulty"] = 6;
    Json scenario{
        {"account", account},
        {"subscription",
         {{"/sub/ana", Json::parse(kServedConfig)}, {"/sub/other", Json::parse(kServedConfig)}}}};
    std::vector<foundation::Override> overrides{
        i18n::translationsProvider.overrideWithValue(
            std::make_shared<const i18n::AppTexts>(i18n::englishTable())),
        authApiClientProvider.overrideWith([target = target_](foundation::Ref&) {
          foundation::HttpClientSettings settings;
          settings.timeouts = {target->timeout, target->timeout, target->timeout};
          settings.tls = standin::testing::trustingTestCa();
          return std::make_shared<AuthApiClient>(QUrl(QString::fromStdString(target->origin)),
                                                 "VeskVPN/1.6.3 (linux)", settings);
        })};
    for (auto& extra : more) overrides.push_back(std::move(extra));
    world_ = std::make_unique<profiles::test::FetchWorld>(scenario, std::move(overrides));
    origin_ = world_->server().origin();
    target_->origin = origin_;
    clearCredentials();
  }
  ~AccountWorld() {
    // The tokens the service issued, for the audit, then a keyring without them.
    if (const auto token = storedToken()) vesk::testing::rememberSecret(*token);
    for (const auto& token : issuedTokens()) vesk::testing::rememberSecret(token);
    clearCredentials();
  }

  profiles::test::FetchWorld& world() { return *world_; }
  foundation::ProviderContainer& container() { return world_->container(); }
  const std::string& origin() const { return origin_; }

  // Points the account client elsewhere (a service that is not there, for instance).
  void useService(const std::string& origin,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    target_->origin = origin;
    target_->timeout = timeout;
    container().invalidate(authApiClientProvider);
  }
  void useUnreachableService() {
    useService("https://127.0.0.1:" + std::to_string(vesk::testing::freeLoopbackPort()));
  }

  std::optional<std::string> storedToken() {
    const auto token =
        vesk::testing::await(vesk::testing::realSecureStore()->read(kSessionTokenKey)).value();
    return token ? std::optional(token->toStdString()) : std::nullopt;
  }
  std::optional<std::string> storedUserId() {
    const auto id =
        vesk::testing::await(vesk::testing::realSecureStore()->read(kUserIdKey)).value();
    return id ? std::optional(id->toStdString()) : std::nullopt;
  }
  void storeToken(const std::string& token) {
    vesk::testing::rememberSecret(token);
    static_cast<void>(vesk::testing::await(
        vesk::testing::realSecureStore()->write(kSessionTokenKey, QString::fromStdString(token))));
  }
  void clearCredentials() {
    static_cast<void>(
        vesk::testing::await(vesk::testing::realSecureStore()->remove(kSessionTokenKey)));
    static_cast<void>(vesk::testing::await(vesk::testing::realSecureStore()->remove(kUserIdKey)));
  }
  std::vector<std::string> issuedTokens() {
    std::vector<std::string> tokens;
    for (const auto& entry : world_->server().requests().entries())
      if (const auto header = entry.header("authorization"); header && header->size() > 7)
        tokens.push_back(header->substr(7));
    return tokens;
  }
  std::size_t count(const std::string& path) { return world_->requests(path).size(); }
  // The import link of a subscription path of this server.
  std::string linkOf(const std::string& path) {
    const auto link = profiles::test::linkWriter().importLink(origin_ + path, 2);
    vesk::testing::rememberSecret(link);
    return link;
  }

 private:
  struct Target {
    std::string origin;
    std::chrono::milliseconds timeout = std::chrono::seconds(15);
  };
  std::shared_ptr<Target> target_ = std::make_shared<Target>();
  std::unique_ptr<profiles::test::FetchWorld> world_;
  std::string origin_;
};

}  // namespace vesk::account::test
