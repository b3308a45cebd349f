/*
 * Derives the computed fields of a remote profile from three sources it already holds: the user's
 * overrides, its populated headers and its address. parseSubscriptionResponse runs the steps in
 * turn; none reads what another step wrote, so the populated headers must be in place before the
 * call. Name, interval and usage text can throw SubscriptionHeaderError, and since the profile is
 * worked on by value, a throw hands back no half-filled profile. Optional extras that do not read
 * are skipped instead.
 */
#include "profiles/parse/subscription_response.h"

#include <QRegularExpression>
#include <QString>

#include "profiles/parse/base64_text.h"
#include "profiles/parse/populate_headers.h"
#include "profiles/parse/subscription_userinfo.h"
#include "profiles/parse/text_rules.h"
#include "profiles/parse/url_check.h"

namespace vesk::profiles {
namespace {

constexpr char kBase64Prefix[] = "base64:";
// The keys of the VPN options a profile's headers may override.
constexpr std::array<std::string_view, 6> kOverridableOptions{"connection-test-url",
                                                              "direct-dns-address",
                                                              "remote-dns-address",
                                                              "tls-tricks",
                                                              "dns",
                                                              "route"};

QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string titleName(const std::string& title) {
  if (!title.starts_with(kBase64Prefix)) return trimmedCopy(title);
  // sizeof counts the closing zero of the literal, hence the - 1: seven characters are cut, and
  // "base64:SG9tZQ==" becomes "Home". Unlike a plain title, the decoded text is not trimmed.
  auto decoded = decodeBase64Utf8(std::string_view(title).substr(sizeof kBase64Prefix - 1));
  if (!decoded) throw SubscriptionHeaderError("profile-title is not base64 of UTF-8 text");
  return std::move(*decoded);
}

// Reads the quoted form: filename="home.json" gives "home.json", ending included. Without a match
// the result is empty, which sends profileNameFor on to its next source.
std::string dispositionName(const std::string& disposition) {
  static const QRegularExpression pattern(QStringLiteral(R"re(filename="([^"]*)")re"));
  const auto match = pattern.match(qText(disposition));
  return match.hasMatch() ? match.captured(1).toStdString() : std::string();
}

std::string fragmentOf(const std::string& url) {
  const auto hash = url.find('#');
  return hash == std::string::npos ? std::string() : url.substr(hash + 1);
}

// The ending is searched for anywhere in the last part and everything from it on is dropped, so a
// query goes too: "home.yaml?x=1" gives "home".
std::string lastPathPartName(const std::string& url) {
  static const QRegularExpression ending(QStringLiteral(R"(\.(json|yaml|yml|txt)[\s\S]*)"));
  const auto slash = url.rfind('/');
  auto last = qText(slash == std::string::npos ? url : url.substr(slash + 1));
  const auto match = ending.match(last);
  if (match.hasMatch()) last.truncate(match.capturedStart());
  return last.toStdString();
}

std::optional<ProfileOptions> optionsFor(const RemoteProfile& profile) {
  const auto& user = profile.userOverride;
  const bool disabled = user && user->isAutoUpdateDisable;
  // Tested before the header is read, so an unreadable interval header cannot throw for a profile
  // whose automatic update is off.
  if (disabled) return std::nullopt;
  // A user interval of 0 or less counts as not chosen and falls through to the header.
  if (user && user->updateInterval && *user->updateInterval > 0)
    return ProfileOptions{std::chrono::hours(*user->updateInterval)};
  const auto interval = singleHeaderText(profile.populatedHeaders, "profile-update-interval");
  if (!interval) return std::nullopt;
  const auto hours = parseWholeNumber(*interval);
  if (!hours) throw SubscriptionHeaderError("profile-update-interval is not a whole number");
  return ProfileOptions{std::chrono::hours(*hours)};
}

std::optional<SubscriptionInfo> subscriptionInfoFor(const RemoteProfile& profile) {
  const auto& headers = profile.populatedHeaders;
  const auto userinfo = singleHeaderText(headers, "subscription-userinfo");
  // The page, support and refill headers live inside SubscriptionInfo, so without readable usage
  // data they are dropped as well.
  if (!userinfo) return std::nullopt;
  auto info = parseSubscriptionUserinfo(*userinfo);
  if (!info) return std::nullopt;
  if (const auto page = singleHeaderText(headers, "profile-web-page-url"); page && isUrl(*page))
    info->webPageUrl = *page;
  if (const auto support = singleHeaderText(headers, "support-url"); support && isUrl(*support))
    info->supportUrl = *support;
  if (const auto refill = singleHeaderText(headers, "subscription-refill-date")) {
    if (const auto seconds = parseWholeNumber(*refill); seconds && *seconds > 0)
      info->refillDate = localTimeFromEpochSeconds(*seconds);
  }
  return info;
}

std::string optionOverrideFor(const RemoteProfile& profile) {
  // A copy, because the "tls-tricks" entry set below must not end up among the profile's stored
  // headers.
  HeaderMap work = profile.populatedHeaders.value_or(HeaderMap{});
  const auto* fragment = work.find("enable-fragment");
  const bool fragmentHeader = fragment && jsonValueText(*fragment) == "true";
  const bool fragmentChosen = profile.userOverride && profile.userOverride->enableFragment &&
                              *profile.userOverride->enableFragment;
  // Either source is enough: a user's false does not undo a header's "true". The result is then
  // {"tls-tricks":{"enable-fragment":true}}, as "enable-fragment" itself is not an overridable
  // key.
  if (fragmentHeader || fragmentChosen)
    work.set("tls-tricks", nlohmann::json{{"enable-fragment", true}});
  nlohmann::ordered_json kept = nlohmann::ordered_json::object();
  for (const auto& [name, value] : work) {
    if (std::ranges::find(kOverridableOptions, name) == kOverridableOptions.end()) continue;
    if (value.is_null() || jsonValueText(value).empty()) continue;
    // The ordered type writes keys in the order they were added; going through text converts
    // between the two JSON types. With nothing kept the override is "{}".
    kept[name] = nlohmann::ordered_json::parse(value.dump());
  }
  return kept.dump();
}

}  // namespace

// Each source is tried while the name is still empty, so a title that cannot be decoded does not
// throw when the user has set a name.
std::string profileNameFor(const RemoteProfile& profile) {
  std::string name;
  if (profile.userOverride && profile.userOverride->name) name = *profile.userOverride->name;
  const auto& headers = profile.populatedHeaders;
  if (name.empty())
    if (const auto title = singleHeaderText(headers, "profile-title")) name = titleName(*title);
  if (name.empty())
    if (const auto disposition = singleHeaderText(headers, "content-disposition"))
      name = dispositionName(*disposition);
  if (name.empty()) name = fragmentOf(profile.url);
  if (name.empty()) name = lastPathPartName(profile.url);
  // A name of blanks alone, such as one typed by the user, has already stopped the search above;
  // it ends here and not at the next source.
  if (trimmedCopy(name).empty()) name = "Remote Profile";
  return name;
}

RemoteProfile parseSubscriptionResponse(RemoteProfile profile) {
  profile.name = profileNameFor(profile);
  profile.options = optionsFor(profile);
  profile.subInfo = subscriptionInfoFor(profile);
  profile.profileOverride = optionOverrideFor(profile);
  profile.lastUpdate = QDateTime::currentDateTime();
  return profile;
}

}  // namespace vesk::profiles
