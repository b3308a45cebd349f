#pragma once

#include <cstddef>
#include <expected>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vesk::foundation {

// How deep any JSON document from outside (answers, configurations, stored rows, preferences)
// may nest. Deeper documents are refused where they are read: printing, comparing or copying
// them recurses once per level, so a document a million levels deep ends the process.
inline constexpr std::size_t kMaxJsonDepth = 128;

// A text that is not a JSON document the app takes: not JSON at all, or nested too deep.
class JsonTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The document `text` holds, or why it cannot be read. Nothing is built past the bound.
std::expected<nlohmann::json, std::string> parseJson(std::string_view text,
                                                     std::size_t maxDepth = kMaxJsonDepth);
std::expected<nlohmann::ordered_json, std::string> parseOrderedJson(
    std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// The same, throwing JsonTextError, for readers whose failures are exceptions already.
nlohmann::json parseJsonOrThrow(std::string_view text);
nlohmann::ordered_json parseOrderedJsonOrThrow(std::string_view text);

// Only the depth of a text handed on unread (a configuration for the core): a text that is not
// JSON passes, and so does one that fails only after its nesting stayed within the bound.
std::expected<void, std::string> checkJsonDepth(std::string_view text,
                                                std::size_t maxDepth = kMaxJsonDepth);

// The error text of a document nested deeper than `maxDepth`.
std::string jsonTooDeepText(std::size_t maxDepth = kMaxJsonDepth);

}  // namespace vesk::foundation
