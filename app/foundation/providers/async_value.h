#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vesk::foundation {

// The state of a value that arrives asynchronously: loading, data or error. While a provider
// reloads, the previous data stays readable beside the loading flag.
template <class T>
class AsyncValue {
 public:
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) {
    AsyncValue result;
    result.value_ = std::move(value);
    result.loading_ = false;
    return result;
  }
  static AsyncValue failure(std::exception_ptr error) {
    AsyncValue result;
    result.error_ = error;
    result.loading_ = false;
    return result;
  }

  // Loading again, keeping the data (not the error) of `previous`.
  static AsyncValue reloading(const AsyncValue& previous) {
    AsyncValue result;
    result.value_ = previous.value_;
    return result;
  }

  bool isLoading() const { return loading_; }
  bool hasValue() const { return value_.has_value(); }
  bool hasError() const { return static_cast<bool>(error_); }
  std::exception_ptr error() const { return error_; }
  const std::optional<T>& valueOrNone() const { return value_; }
  // The data when there is data and no error, else `fallback` (a value not known yet included).
  T valueOr(T fallback) const { return value_ && !error_ ? *value_ : std::move(fallback); }

  // The data; rethrows the error, and fails while loading without data.
  const T& requireValue() const {
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw std::logic_error("value requested while still loading");
    return *value_;
  }

  bool operator==(const AsyncValue& other) const requires requires(const T& a, const T& b) {
    a == b;
  }
  { return loading_ == other.loading_ && error_ == other.error_ && value_ == other.value_; }

 private:
  AsyncValue() = default;
  std::optional<T> value_;
  std::exception_ptr error_;
  bool loading_ = true;
};

}  // namespace vesk::foundation
