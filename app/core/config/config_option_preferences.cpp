/*
 * Gives each preference behind the VPN options and the memory limit its storage key, type and
 * default. The connectivity-test URL alone adds a list of offered values and a validator.
 */
#include "core/config/config_option_preferences.h"

#include <QRegularExpression>
#include <QString>

#include "core/config/tunnel_config_option.h"

namespace vesk::core {

using foundation::PreferenceNotifier;

bool isValidConnectionTestUrl(const std::string& url) {
  // The host must be four dotted groups of digits or a name ending in a dot and at least two
  // letters, so a bare "localhost" is refused. The groups are checked for length, not for range.
  static const QRegularExpression kPattern(QStringLiteral(
      R"(^(?:(?:https?|ftp):\/\/)(?:\S+(?::\S*)?@)?(?:(?:[0-9]{1,3}\.){3}[0-9]{1,3}|)"
      R"((?:(?:[a-z\x{00a1}-\x{ffff}0-9]+-?)*[a-z\x{00a1}-\x{ffff}0-9]+))"
      R"((?:\.(?:[a-z\x{00a1}-\x{ffff}0-9]+-?)*[a-z\x{00a1}-\x{ffff}0-9]+)*)"
      R"((?:\.(?:[a-z\x{00a1}-\x{ffff}]{2,})))(?::\d{2,5})?(?:\/[^\s]*)?#?.*$)"));
  const QString text = QString::fromStdString(url).trimmed();
  if (text.isEmpty()) return false;
  // The pattern lists lower-case letters only, so a copy is lowered for the match; the caller's
  // text stays unchanged.
  return kPattern.match(text.toLower()).hasMatch();
}

const foundation::NotifierProvider<PreferenceNotifier<bool>>& blockAdsPreference() {
  return foundation::preferenceProvider<bool>("block-ads", true);
}

const foundation::NotifierProvider<PreferenceNotifier<int>>& mtuPreference() {
  return foundation::preferenceProvider<int>("mtu", 9000);
}

const foundation::NotifierProvider<PreferenceNotifier<std::string>>& connectionTestUrlPreference() {
  // The default is the first offered URL, so that list must not be empty.
  return foundation::preferenceProvider<std::string>(
      "connection-test-url", connectionTestUrls().front(),
      PreferenceNotifier<std::string>::Options{.offeredValues = connectionTestUrls(),
                                               .validator = isValidConnectionTestUrl});
}

const foundation::NotifierProvider<PreferenceNotifier<bool>>& independentDnsCachePreference() {
  return foundation::preferenceProvider<bool>("independent-dns-cache", true);
}

const foundation::NotifierProvider<PreferenceNotifier<bool>>& disableMemoryLimitPreference() {
  return foundation::preferenceProvider<bool>("disable_memory_limit", true);
}

}  // namespace vesk::core
