#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vesk::profiles {

// The subscription headers kept with a profile: header name to a JSON value (a text, or a list of
// texts for a repeated header). Entries keep the order they were added in, which the text form
// and the stored JSON follow; equality and hash ignore that order, as for any map.
class HeaderMap {
 public:
  using Entry = std::pair<std::string, nlohmann::json>;

  HeaderMap() = default;
  HeaderMap(std::initializer_list<Entry> entries);

  // Adds an entry, or replaces the value of an existing name in its place.
  void set(const std::string& name, nlohmann::json value);
  const nlohmann::json* find(const std::string& name) const;
  bool contains(const std::string& name) const { return find(name) != nullptr; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Read-only view of the entries in order.
  const std::vector<Entry>& entries() const { return entries_; }
  auto begin() const { return entries_.cbegin(); }
  auto end() const { return entries_.cend(); }

  bool operator==(const HeaderMap& other) const;
  std::size_t hash() const;
  // "{name: value, ...}", values in their own text forms.
  std::string toText() const;

  // The JSON object text, in entry order.
  std::string toJsonText() const;
  // Entries of a JSON object in its order; throws std::invalid_argument for any other JSON.
  static HeaderMap fromJson(const nlohmann::ordered_json& object);

 private:
  std::vector<Entry> entries_;
};

// The text form of a JSON value inside a record's text: texts bare, lists in "[" "]", maps in
// "{" "}", none as "null".
std::string jsonValueText(const nlohmann::json& value);

}  // namespace vesk::profiles

template <>
struct std::hash<vesk::profiles::HeaderMap> {
  std::size_t operator()(const vesk::profiles::HeaderMap& map) const { return map.hash(); }
};
