#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "preferences/preference_value.h"

namespace vesk::foundation {

// The layout version of the stored preferences (their migrations keep it).
inline constexpr char kPreferencesVersionKey[] = "preferences_version";

// The preference file's content: values by key, in the order the file is written (keys sorted).
using PreferenceMap = std::map<std::string, PreferenceValue, std::less<>>;

// A preference file that cannot be read: damaged text, or a value of a kind the store has none of.
class PreferenceFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the file's text: one JSON object of texts, booleans, numbers and lists of texts. Linear
// in the text and without recursion: anything nested deeper than a list of texts is refused as
// soon as it opens. Blank text is an empty store. Throws PreferenceFileError.
PreferenceMap parsePreferenceFile(std::string_view text);

// One member of the file as it is written, `"key":value`. Throws nlohmann's type error on text
// that is not UTF-8.
std::string preferenceMember(std::string_view key, const PreferenceValue& value);

}  // namespace vesk::foundation
