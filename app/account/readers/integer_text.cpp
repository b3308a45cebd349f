/*
 * Trims loosely written text and reads integers from it. The parser takes the trimmed text apart
 * from the front, first the sign and then the hexadecimal prefix, and leaves the digits to
 * from_chars. The sign is applied last, together with the check against the signed 64-bit range.
 */
#include "account/readers/integer_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <QString>

namespace vesk::account {

std::string trimmedText(std::string_view text) {
  // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass as
  // ASCII.
  const bool ascii =
      std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(first, last - first + 1));
  }
  // Beyond ASCII, white space also means Unicode's spaces and the byte-order mark.
  const QString wide = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // QChar::isSpace does not cover U+FEFF, so it is tested separately.
  const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
  qsizetype start = 0;
  qsizetype end = wide.size();
  while (start < end && blank(wide[start])) ++start;
  while (end > start && blank(wide[end - 1])) --end;
  return wide.sliced(start, end - start).toStdString();
}

std::optional<std::int64_t> parseIntegerText(std::string_view text) {
  const std::string trimmed = trimmedText(text);
  std::string_view rest = trimmed;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  int base = 10;
  // At least one character must follow the prefix. A bare "0x" stays decimal, stops at the "x" and
  // gives none; "-0x1F" gives -31.
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    rest.remove_prefix(2);
  }
  // from_chars takes no sign of its own here: the magnitude is read unsigned and checked.
  if (rest.empty() || rest.front() == '+' || rest.front() == '-') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
  // Digits must fill the whole rest, so "12a" fails, as does a magnitude beyond 64 bits.
  if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(INT64_MAX);
  if (negative) {
    if (magnitude > kLargest + 1) return std::nullopt;
    // 2^63 has no positive signed counterpart to negate, so the smallest value is returned
    // directly.
    return magnitude == kLargest + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kLargest) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace vesk::account
