#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "directories/app_info.h"
#include "http/http_client.h"
#include "providers/providers_fwd.h"

namespace vesk::foundation {

// The app's HTTP client: one configured client per routing mode, all with the app's user agent.
//   "proxy":  through the core's local proxy;
//   "direct": straight to the server;
//   "both":   through the local proxy, and directly when nothing listens on its port.
class AppHttpClient {
 public:
  static constexpr int kDefaultProxyPort = 12334;
  // The modes in the order their clients are built.
  static const std::vector<std::string>& modes();

  explicit AppHttpClient(std::string userAgent, HttpClientSettings settings = {});

  // The configured client of a mode; throws std::out_of_range for a name that is not a mode.
  const HttpClient& client(std::string_view mode) const;
  const std::string& userAgent() const { return userAgent_; }

  int proxyPort() const { return state_->proxyPort; }
  // Takes effect at the next connection of every client.
  void setProxyPort(int port);
  // "PROXY localhost:<port>" for "proxy", "DIRECT" for "direct", "PROXY localhost:<port>; DIRECT"
  // for "both", with the current port. Throws std::out_of_range for a name that is not a mode.
  std::string proxyRuleFor(std::string_view mode) const;

 private:
  struct State {
    int proxyPort = 0;
  };
  static std::string ruleFor(std::string_view mode, int port);

  std::string userAgent_;
  std::shared_ptr<State> state_;
  std::map<std::string, HttpClient, std::less<>> clients_;
};

// "VeskVPN/<version> (<operating system>)", e.g. "VeskVPN/1.2.3 (windows)".
std::string userAgent(const AppInfoEntity& appInfo);

// The app's HTTP client, built once the app information has loaded (reading it earlier fails).
extern Provider<std::shared_ptr<AppHttpClient>> httpClientProvider;

}  // namespace vesk::foundation
