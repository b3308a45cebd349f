/*
 * Converts between the preference file's JSON text and typed values. Parsing feeds parser events
 * to a reader that fills the map directly, without building a document tree, and stops at the
 * first value it cannot store. Writing goes one member at a time, so a caller can keep the texts
 * and join them into an object itself.
 */
#include "preferences/preference_file.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vesk::foundation {
namespace {

using Json = nlohmann::json;

// Fills the map straight from the parser's events: the top object's members are the values, a
// list may hold only texts, and nothing opens below a list.
class PreferenceFileReader : public nlohmann::json_sax<Json> {
 public:
  explicit PreferenceFileReader(PreferenceMap& values) : values_(values) {}

  const std::string& failure() const { return failure_; }

  bool null() override { return unsupported(); }
  bool boolean(bool value) override { return take(value); }
  bool number_integer(number_integer_t value) override {
    return take(static_cast<std::int64_t>(value));
  }
  // The parser reports non-negative whole numbers here and negative ones through number_integer(),
  // so 5 takes this path and is still stored as a signed 64-bit int. 9223372036854775808, one past
  // the limit, becomes a double.
  bool number_unsigned(number_unsigned_t value) override {
    // A whole number past the 64-bit range is kept as the number it is, not wrapped around.
    if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
      return take(static_cast<double>(value));
    return take(static_cast<std::int64_t>(value));
  }
  bool number_float(number_float_t value, const string_t&) override { return take(value); }
  bool string(string_t& value) override {
    // An open list collects the text; otherwise it is the value of the current key.
    if (list_) {
      list_->push_back(std::move(value));
      return true;
    }
    return take(std::move(value));
  }
  bool binary(binary_t&) override { return unsupported(); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    return unsupported();
  }
  bool key(string_t& name) override {
    key_ = std::move(name);
    return true;
  }
  bool end_object() override {
    depth_ = 0;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return fail("the preference file is not a JSON object");
    // An open list means this one is nested inside it.
    if (list_) return unsupported();
    list_.emplace();
    return true;
  }
  bool end_array() override {
    // The exchange also closes the list, so the next value is taken as a plain member again. An
    // empty list is stored as such.
    values_[key_] = std::exchange(list_, std::nullopt).value();
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    return fail(error.what());
  }

 private:
  // Stores a plain value under the current key; a repeated key keeps its last value. Inside a list
  // this refuses the value, since texts are added in string() and never get here.
  bool take(PreferenceValue value) {
    if (depth_ == 0) return fail("the preference file is not a JSON object");
    if (list_) return unsupported();
    values_[key_] = std::move(value);
    return true;
  }
  bool unsupported() {
    if (depth_ == 0) return fail("the preference file is not a JSON object");
    return fail("preference [" + key_ + "] holds an unsupported value");
  }
  // Returning false makes the parser stop. Each refusal passes through here, so failure() has a
  // reason whenever parsing fails.
  bool fail(std::string why) {
    failure_ = std::move(why);
    return false;
  }

  PreferenceMap& values_;
  // 0 outside the top object and 1 inside it; deeper objects are refused, so it goes no higher.
  std::size_t depth_ = 0;
  std::string key_;
  // Has a value only between the start and end of a list.
  std::optional<std::vector<std::string>> list_;
  std::string failure_;
};

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::string preferenceValueKind(const PreferenceValue& value) {
  // Indexed by the variant's active alternative, so the order must match the alternatives of
  // PreferenceValue.
  static const char* const kKinds[] = {"String", "bool", "int", "double", "List<String>"};
  return kKinds[value.index()];
}

PreferenceMap parsePreferenceFile(std::string_view text) {
  PreferenceMap values;
  if (isBlank(text)) return values;
  PreferenceFileReader reader(values);
  // On failure the partly filled map is discarded with the exception.
  if (!Json::sax_parse(text.begin(), text.end(), &reader))
    throw PreferenceFileError(reader.failure());
  return values;
}

std::string preferenceMember(std::string_view key, const PreferenceValue& value) {
  std::string member = Json(key).dump();
  member += ':';
  // Key "a" with true gives "a":true. A double of 2 is written as 2.0, so it reads back as a
  // double and not an int.
  std::visit([&](const auto& v) { member += Json(v).dump(); }, value);
  return member;
}

}  // namespace vesk::foundation
