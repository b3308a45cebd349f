/*
 * Reads the usage header in two steps: the text is split at each ";" into a map of names to
 * optional numbers, then the four expected names are checked and turned into a SubscriptionInfo.
 * Names outside those four are read but have no effect.
 */
#include "profiles/parse/subscription_userinfo.h"

#include <map>
#include <string>

#include "profiles/parse/text_rules.h"

namespace vesk::profiles {

std::optional<SubscriptionInfo> parseSubscriptionUserinfo(std::string_view text) {
  std::map<std::string, std::optional<std::int64_t>, std::less<>> values;
  while (true) {
    const auto end = text.find(';');
    const auto item = text.substr(0, end);
    const auto equals = item.find('=');
    if (equals == std::string_view::npos)
      throw SubscriptionHeaderError("subscription-userinfo has an item without a value");
    // A second "=" and what follows it are ignored.
    const auto value = item.substr(equals + 1);
    // A repeated name keeps its last value. An unreadable value is stored as none while its name
    // stays present: "total=" passes the check below and ends as kUnlimitedTotal.
    values[trimmedCopy(item.substr(0, equals))] = parseNumberCut(value.substr(0, value.find('=')));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // Gives none for both a missing name and an unreadable value, which is why total and expire are
  // tested with contains.
  const auto number = [&](std::string_view name) -> std::optional<std::int64_t> {
    const auto found = values.find(name);
    return found == values.end() ? std::nullopt : found->second;
  };
  if (!number("upload") || !number("download") || !values.contains("total") ||
      !values.contains("expire"))
    return std::nullopt;
  const auto total = number("total").value_or(0);
  const auto expire = number("expire").value_or(0);
  return SubscriptionInfo{
      .upload = *number("upload"),
      .download = *number("download"),
      .total = total == 0 ? kUnlimitedTotal : total,
      .expire = localTimeFromEpochSeconds(expire == 0 ? kNeverExpires : expire)};
}

}  // namespace vesk::profiles
