#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::foundation {

// The headers of an answer by lower-case name, in the order the names first came. A header that
// came several times keeps every value apart, in order: a value holding a comma is never confused
// with two headers.
class HttpHeaders {
 public:
  struct Entry {
    std::string name;
    std::vector<std::string> values;
    bool operator==(const Entry&) const = default;
  };

  void add(std::string_view name, std::string value);

  // Every value of the header, empty when it is absent.
  const std::vector<std::string>& values(std::string_view name) const;
  // The value of a header that came exactly once; a missing or repeated header gives none.
  std::optional<std::string> value(std::string_view name) const;
  bool contains(std::string_view name) const;
  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

  bool operator==(const HttpHeaders&) const = default;
  // "{name: value, other: [a, b]}"
  std::string toText() const;

 private:
  const Entry* find(std::string_view name) const;
  std::vector<Entry> entries_;
};

// ASCII lower case, as header names compare.
std::string lowerAscii(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vesk::foundation
