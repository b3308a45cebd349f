/*
 * Converts account verdicts to JSON records and back. Writing picks the variant's alternative and
 * names it in "kind"; reading settles "detectedAt" first and only then branches on "kind". Damaged
 * input ends in one of two ways: a defect that leaves no usable verdict reads as AccountActive,
 * while a "detectedAt" of the wrong type or a time outside the calendar comes back as
 * AccountRecordUnreadable. The records don't say whose verdict they hold; the store adds the
 * profile id beside these members.
 */
#include "account/verdict/account_state_json.h"

#include "account/readers/json_readers.h"

namespace vesk::account {
namespace {

Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

// The sub-second part is lost in storage: 1999 ms is written as 1, and -1999 ms as -1.
Json secondsOrNull(const std::optional<QDateTime>& time) {
  if (!time) return Json();
  // Milliseconds divided by 1000, truncated (toward zero, also before the epoch).
  return Json(time->toMSecsSinceEpoch() / 1000);
}

// The result has two levels: the outer one fails when parseEpochTime refuses the number, the inner
// one is the optional time itself. Callers must check the outer level before they use the inner.
std::expected<std::optional<QDateTime>, AccountRecordUnreadable> timeOf(const Json& details,
                                                                        std::string_view key) {
  auto time = parseEpochTime(readJsonInt(jsonMember(details, key)));
  if (!time)
    return std::unexpected(
        AccountRecordUnreadable{"[" + std::string(key) + "] lies beyond the calendar"});
  return *time;
}

}  // namespace

Json accountExpiryToJson(const AccountExpiry& expiry) {
  Json details = Json::object();
  details["paymentProvider"] = textOrNull(expiry.paymentProvider);
  details["billingPeriod"] = textOrNull(expiry.billingPeriod);
  details["expiresAt"] = secondsOrNull(expiry.expiresAt);
  details["manageUrl"] = textOrNull(expiry.manageUrl);
  details["accountId"] = textOrNull(expiry.accountId);
  details["storeStatus"] = textOrNull(expiry.storeStatus);
  details["endedAt"] = secondsOrNull(expiry.endedAt);
  details["renewUrl"] = textOrNull(expiry.renewUrl);
  return details;
}

std::expected<AccountExpiry, AccountRecordUnreadable> accountExpiryFromJson(const Json& details) {
  // Only the two times can make this function fail, so both are settled before the aggregate is
  // built. If both are bad, the error names "expiresAt".
  const auto expiresAt = timeOf(details, "expiresAt");
  if (!expiresAt) return std::unexpected(expiresAt.error());
  const auto endedAt = timeOf(details, "endedAt");
  if (!endedAt) return std::unexpected(endedAt.error());
  // The two links pass through parseHttpsUrl on the way in but are written out unchanged, so a
  // stored link counts only as far as that parser accepts it.
  return AccountExpiry{
      .storeStatus = readJsonString(jsonMember(details, "storeStatus")),
      .endedAt = *endedAt,
      .renewUrl = parseHttpsUrl(readJsonString(jsonMember(details, "renewUrl"))),
      .accountId = readJsonString(jsonMember(details, "accountId")),
      .paymentProvider = readJsonString(jsonMember(details, "paymentProvider")),
      .billingPeriod = readJsonString(jsonMember(details, "billingPeriod")),
      .expiresAt = *expiresAt,
      .manageUrl = parseHttpsUrl(readJsonString(jsonMember(details, "manageUrl"))),
  };
}

Json expiredStateToJson(const AccountExpired& state) {
  Json json = Json::object();
  json["kind"] = "expired";
  json["detectedAt"] = isoText(state.since);
  json["details"] = accountExpiryToJson(state.details);
  return json;
}

Json unavailableStateToJson(const AccountUnavailable& state) {
  Json json = Json::object();
  json["kind"] = "unavailable";
  json["detectedAt"] = isoText(state.since);
  json["code"] = state.code;
  return json;
}

Json activeStateToJson() { return Json{{"kind", "active"}}; }

// Whatever is neither expired nor unavailable is written as active, so a new alternative in
// AccountState needs its own branch here or its content is lost.
Json accountStateToJson(const AccountState& state) {
  if (const auto* expired = std::get_if<AccountExpired>(&state))
    return expiredStateToJson(*expired);
  if (const auto* unavailable = std::get_if<AccountUnavailable>(&state))
    return unavailableStateToJson(*unavailable);
  return activeStateToJson();
}

std::expected<AccountState, AccountRecordUnreadable> accountStateFromJson(const Json& record) {
  std::string detectedText;
  if (const Json* detectedAt = jsonMember(record, "detectedAt")) {
    if (!detectedAt->is_string())
      return std::unexpected(AccountRecordUnreadable{"[detectedAt] is not text"});
    detectedText = detectedAt->get<std::string>();
  }
  const auto since = parseIsoTime(detectedText);
  // This comes before the kind is looked at, so even an expired record reads as active when its
  // time can't be parsed.
  if (!since) return AccountActive{};

  const Json* kindValue = jsonMember(record, "kind");
  // A kind that is missing or not text becomes an empty string, which matches neither branch below
  // and ends at AccountActive.
  const std::string kind =
      kindValue && kindValue->is_string() ? kindValue->get<std::string>() : std::string();
  if (kind == "expired") {
    const Json* details = jsonMember(record, "details");
    // Missing details don't cancel the expiry: the verdict stays expired with default details. A
    // details object with a bad time, in contrast, fails the whole read.
    if (!details || !details->is_object()) return AccountExpired{.details = {}, .since = *since};
    auto expiry = accountExpiryFromJson(*details);
    if (!expiry) return std::unexpected(expiry.error());
    return AccountExpired{.details = std::move(*expiry), .since = *since};
  }
  if (kind == "unavailable") {
    // An empty code counts the same as a missing one.
    const Json* code = jsonMember(record, "code");
    if (code && code->is_string() && !code->get_ref<const std::string&>().empty())
      return AccountUnavailable{.code = code->get<std::string>(), .since = *since};
    return AccountActive{};
  }
  return AccountActive{};
}

}  // namespace vesk::account
