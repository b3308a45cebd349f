/*
 * Stores named JSON values in the order they were first set, while equality and hashing ignore
 * that order. set() is the way entries get in, from the initializer list and from fromJson()
 * alike, and it keeps names unique, which the comparison relies on. Two text forms exist: a loose
 * one for reading and proper JSON.
 */
#include "profiles/model/header_map.h"

#include <stdexcept>

namespace vesk::profiles {
namespace {

// A JSON value of another kind of nlohmann container, kept deep and order-free.
nlohmann::json plainJson(const nlohmann::ordered_json& value) {
  // The two nlohmann types differ in their object container, so the value goes through text;
  // nested objects end up sorted by key.
  return nlohmann::json::parse(value.dump());
}

// Agrees with JSON equality, under which 1 and 1.0 are equal: numbers only count by kind.
std::size_t jsonHash(const nlohmann::json& value) {
  if (value.is_string()) return std::hash<std::string>{}(value.get<std::string>());
  // Both 1 and 1.0 give 7; hashing them by value could give equal maps different hashes.
  if (value.is_number()) return 7;
  // Only size and kind count, as nested numbers have the same problem: an array of two gives 27,
  // an object of two 28. Equal values still hash equally.
  if (value.is_structured()) return value.size() * 13 + (value.is_array() ? 1 : 2);
  return std::hash<nlohmann::json>{}(value);
}

}  // namespace

HeaderMap::HeaderMap(std::initializer_list<Entry> entries) {
  for (const auto& [name, value] : entries) set(name, value);
}

void HeaderMap::set(const std::string& name, nlohmann::json value) {
  for (auto& entry : entries_) {
    // Names match exactly, including case. A repeated name takes the new value but keeps its old
    // position.
    if (entry.first == name) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(name, std::move(value));
}

// The pointer leads into the map's own entry, so a later set() of that name changes what it shows.
const nlohmann::json* HeaderMap::find(const std::string& name) const {
  for (const auto& entry : entries_)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

bool HeaderMap::operator==(const HeaderMap& other) const {
  // With equal sizes and unique names, finding each entry in the other map is enough; no check the
  // other way is needed.
  if (entries_.size() != other.entries_.size()) return false;
  for (const auto& [name, value] : entries_) {
    const auto* theirs = other.find(name);
    if (!theirs || *theirs != value) return false;
  }
  return true;
}

std::size_t HeaderMap::hash() const {
  // A sum of the entries' hashes: independent of their order, as equality is.
  std::size_t sum = 0;
  for (const auto& [name, value] : entries_)
    sum += std::hash<std::string>{}(name)*31 + jsonHash(value);
  return sum;
}

std::string HeaderMap::toText() const {
  std::string text = "{";
  bool first = true;
  for (const auto& [name, value] : entries_) {
    text += (first ? "" : ", ") + name + ": " + jsonValueText(value);
    first = false;
  }
  return text + "}";
}

std::string HeaderMap::toJsonText() const {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  // The outer names keep their order, but objects inside the values come out sorted by key.
  for (const auto& [name, value] : entries_)
    object[name] = nlohmann::ordered_json::parse(value.dump());
  return object.dump();
}

HeaderMap HeaderMap::fromJson(const nlohmann::ordered_json& object) {
  // Unlike a repeated name, a wrong outer type is an error for the caller to handle.
  if (!object.is_object()) throw std::invalid_argument("populated headers are not a JSON object");
  HeaderMap map;
  for (const auto& [name, value] : object.items()) map.set(name, plainJson(value));
  return map;
}

std::string jsonValueText(const nlohmann::json& value) {
  if (value.is_null()) return "null";
  // Strings appear without quotes at any depth, so the result cannot be parsed back as JSON.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string text = "[";
    bool first = true;
    for (const auto& item : value) {
      text += (first ? "" : ", ") + jsonValueText(item);
      first = false;
    }
    return text + "]";
  }
  if (value.is_object()) {
    std::string text = "{";
    bool first = true;
    for (const auto& [name, item] : value.items()) {
      text += (first ? "" : ", ") + name + ": " + jsonValueText(item);
      first = false;
    }
    return text + "}";
  }
  // Numbers and booleans are left here, and their JSON form is already plain text.
  return value.dump();
}

}  // namespace vesk::profiles
