#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vesk::foundation {

// A stored preference value. Lists of texts are what older files may hold; the app itself
// stores lists as one text joined with ";".
using PreferenceValue =
    std::variant<std::string, bool, std::int64_t, double, std::vector<std::string>>;

// The name of a stored value's kind, as error texts show it.
std::string preferenceValueKind(const PreferenceValue& value);

}  // namespace vesk::foundation
