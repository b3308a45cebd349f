#pragma once

#include <optional>
#include <string>

#include "profiles/fetch/answer_headers.h"

namespace vesk::profiles {

// A usable subscription answer: a configuration and the headers it came with.
struct SubscriptionAnswer {
  // The body, with nested links expanded.
  std::string content;
  AnswerHeaders headers;
  // The import link the fetched address came from.
  std::optional<std::string> sourceToken;
  // The address actually fetched, after renewals.
  std::string url;
  bool servedByFallback = false;
};

}  // namespace vesk::profiles
