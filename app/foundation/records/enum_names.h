#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::foundation {

namespace detail {
// Splits the stringified member list of an enumeration ("dev, prod") into its names.
std::vector<std::string> splitEnumMembers(std::string_view members);
}  // namespace detail

// Declares an enumeration whose members print as "<Enum>.<member>" and can be read back by name.
// Members take no explicit values: their position is their value.
#define VESK_ENUM(Name, ...)                                                              \
  enum class Name { __VA_ARGS__ };                                                        \
  [[maybe_unused]] inline constexpr std::string_view enumTypeName(Name) { return #Name; } \
  [[maybe_unused]] inline const std::vector<std::string>& enumMemberNames(Name) {         \
    static const auto names = ::vesk::foundation::detail::splitEnumMembers(#__VA_ARGS__); \
    return names;                                                                         \
  }

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { enumTypeName(e) } -> std::convertible_to<std::string_view>;
  { enumMemberNames(e) } -> std::convertible_to<const std::vector<std::string>&>;
};

// The member's own name ("prod").
template <NamedEnum E>
const std::string& enumName(E value) {
  return enumMemberNames(value).at(static_cast<std::size_t>(value));
}

// The member as the text forms print it ("Environment.prod").
template <NamedEnum E>
std::string enumText(E value) {
  return std::string(enumTypeName(value)) + "." + enumName(value);
}

// The member named `name`, if there is one.
template <NamedEnum E>
std::optional<E> enumFromName(std::string_view name) {
  const auto& names = enumMemberNames(E{});
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

template <NamedEnum E>
std::vector<E> enumValues() {
  const std::size_t count = enumMemberNames(E{}).size();
  std::vector<E> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) values.push_back(static_cast<E>(i));
  return values;
}

}  // namespace vesk::foundation
