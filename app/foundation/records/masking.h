#pragma once

#include <string>
#include <string_view>

namespace vesk::foundation {

// How a field prints in a text form. Text forms reach log lines, so a field that grants access
// (a token, the address of a subscription) is marked and never printed whole.
enum class TextMask {
  none,
  // Printed as "***".
  secret,
  // An address printed as its scheme and host only ("https://host"), or "***" without a host.
  address,
};

// An address as text forms show it.
std::string maskedAddress(std::string_view url);
// A text under `mask`.
std::string maskedText(std::string_view text, TextMask mask);

}  // namespace vesk::foundation
