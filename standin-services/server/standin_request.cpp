/*
 * Provides header lookup that ignores letter case, by lowering the wanted name and comparing it
 * with names already stored in lower case.
 */
#include "server/standin_request.h"

#include <algorithm>

namespace vesk::standin {

// Changes only A to Z, whatever the locale; other bytes, such as those of UTF-8 text, pass
// through.
std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lower;
}

std::optional<std::string> StandinRequest::header(std::string_view name) const {
  const auto wanted = lowerAscii(name);
  for (const auto& [key, value] : headers)
    if (key == wanted) return value;
  return std::nullopt;
}

}  // namespace vesk::standin
