/*
 * Keeps a verdict as JSON text under a single preference key. Writing stamps the verdict's members
 * with the profile id, and reading accepts the record only if that id equals the one asked for. An
 * active verdict takes the clearing path instead of being written.
 */
#include "account/verdict/account_state_store.h"

#include "account/verdict/account_state_json.h"
#include "json/bounded_json.h"
#include "preferences/preferences_providers.h"

namespace vesk::account {

AccountState AccountStateStore::readAccountState(std::string_view profileId) const {
  std::optional<std::string> text;
  try {
    text = foundation::readPreferenceString(*preferences_, kAccountStateKey);
  } catch (const foundation::PreferenceTypeError&) {
    // A value of another type is no record.
    return AccountActive{};
  }
  if (!text) return AccountActive{};
  const auto parsed = foundation::parseOrderedJson(*text);
  if (!parsed || !parsed->is_object()) return AccountActive{};
  const auto& record = *parsed;
  const auto owner = record.find("profileId");
  if (owner == record.end() || !owner->is_string() ||
      owner->get_ref<const std::string&>() != profileId)
    return AccountActive{};
  // The reason for an unreadable record is dropped here, so callers can't tell it from no record.
  return accountStateFromJson(record).value_or(AccountActive{});
}

QCoro::Task<bool> AccountStateStore::writeAccountState(std::string profileId,
                                                       AccountState verdict) const {
  if (isAccountActive(verdict)) co_return co_await clearAccountState();
  // The id and the verdict's members share one flat object, because reading hands this same object
  // to accountStateFromJson.
  Json record = Json::object();
  record["profileId"] = profileId;
  for (const auto& [key, value] : accountStateToJson(verdict).items()) record[key] = value;
  co_return co_await preferences_->setString(kAccountStateKey, record.dump());
}

// Removal goes by key alone, whichever profile the record belongs to.
QCoro::Task<bool> AccountStateStore::clearAccountState() const {
  co_return co_await preferences_->remove(kAccountStateKey);
}

foundation::Provider<std::shared_ptr<AccountStateStore>> accountStateStoreProvider(
    "accountStateStoreProvider", [](foundation::Ref& ref) {
      return std::make_shared<AccountStateStore>(
          ref.watch(foundation::sharedPreferencesProvider).requireValue());
    });

}  // namespace vesk::account
