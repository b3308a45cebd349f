/*
 * Builds one HttpClient for each routing mode and lets them share a single proxy port. Each client
 * holds a rule function that reads the port from the shared state when it is called, so a port
 * change needs no new clients. The provider supplies the user agent and the TLS settings once the
 * app information is there.
 */
#include "http/app_http_client.h"

#include <stdexcept>

#include "http/trusted_authorities.h"
#include "logging/logger.h"
#include "providers/providers.h"

namespace vesk::foundation {

const std::vector<std::string>& AppHttpClient::modes() {
  // A mode added here needs a branch in ruleFor too, or its rule throws when a request asks for
  // it.
  static const std::vector<std::string> names{"proxy", "direct", "both"};
  return names;
}

AppHttpClient::AppHttpClient(std::string userAgent, HttpClientSettings settings)
    : userAgent_(std::move(userAgent)), state_(std::make_shared<State>()) {
  for (const auto& mode : modes()) {
    std::weak_ptr<State> weak = state_;
    // The rule is asked for at every connection, so a later port applies to all of them.
    auto rule = [weak, mode]() -> std::string {
      auto state = weak.lock();
      // A running request can outlive this object, as it holds its client's configuration; with
      // the state gone its rule falls back to a direct connection.
      return state ? ruleFor(mode, state->proxyPort) : "DIRECT";
    };
    // settings is copied because the next mode needs it as well.
    clients_.emplace(mode, HttpClient(userAgent_, std::move(rule), settings));
  }
  // The state starts with port 0, so the default has to be set before the first request.
  setProxyPort(kDefaultProxyPort);
}

const HttpClient& AppHttpClient::client(std::string_view mode) const {
  const auto found = clients_.find(mode);
  if (found == clients_.end())
    throw std::out_of_range("no HTTP client for mode [" + std::string(mode) + "]");
  return found->second;
}

void AppHttpClient::setProxyPort(int port) {
  loggerFor(*this).debug("setting proxy port: [" + std::to_string(port) + "]");
  state_->proxyPort = port;
}

std::string AppHttpClient::proxyRuleFor(std::string_view mode) const {
  return ruleFor(mode, state_->proxyPort);
}

std::string AppHttpClient::ruleFor(std::string_view mode, int port) {
  // With port 12334 "both" gives "PROXY localhost:12334; DIRECT".
  auto proxy = "PROXY localhost:" + std::to_string(port);
  if (mode == "proxy") return proxy;
  if (mode == "direct") return "DIRECT";
  if (mode == "both") return proxy + "; DIRECT";
  throw std::out_of_range("no proxy rule for mode [" + std::string(mode) + "]");
}

std::string userAgent(const AppInfoEntity& appInfo) {
  return "VeskVPN/" + appInfo.version + " (" + appInfo.operatingSystem + ")";
}

Provider<std::shared_ptr<AppHttpClient>> httpClientProvider("httpClientProvider", [](Ref& ref) {
  // A copy: the watched value is a temporary, gone by the next statement.
  const auto appInfo = ref.watch(appInfoProvider).requireValue();
  HttpClientSettings settings;
  settings.tls = appTlsConfiguration();
  return std::make_shared<AppHttpClient>(userAgent(appInfo), std::move(settings));
});

}  // namespace vesk::foundation
