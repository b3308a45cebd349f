/*
 * Keeps a record of four optional texts as one JSON string under a single preference key. Writing
 * turns the whole record into text and stores it; reading goes the other way. Reading is lenient,
 * so a missing or unusable value gives an empty record, while a write that the preferences refuse
 * throws.
 */
#include "account/reminders/notification_dedup_state.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "json/bounded_json.h"
#include "preferences/preferences_providers.h"
#include "providers/providers.h"

namespace vesk::account {
namespace {

using Json = nlohmann::ordered_json;

Json optionalText(const std::optional<std::string>& text) {
  // None is written as null, so all four keys are in the text whichever fields are set.
  return text ? Json(*text) : Json(nullptr);
}

// The field `key` of `object`: absent or null gives none; anything but a string fails.
bool readField(const Json& object, const char* key, std::optional<std::string>& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!found->is_string()) return false;
  // `out` is set only for a string; in the other cases it keeps the none it started with.
  out = found->get<std::string>();
  return true;
}

}  // namespace

std::string dedupStateJson(const NotificationDedupState& state) {
  // The ordered JSON type keeps the keys in the order they are added, so equal states give equal
  // texts.
  Json json = Json::object();
  json["profileId"] = optionalText(state.profileId);
  json["expiryAnchorKey"] = optionalText(state.expiryAnchorKey);
  json["expiryLastFiredDay"] = optionalText(state.expiryLastFiredDay);
  json["renewalFiredAnchor"] = optionalText(state.renewalFiredAnchor);
  return json.dump();
}

std::optional<NotificationDedupState> dedupStateFromJson(std::string_view text) {
  const auto parsed = foundation::parseOrderedJson(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto& json = *parsed;
  NotificationDedupState state;
  // One field of the wrong type discards the whole record, so no half-read state gets out.
  if (!readField(json, "profileId", state.profileId) ||
      !readField(json, "expiryAnchorKey", state.expiryAnchorKey) ||
      !readField(json, "expiryLastFiredDay", state.expiryLastFiredDay) ||
      !readField(json, "renewalFiredAnchor", state.renewalFiredAnchor))
    return std::nullopt;
  return state;
}

NotificationDedupState NotificationDedupStore::readDedupState() const {
  std::optional<std::string> text;
  // Only the type error is handled here; any other exception reaches the caller.
  try {
    text = preferences_->getString(kNotificationsDedupStateKey);
  } catch (const foundation::PreferenceTypeError&) {
    // A value of another type is no record.
    return {};
  }
  if (!text) return {};
  // Callers cannot tell a broken record from one that was never written.
  return dedupStateFromJson(*text).value_or(NotificationDedupState{});
}

QCoro::Task<void> NotificationDedupStore::writeDedupState(NotificationDedupState state) const {
  // This replaces the whole record: a field left as none overwrites the stored one with null, so a
  // caller changing one field must pass the others along.
  if (!co_await preferences_->setString(kNotificationsDedupStateKey, dedupStateJson(state)))
    throw std::runtime_error("the preference store did not take [" +
                             std::string(kNotificationsDedupStateKey) + "]");
}

foundation::Provider<std::shared_ptr<NotificationDedupStore>> notificationDedupStoreProvider(
    "notificationDedupStoreProvider", [](foundation::Ref& ref) {
      // The store needs the preferences to have their value by the time it is first built.
      return std::make_shared<NotificationDedupStore>(
          ref.watch(foundation::sharedPreferencesProvider).requireValue());
    });

}  // namespace vesk::account
