#pragma once

#include <concepts>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "records/record.h"

namespace vesk::foundation {

template <class T>
class Value;

namespace detail {
template <class T>
struct IsValue : std::false_type {};
template <class T>
struct IsValue<Value<T>> : std::true_type {};
}  // namespace detail

// One field of a companion: absent (not written) or present with a value. Nullable columns use
// Value<std::optional<T>>, so "present and null" is a value of its own.
template <class T>
class Value {
 public:
  Value() = default;
  template <class U>
  requires(!detail::IsValue<std::remove_cvref_t<U>>::value && std::constructible_from<T, U&&>)
      Value(U&& value)
      : value_(std::in_place, std::forward<U>(value)) {}  // NOLINT: implicit on purpose

  static Value absent() { return Value(); }

  bool present() const { return value_.has_value(); }
  const T& value() const {
    if (!value_) throw std::logic_error("the value is absent");
    return *value_;
  }

  bool operator==(const Value&) const = default;

  std::string toText() const {
    return value_ ? "Value(" + textOf(*value_) + ")" : std::string("Value.absent()");
  }
  std::string maskedText(TextMask mask) const {
    return value_ ? "Value(" + maskedTextOf(*value_, mask) + ")" : std::string("Value.absent()");
  }

 private:
  std::optional<T> value_;
};

template <class T>
std::size_t hashOf(const Value<T>& value) {
  return value.present() ? hashOf(value.value()) + 1 : 0;
}

}  // namespace vesk::foundation
