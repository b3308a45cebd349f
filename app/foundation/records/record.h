/*
 * Derives a record's text and hash from its one field table, kFields. textOf and hashOf each
 * choose a branch by type at compile time and call themselves for the contents of records,
 * optionals, shared pointers, variants, maps and vectors. recordFieldsText joins the fields and
 * sends the marked ones through maskedTextOf. Equality is not computed here: it comes from the
 * record's own operator, and hashOf has to stay in step with it.
 */
#pragma once

// One mechanism for the equality, hash and text form of the app's records.
//
// A record is a struct with defaulted equality that names itself and its fields:
//
//   struct SubscriptionInfo {
//     std::int64_t upload = 0;
//     ...
//     bool operator==(const SubscriptionInfo&) const = default;
//     static constexpr std::string_view kRecordName = "SubscriptionInfo";
//     static constexpr auto kFields = std::tuple{field("upload", &SubscriptionInfo::upload), ...};
//   };
//
// A union is a std::variant of such structs whose kRecordName is the union's name and which also
// carry kVariantName; it prints as "Union.variant(field: value, ...)".

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QUrl>

#include "records/date_time.h"
#include "records/enum_names.h"
#include "records/masking.h"

namespace vesk::foundation {

template <class R, class T>
struct Field {
  // A view, so the characters must outlive the table, as a string literal does. The name goes into
  // the text but not into the hash, where only the field's position counts.
  std::string_view name;
  T R::*member;
  // Affects the text alone; hashOf still reads the whole value of a masked field.
  TextMask mask = TextMask::none;
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view name, T R::*member, TextMask mask = TextMask::none) {
  return Field<R, T>{name, member, mask};
}

template <class T>
concept Record = requires {
  { T::kRecordName } -> std::convertible_to<std::string_view>;
  T::kFields;
};

template <class T>
concept UnionVariant = Record<T> && requires {
  { T::kVariantName } -> std::convertible_to<std::string_view>;
};

// Records that print in a form of their own provide `std::string toText() const`.
template <class T>
concept OwnTextForm = requires(const T& value) {
  { value.toText() } -> std::convertible_to<std::string>;
};

// Declared ahead of recordFieldsText, which calls both functions. For a field of a type such as
// std::string, argument-dependent lookup would not search this namespace, so a later declaration
// would not be found.
template <class T>
std::string textOf(const T& value);
template <class T>
std::string maskedTextOf(const T& value, TextMask mask);

// Wrappers that print their value under a mask provide `std::string maskedText(TextMask) const`.
template <class T>
concept MaskableWrapper = requires(const T& value, TextMask mask) {
  { value.maskedText(mask) } -> std::convertible_to<std::string>;
};

namespace detail {

// These traits match a template whatever its arguments, allocators and comparators included. They
// expect a type already stripped of const and references, which is why the callers pass V and not
// T.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};
template <class T>
struct IsDuration : std::false_type {};
template <class R, class P>
struct IsDuration<std::chrono::duration<R, P>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// Whole values below 1e15 in size get one decimal, so 3 prints as "3.0"; others get up to 17
// significant digits, so 0.1 prints as "0.10000000000000001".
std::string doubleText(double value);
std::string dateTimeText(const QDateTime& value);

// Mixes in one value so that order counts. The added constant makes even a 0 change the seed, so a
// vector holding one element that hashes to 0 differs from an empty one, whose hash stays 0.
inline void hashCombine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace detail

// The comma fold visits the fields in table order, and `first` keeps the separator off the first
// one: "(upload: 5, download: 7)". The mask is tested at run time, so both textOf and maskedTextOf
// must compile for each field's type, masked or not.
template <Record R>
std::string recordFieldsText(const R& record) {
  std::string text = "(";
  bool first = true;
  std::apply(
      [&](const auto&... fields) {
        ((text += (first ? "" : ", "), text += fields.name, text += ": ",
          text += fields.mask == TextMask::none
                      ? textOf(record.*(fields.member))
                      : maskedTextOf(record.*(fields.member), fields.mask),
          first = false),
         ...);
      },
      R::kFields);
  return text + ")";
}

// The text form of any value a record can hold.
template <class T>
std::string textOf(const T& value) {
  using V = std::remove_cvref_t<T>;
  // The order of the tests matters. A type with its own toText, such as DateTime, uses it even if
  // it also has kFields. A UnionVariant also satisfies Record, so it must be tried first or its
  // variant name would be lost. bool is an integral type and would print as a number if that test
  // came earlier.
  if constexpr (OwnTextForm<V>) {
    return value.toText();
  } else if constexpr (UnionVariant<V>) {
    return std::string(V::kRecordName) + "." + std::string(V::kVariantName) +
           recordFieldsText(value);
  } else if constexpr (Record<V>) {
    return std::string(V::kRecordName) + recordFieldsText(value);
  } else if constexpr (std::is_same_v<V, std::string>) {
    return value;
  } else if constexpr (std::is_same_v<V, std::string_view> || std::is_same_v<V, const char*>) {
    return std::string(value);
  } else if constexpr (std::is_same_v<V, QString>) {
    return value.toStdString();
  } else if constexpr (std::is_same_v<V, QUrl>) {
    return value.toString().toStdString();
  } else if constexpr (std::is_same_v<V, QDateTime>) {
    return detail::dateTimeText(value);
  } else if constexpr (std::is_same_v<V, bool>) {
    return value ? "true" : "false";
  } else if constexpr (NamedEnum<V>) {
    return enumText(value);
  } else if constexpr (std::is_integral_v<V>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<V>) {
    return detail::doubleText(static_cast<double>(value));
  } else if constexpr (detail::IsDuration<V>::value) {
    // The cast truncates toward zero, so 1999 microseconds print as "1ms".
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(value).count()) +
           "ms";
  } else if constexpr (std::is_same_v<V, std::nullopt_t> || std::is_same_v<V, std::monostate>) {
    return "null";
  } else if constexpr (detail::IsOptional<V>::value) {
    return value ? textOf(*value) : std::string("null");
  } else if constexpr (detail::IsSharedPtr<V>::value) {
    return value ? textOf(*value) : std::string("null");
  } else if constexpr (detail::IsVariant<V>::value) {
    // A union takes this path: the visited struct prints its own "Union.variant" prefix, so
    // nothing is added here. std::visit throws if the variant is valueless.
    return std::visit([](const auto& alternative) { return textOf(alternative); }, value);
  } else if constexpr (detail::IsMap<V>::value) {
    std::string text = "{";
    bool first = true;
    for (const auto& [key, item] : value) {
      text += (first ? "" : ", ") + textOf(key) + ": " + textOf(item);
      first = false;
    }
    return text + "}";
  } else if constexpr (detail::IsVector<V>::value) {
    // Items are neither quoted nor escaped, so a single text "a, b" prints the same as two items,
    // "[a, b]". The form is for reading, not for parsing back.
    std::string text = "[";
    bool first = true;
    for (const auto& item : value) {
      text += (first ? "" : ", ") + textOf(item);
      first = false;
    }
    return text + "]";
  } else {
    // The condition depends on V, so it fails only when textOf is used with a type no branch
    // covers.
    static_assert(sizeof(V) == 0, "no text form for this type");
  }
}

// The text of a field under a mask: texts and addresses are masked, "none" stays "null".
template <class T>
std::string maskedTextOf(const T& value, TextMask mask) {
  using V = std::remove_cvref_t<T>;
  // Asked first, so that a wrapper decides for itself how the mask applies to what it holds.
  if constexpr (MaskableWrapper<V>) {
    return value.maskedText(mask);
  } else if constexpr (detail::IsOptional<V>::value) {
    return value ? maskedTextOf(*value, mask) : std::string("null");
  } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
    return maskedText(value, mask);
  } else if constexpr (std::is_same_v<V, QString>) {
    return maskedText(value.toStdString(), mask);
  } else if constexpr (std::is_same_v<V, QUrl>) {
    return maskedText(value.toString().toStdString(), mask);
  } else {
    // Types without a text of their own to shorten, such as numbers, are hidden whole under
    // `secret`.
    return mask == TextMask::secret ? std::string("***") : textOf(value);
  }
}

// A hash that agrees with the records' equality: the record's type and each field in order.
template <class T>
std::size_t hashOf(const T& value) {
  using V = std::remove_cvref_t<T>;
  std::size_t seed = 0;
  if constexpr (Record<V>) {
    // Record is tested first here, so a record with its own toText is still hashed by its fields.
    detail::hashCombine(seed, std::hash<std::string_view>{}(V::kRecordName));
    if constexpr (UnionVariant<V>)
      detail::hashCombine(seed, std::hash<std::string_view>{}(V::kVariantName));
    std::apply(
        [&](const auto&... fields) {
          (detail::hashCombine(seed, hashOf(value.*(fields.member))), ...);
        },
        V::kFields);
    return seed;
  } else if constexpr (std::is_same_v<V, QString> || std::is_same_v<V, QUrl>) {
    return qHash(value);
  } else if constexpr (std::is_same_v<V, QDateTime>) {
    // Built from the instant alone, because QDateTime equality compares instants: a UTC and a
    // local value for the same moment must hash alike.
    return value.isValid() ? std::hash<qint64>{}(value.toMSecsSinceEpoch()) : 0;
  } else if constexpr (NamedEnum<V>) {
    return std::hash<std::size_t>{}(static_cast<std::size_t>(value));
  } else if constexpr (detail::IsDuration<V>::value) {
    return std::hash<typename V::rep>{}(value.count());
  } else if constexpr (std::is_same_v<V, std::monostate>) {
    return 0;
  } else if constexpr (detail::IsOptional<V>::value) {
    // Adding 1 keeps a present value whose hash is 0 apart from an absent one.
    return value ? hashOf(*value) + 1 : 0;
  } else if constexpr (detail::IsSharedPtr<V>::value) {
    // Hashes the pointee, while shared_ptr equality compares addresses. Equal pointers still hash
    // alike; distinct pointers to equal values merely collide.
    return value ? hashOf(*value) + 1 : 0;
  } else if constexpr (detail::IsVariant<V>::value) {
    // Variants are equal only when they hold the same alternative, so the index goes in too and
    // separates equal values held under different alternatives.
    detail::hashCombine(seed, value.index());
    detail::hashCombine(seed, std::visit([](const auto& a) { return hashOf(a); }, value));
    return seed;
  } else if constexpr (detail::IsMap<V>::value) {
    // Order-free, as map equality is.
    for (const auto& [key, item] : value) {
      // Each entry gets a seed of its own, where key and item keep their order, and the entries
      // are then summed. Folding them into one seed would make equal unordered maps hash
      // differently when they iterate differently.
      std::size_t entry = 0;
      detail::hashCombine(entry, hashOf(key));
      detail::hashCombine(entry, hashOf(item));
      seed += entry;
    }
    return seed;
  } else if constexpr (detail::IsVector<V>::value) {
    for (const auto& item : value) detail::hashCombine(seed, hashOf(item));
    return seed;
  } else {
    // Left for types with a std::hash, among them strings, numbers and DateTime, whose
    // specialization calls its hash(). Any other type fails to compile here.
    return std::hash<V>{}(value);
  }
}

}  // namespace vesk::foundation
