/*
 * Gives the refresh preferences typed access by building a PreferenceEntry for each call and
 * handing it to the shared preference functions. Times have no storage type of their own: they are
 * written and read as texts, so the time methods rest on the text methods and the two conversion
 * functions. The class keeps no values itself, only the store.
 */
#include "profiles/refresh/refresh_preferences.h"

#include "account/readers/iso_time.h"
#include "preferences/preference_entry.h"

namespace vesk::profiles {
namespace {

// Leaves the mappings and the validator empty, so range rules, such as the one in counter, belong
// to the methods here.
template <class T>
foundation::PreferenceEntry<T> entryOf(const std::shared_ptr<foundation::SharedPreferences>& store,
                                       std::string key, T fallback) {
  return foundation::PreferenceEntry<T>{.store = store,
                                        .key = std::move(key),
                                        .defaultValue = std::move(fallback),
                                        .mapFrom = {},
                                        .mapTo = {},
                                        .validator = {}};
}

}  // namespace

std::string storedTimeText(foundation::TimePoint time) { return account::localIsoText(time); }

// flipsInWindow reads its list entries through this too, so a changed format must suit both those
// and the single times.
std::optional<foundation::TimePoint> parseStoredTime(const std::string& text) {
  return account::parseIsoTime(text);
}

// The optional type lets an absent text be told apart from a stored empty one.
std::optional<std::string> RefreshPreferences::text(const std::string& key) const {
  return foundation::readPreference(entryOf<std::optional<std::string>>(store_, key, std::nullopt));
}

std::optional<foundation::TimePoint> RefreshPreferences::time(const std::string& key) const {
  const auto stored = text(key);
  // An absent and an unreadable time both come back as none; a caller that must tell them apart
  // needs text instead.
  if (!stored) return std::nullopt;
  return parseStoredTime(*stored);
}

// The clamp applies to the value returned: a stored -3 reads as 0 and stays -3 in the store.
std::int64_t RefreshPreferences::counter(const std::string& key) const {
  return std::max<std::int64_t>(0,
                                foundation::readPreference(entryOf<std::int64_t>(store_, key, 0)));
}

std::vector<std::string> RefreshPreferences::list(const std::string& key) const {
  return foundation::readPreference(entryOf<std::vector<std::string>>(store_, key, {}));
}

// Key and value are taken by value because a coroutine keeps its parameters across suspension,
// while a reference could outlive the caller's string.
QCoro::Task<void> RefreshPreferences::setText(std::string key, std::string value) const {
  co_await foundation::writePreference(entryOf<std::string>(store_, std::move(key), ""),
                                       std::move(value));
}

QCoro::Task<void> RefreshPreferences::setTime(std::string key, foundation::TimePoint value) const {
  co_await setText(std::move(key), storedTimeText(value));
}

// Writes the number unclamped; limits such as 255 must be applied beforehand, as countedUp does.
QCoro::Task<void> RefreshPreferences::setCounter(std::string key, std::int64_t value) const {
  co_await foundation::writePreference(entryOf<std::int64_t>(store_, std::move(key), 0), value);
}

// Takes the complete list, so adding one entry means reading the list first and passing it back
// whole.
QCoro::Task<void> RefreshPreferences::setList(std::string key,
                                              std::vector<std::string> value) const {
  co_await foundation::writePreference(
      entryOf<std::vector<std::string>>(store_, std::move(key), {}), std::move(value));
}

QCoro::Task<void> RefreshPreferences::remove(std::string key) const {
  co_await foundation::removePreference(entryOf<std::string>(store_, std::move(key), ""));
}

}  // namespace vesk::profiles
