/*
 * Translates the expired account's plan details to and from JSON. Writing emits every key, with
 * null for an absent value; reading takes each field on its own, so one missing or malformed value
 * becomes none without spoiling the others. The key names on both sides must stay equal for a
 * record to survive the round trip.
 */
#include "profiles/model/account_expiry.h"

namespace vesk::profiles {
namespace {

using Json = nlohmann::ordered_json;

// A default-constructed Json is null, which textOf() reads back as none.
Json textJson(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

Json timeJson(const std::optional<QDateTime>& time) {
  if (!time) return Json();
  // Converted to UTC first, so the text ends in Z: 12:00 at UTC+2 is written as 10:00:00.000Z.
  return time->toUTC().toString(Qt::ISODateWithMs).toStdString();
}

std::optional<std::string> textOf(const Json& json, const char* key) {
  const auto found = json.find(key);
  // Null and values of other types are treated like a missing key, so get() below cannot throw on
  // the type.
  if (found == json.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<QDateTime> timeOf(const Json& json, const char* key) {
  const auto text = textOf(json, key);
  if (!text) return std::nullopt;
  const auto time = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  // Qt reads a text without an offset as local time; the conversion gives callers UTC in either
  // case.
  return time.toUTC();
}

}  // namespace

Json accountExpiryToJson(const AccountExpiry& expiry) {
  Json json = Json::object();
  json["storeStatus"] = textJson(expiry.storeStatus);
  json["endedAt"] = timeJson(expiry.endedAt);
  json["renewUrl"] = textJson(expiry.renewUrl);
  json["accountId"] = textJson(expiry.accountId);
  json["paymentProvider"] = textJson(expiry.paymentProvider);
  json["billingPeriod"] = textJson(expiry.billingPeriod);
  json["expiresAt"] = timeJson(expiry.expiresAt);
  json["manageUrl"] = textJson(expiry.manageUrl);
  return json;
}

AccountExpiry accountExpiryFromJson(const Json& json) {
  if (!json.is_object()) return {};
  return AccountExpiry{.storeStatus = textOf(json, "storeStatus"),
                       .endedAt = timeOf(json, "endedAt"),
                       .renewUrl = textOf(json, "renewUrl"),
                       .accountId = textOf(json, "accountId"),
                       .paymentProvider = textOf(json, "paymentProvider"),
                       .billingPeriod = textOf(json, "billingPeriod"),
                       .expiresAt = timeOf(json, "expiresAt"),
                       .manageUrl = textOf(json, "manageUrl")};
}

}  // namespace vesk::profiles
