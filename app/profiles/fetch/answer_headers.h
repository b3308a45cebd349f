#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/http_headers.h"
#include "profiles/parse/text_rules.h"

namespace vesk::profiles {

// The headers of a subscription answer: lower-case name to its text, or to the list of its texts
// when the header came several times.
using AnswerHeaders = foundation::HttpHeaders;

// The header as text: its value, or the first of a repeated header's values; trimmed, and absent
// when that leaves nothing.
std::optional<std::string> answerHeaderText(const AnswerHeaders& headers, std::string_view name);

}  // namespace vesk::profiles
