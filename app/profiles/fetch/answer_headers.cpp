/*
 * Reads one header as trimmed text, so that a missing header and a blank first value look the same
 * to callers.
 */
#include "profiles/fetch/answer_headers.h"

namespace vesk::profiles {

std::optional<std::string> answerHeaderText(const AnswerHeaders& headers, std::string_view name) {
  const auto& values = headers.values(name);
  if (values.empty()) return std::nullopt;
  auto text = trimmedCopy(values.front());
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace vesk::profiles
