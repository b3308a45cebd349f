#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

namespace vesk::foundation {

// The layout version of the stored preferences (their migrations keep it).
inline constexpr char kPreferencesVersionKey[] = "preferences_version";

// A stored preference value. Lists of texts are what older files may hold; the app itself
// stores lists as one text joined with ";".
using PreferenceValue =
    std::variant<std::string, bool, std::int64_t, double, std::vector<std::string>>;

// A typed read of a key that holds a value of another type.
class PreferenceTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The preference store: typed values under text keys, kept in memory and in one JSON file. Each
// change is written through a temporary file and a rename, so the file is never half written; a
// change whose write fails is undone in memory too and answers false. A change to the value
// already held writes nothing.
class SharedPreferences {
 public:
  // Opens the store on `path`; a missing file is an empty store. Throws on a damaged or
  // unreadable file.
  static std::shared_ptr<SharedPreferences> open(const QString& path);

  const QString& path() const { return path_; }
  std::optional<PreferenceValue> get(const std::string& key) const;
  bool containsKey(const std::string& key) const { return values_.contains(key); }
  std::vector<std::string> keys() const;

  // Typed reads: none when the key is missing; PreferenceTypeError when it holds another type.
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<std::int64_t> getInt(const std::string& key) const;
  std::optional<bool> getBool(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;

  QCoro::Task<bool> setString(const std::string& key, std::string value);
  QCoro::Task<bool> setBool(const std::string& key, bool value);
  QCoro::Task<bool> setInt(const std::string& key, std::int64_t value);
  QCoro::Task<bool> setDouble(const std::string& key, double value);
  QCoro::Task<bool> setValue(const std::string& key, PreferenceValue value);
  QCoro::Task<bool> remove(const std::string& key);
  QCoro::Task<bool> clear();

 private:
  explicit SharedPreferences(QString path) : path_(std::move(path)) {}
  bool persist() const;

  QString path_;
  std::map<std::string, PreferenceValue> values_;
};

// The name of a stored value's kind, as error texts show it.
std::string preferenceValueKind(const PreferenceValue& value);

}  // namespace vesk::foundation
