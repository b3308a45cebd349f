#include "preferences/shared_preferences.h"

#include <algorithm>

#include <QFile>

#include "files/atomic_file.h"

#include <nlohmann/json.hpp>

namespace vesk::foundation {

using Json = nlohmann::ordered_json;

std::shared_ptr<SharedPreferences> SharedPreferences::open(const QString& path) {
  std::shared_ptr<SharedPreferences> store(new SharedPreferences(path));
  QFile file(path);
  if (!file.exists()) return store;
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                             file.errorString().toStdString());
  const QByteArray bytes = file.readAll();
  if (bytes.trimmed().isEmpty()) return store;
  const Json json = Json::parse(bytes.begin(), bytes.end());  // throws on damaged text
  if (!json.is_object()) throw std::runtime_error("preference file is not a JSON object");
  for (const auto& [key, value] : json.items()) {
    if (value.is_string()) {
      store->values_[key] = value.get<std::string>();
    } else if (value.is_boolean()) {
      store->values_[key] = value.get<bool>();
    } else if (value.is_number_integer()) {
      store->values_[key] = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
      store->values_[key] = value.get<double>();
    } else if (value.is_array() &&
               std::ranges::all_of(value, [](const Json& v) { return v.is_string(); })) {
      store->values_[key] = value.get<std::vector<std::string>>();
    } else {
      throw std::runtime_error("preference [" + key + "] holds an unsupported value");
    }
  }
  return store;
}

std::optional<PreferenceValue> SharedPreferences::get(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> SharedPreferences::keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& [key, value] : values_) keys.push_back(key);
  return keys;
}

std::string preferenceValueKind(const PreferenceValue& value) {
  static const char* const kKinds[] = {"String", "bool", "int", "double", "List<String>"};
  return kKinds[value.index()];
}

namespace {

template <class T>
std::optional<T> typedRead(const std::map<std::string, PreferenceValue>& values,
                           const std::string& key, const char* wanted) {
  auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  if (auto* typed = std::get_if<T>(&found->second)) return *typed;
  throw PreferenceTypeError("type '" + preferenceValueKind(found->second) +
                            "' is not a subtype of type '" + wanted + "?'");
}

}  // namespace

std::optional<std::string> SharedPreferences::getString(const std::string& key) const {
  return typedRead<std::string>(values_, key, "String");
}
std::optional<std::int64_t> SharedPreferences::getInt(const std::string& key) const {
  return typedRead<std::int64_t>(values_, key, "int");
}
std::optional<bool> SharedPreferences::getBool(const std::string& key) const {
  return typedRead<bool>(values_, key, "bool");
}
std::optional<double> SharedPreferences::getDouble(const std::string& key) const {
  return typedRead<double>(values_, key, "double");
}

QCoro::Task<bool> SharedPreferences::setString(const std::string& key, std::string value) {
  return setValue(key, std::move(value));
}
QCoro::Task<bool> SharedPreferences::setBool(const std::string& key, bool value) {
  return setValue(key, value);
}
QCoro::Task<bool> SharedPreferences::setInt(const std::string& key, std::int64_t value) {
  return setValue(key, value);
}
QCoro::Task<bool> SharedPreferences::setDouble(const std::string& key, double value) {
  return setValue(key, value);
}

QCoro::Task<bool> SharedPreferences::setValue(const std::string& key, PreferenceValue value) {
  auto previous = get(key);
  if (previous == value) co_return true;  // the file holds it already
  values_[key] = std::move(value);
  if (persist()) co_return true;
  if (previous) {
    values_[key] = std::move(*previous);
  } else {
    values_.erase(key);
  }
  co_return false;
}

QCoro::Task<bool> SharedPreferences::remove(const std::string& key) {
  auto found = values_.find(key);
  if (found == values_.end()) co_return true;
  auto previous = std::move(found->second);
  values_.erase(found);
  if (persist()) co_return true;
  values_[key] = std::move(previous);
  co_return false;
}

QCoro::Task<bool> SharedPreferences::clear() {
  if (values_.empty()) co_return true;
  auto previous = std::exchange(values_, {});
  if (persist()) co_return true;
  values_ = std::move(previous);
  co_return false;
}

bool SharedPreferences::persist() const {
  Json json = Json::object();
  for (const auto& [key, value] : values_) std::visit([&](const auto& v) { json[key] = v; }, value);
  // Content with nothing but the layout version costs nothing to lose: should a power cut spoil
  // it, the store starts on defaults and migrates again, which is where it stood. Only other
  // content waits for the disk (a fresh install's migration writes seven versions in a row).
  const bool worthKeeping = std::ranges::any_of(
      values_, [](const auto& entry) { return entry.first != kPreferencesVersionKey; });
  return writeFileAtomically(path_, QByteArray::fromStdString(json.dump()), ".tmp",
                             worthKeeping ? WriteDurability::flushed : WriteDurability::unflushed)
      .has_value();
}

}  // namespace vesk::foundation
