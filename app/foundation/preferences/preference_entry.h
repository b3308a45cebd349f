/*
 * Reads, writes and removes typed preferences in a shared key-value store. A read takes the raw
 * value, checks its stored kind, maps it to the program's type and validates it, with the default
 * standing in at each failure. A write goes the other way: map, validate, then call the setter
 * that matches the stored kind. The kind is chosen at compile time from the template types, and
 * lists of texts travel as one joined text in both directions.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logging/logger.h"
#include "preferences/shared_preferences.h"
#include "records/record.h"

namespace vesk::foundation {

// Thrown and caught within writePreference(), so its callers see a false result instead.
class PreferenceFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {

template <class T>
struct IsPreferenceOptional : std::false_type {};
template <class T>
struct IsPreferenceOptional<std::optional<T>> : std::true_type {};

// Names a type for log lines and error messages only; an optional int becomes "int?". bool is
// tested before the integral branch because it is an integral type as well.
template <class T>
std::string preferenceTypeName() {
  if constexpr (std::is_same_v<T, bool>) {
    return "bool";
  } else if constexpr (std::is_integral_v<T>) {
    return "int";
  } else if constexpr (std::is_floating_point_v<T>) {
    return "double";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "String";
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return "List<String>";
  } else if constexpr (NamedEnum<T>) {
    return std::string(enumTypeName(T{}));
  } else if constexpr (IsPreferenceOptional<T>::value) {
    return preferenceTypeName<typename T::value_type>() + "?";
  } else {
    return classNameOf(typeid(T));
  }
}

// A stored value as the type a reader wants; PreferenceTypeError when it is of another kind.
template <class S>
S storedAs(const PreferenceValue& raw) {
  // PreferenceValue as the stored type skips the kind check, which lets a mapping accept several
  // kinds and decide for itself.
  if constexpr (std::is_same_v<S, PreferenceValue>) {
    return raw;
  } else if constexpr (std::is_same_v<S, bool>) {
    if (auto* v = std::get_if<bool>(&raw)) return *v;
  } else if constexpr (std::is_integral_v<S>) {
    if (auto* v = std::get_if<std::int64_t>(&raw)) {
      // A number the type cannot hold is a value of another type, not one to cut down.
      if (std::in_range<S>(*v)) return static_cast<S>(*v);
      // A stored 5000000000 read as a 32-bit int is refused here instead of turning into
      // 705032704.
      throw PreferenceTypeError("the stored int " + std::to_string(*v) + " does not fit type '" +
                                preferenceTypeName<S>() + "'");
    }
  } else if constexpr (std::is_floating_point_v<S>) {
    // Whole numbers are not widened: a stored 2.0 passes, but a stored int 2 falls through to the
    // error below.
    if (auto* v = std::get_if<double>(&raw)) return static_cast<S>(*v);
  } else if constexpr (std::is_same_v<S, std::string>) {
    if (auto* v = std::get_if<std::string>(&raw)) return *v;
  } else if constexpr (std::is_same_v<S, std::vector<std::string>>) {
    if (auto* v = std::get_if<std::vector<std::string>>(&raw)) return *v;
  }
  // Reached when the stored kind does not match S, and also when S is none of the kinds handled
  // above.
  throw PreferenceTypeError("type '" + preferenceValueKind(raw) + "' is not a subtype of type '" +
                            preferenceTypeName<S>() + "'");
}

std::vector<std::string> splitList(const std::string& joined);
std::string joinList(const std::vector<std::string>& items);

template <class T>
std::string valueText(const T& value) {
  if constexpr (std::is_same_v<T, PreferenceValue>) {
    // Unpacks the variant and calls this function again with the value it holds.
    return std::visit([](const auto& v) { return valueText(v); }, value);
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return textOf(value);
  } else {
    return textOf(value);
  }
}

}  // namespace detail

// One typed preference: its key, its default and how it is stored. `T` is what the program sees,
// `S` the stored kind. Reads and writes never throw: they log a warning and fall back.
template <class T, class S = T>
struct PreferenceEntry {
  // Shared with other entries and used without a null check, so it must be set before any read or
  // write.
  std::shared_ptr<SharedPreferences> store;
  std::string key;
  T defaultValue;
  // Optional. When empty, the stored value is read directly as T, so S plays no part in the read.
  std::function<T(const S&)> mapFrom;
  // Optional. When empty, a write needs T to convert to S by itself.
  std::function<S(const T&)> mapTo;
  // Optional. It judges the program's value, not the stored one: after mapFrom on a read, and on
  // the original value on a write.
  std::function<bool(const T&)> validator;

  Logger logger() const {
    return Logger("PreferenceEntry<" + detail::preferenceTypeName<T>() + ", " +
                  detail::preferenceTypeName<S>() + ">");
  }
};

// Returns the default when the key is absent, the stored value has the wrong kind, the mapping
// throws or the validator refuses. The stored value is left as it is in all these cases.
template <class T, class S>
T readPreference(const PreferenceEntry<T, S>& entry) {
  try {
    T value = [&]() -> T {
      if (!entry.mapFrom) {
        if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          // Lists are kept as one text by writePreference(), so they are fetched as text and split
          // here.
          auto text = entry.store->getString(entry.key);
          return text ? detail::splitList(*text) : entry.defaultValue;
        } else {
          auto raw = entry.store->get(entry.key);
          if (!raw) return entry.defaultValue;
          if constexpr (detail::IsPreferenceOptional<T>::value) {
            // An optional is stored as its plain inner value; absence of the key is what yields
            // the default, which may be empty.
            return detail::storedAs<typename T::value_type>(*raw);
          } else if constexpr (std::is_constructible_v<PreferenceValue, T> ||
                               std::is_arithmetic_v<T>) {
            return detail::storedAs<T>(*raw);
          } else {
            // Without mapFrom, a type that is not itself a stored kind cannot be read. The handler
            // below logs this and returns the default.
            throw PreferenceTypeError("preference [" + entry.key + "] needs a mapping");
          }
        }
      }
      auto raw = entry.store->get(entry.key);
      if (!raw) return entry.defaultValue;
      return entry.mapFrom(detail::storedAs<S>(*raw));
    }();
    // A refused value is replaced without a log line, unlike the errors caught below.
    if (entry.validator && !entry.validator(value)) return entry.defaultValue;
    return value;
  } catch (const std::exception& error) {
    entry.logger().warning("error getting preference[" + entry.key + "]: " + error.what(),
                           error.what());
    return entry.defaultValue;
  }
}

// Gives true only if the store's setter does; a refused value or an exception gives false. The
// entry is held by reference and its key is still needed after the wait, so it must outlive the
// task. The value is copied into the coroutine.
template <class T, class S>
QCoro::Task<bool> writePreference(const PreferenceEntry<T, S>& entry, T value) {
  const auto logger = entry.logger();
  const auto typeName = detail::preferenceTypeName<T>();
  try {
    // Mapping happens before validation, so mapTo must also cope with values the validator would
    // refuse.
    auto stored = [&] {
      if (entry.mapTo) return entry.mapTo(value);
      if constexpr (std::is_convertible_v<T, S>) {
        return S(value);
      } else {
        throw PreferenceFormatError("Invalid Type");
        return S{};
      }
    }();
    logger.debug("updating preference [" + entry.key + "](" + typeName + ") to [" +
                 detail::valueText(stored) + "]");
    // Checked before any setter is called, so a refused value leaves the previous one in the
    // store.
    if (entry.validator && !entry.validator(value)) {
      logger.warning("invalid value [" + textOf(value) + "] for preference [" + entry.key + "](" +
                     typeName + ")");
      co_return false;
    }
    if constexpr (std::is_same_v<S, std::string>) {
      co_return co_await entry.store->setString(entry.key, stored);
    } else if constexpr (std::is_same_v<S, bool>) {
      // Must come before the integral branch, which would otherwise take bool and store it as a
      // number.
      co_return co_await entry.store->setBool(entry.key, stored);
    } else if constexpr (std::is_integral_v<S>) {
      co_return co_await entry.store->setInt(entry.key, static_cast<std::int64_t>(stored));
    } else if constexpr (std::is_floating_point_v<S>) {
      co_return co_await entry.store->setDouble(entry.key, static_cast<double>(stored));
    } else if constexpr (std::is_same_v<S, std::vector<std::string>>) {
      // Joined with ';' to match the split in readPreference(): the items "a" and "b" are stored
      // as "a;b".
      co_return co_await entry.store->setString(entry.key, detail::joinList(stored));
    } else {
      throw PreferenceFormatError("Invalid Type");
    }
  } catch (const std::exception& error) {
    logger.warning("error updating preference[" + entry.key + "]: " + error.what(), error.what());
    co_return false;
  }
}

// After a removal, reads give the entry's default. The entry must outlive the task here as well.
template <class T, class S>
QCoro::Task<void> removePreference(const PreferenceEntry<T, S>& entry) {
  try {
    // A false result is raised as an exception so that both kinds of failure end in the same
    // warning; the caller gets no result.
    if (!co_await entry.store->remove(entry.key))
      throw std::runtime_error("the preference file could not be written");
  } catch (const std::exception& error) {
    entry.logger().warning("error removing preference[" + entry.key + "]: " + error.what(),
                           error.what());
  }
}

}  // namespace vesk::foundation
