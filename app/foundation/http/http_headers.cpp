/*
 * Keeps headers as a list of lower-case names, each with its values in the order they were added.
 * Adding and looking up both lower the name first, so "ETag" and "etag" meet in one entry.
 */
#include "http/http_headers.h"

#include <algorithm>

namespace vesk::foundation {

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  // Changes A to Z alone, whatever the locale; other bytes, such as those of UTF-8 text, pass
  // unchanged.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lower;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lowerAscii(a) == lowerAscii(b);
}

void HttpHeaders::add(std::string_view name, std::string value) {
  auto lower = lowerAscii(name);
  for (auto& entry : entries_) {
    if (entry.name == lower) {
      entry.values.push_back(std::move(value));
      return;
    }
  }
  entries_.push_back(Entry{std::move(lower), {std::move(value)}});
}

const HttpHeaders::Entry* HttpHeaders::find(std::string_view name) const {
  const auto lower = lowerAscii(name);
  for (const auto& entry : entries_)
    if (entry.name == lower) return &entry;
  return nullptr;
}

const std::vector<std::string>& HttpHeaders::values(std::string_view name) const {
  // Static, so the reference returned for an absent name stays valid after the call.
  static const std::vector<std::string> kNone;
  const auto* entry = find(name);
  return entry ? entry->values : kNone;
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
  const auto* entry = find(name);
  // A repeated header gives no value here, just like an absent one; `values` or `contains` tells
  // them apart.
  if (!entry || entry->values.size() != 1) return std::nullopt;
  return entry->values.front();
}

bool HttpHeaders::contains(std::string_view name) const { return find(name) != nullptr; }

std::string HttpHeaders::toText() const {
  std::string text = "{";
  bool first = true;
  for (const auto& entry : entries_) {
    text += (first ? "" : ", ") + entry.name + ": ";
    first = false;
    // One value prints bare, as in "{a: 1}", several in brackets, as in "{a: [1, 2]}".
    if (entry.values.size() == 1) {
      text += entry.values.front();
      continue;
    }
    text += "[";
    for (std::size_t i = 0; i < entry.values.size(); ++i)
      text += (i == 0 ? "" : ", ") + entry.values[i];
    text += "]";
  }
  return text + "}";
}

}  // namespace vesk::foundation
