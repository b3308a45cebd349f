#include "profiles/parse/populate_headers.h"

#include <algorithm>
#include <vector>

#include <QString>

#include "profiles/config/profile_config_cipher.h"
#include "profiles/parse/base64_text.h"
#include "profiles/parse/text_rules.h"

namespace vesk::profiles {
namespace {

constexpr int kBodyHeaderLines = 10;

bool isPopulated(std::string_view name) {
  return std::ranges::find(kPopulatedHeaderNames, name) != kPopulatedHeaderNames.end();
}

// A header's bytes as text: a sequence that is not UTF-8 becomes U+FFFD. The kept headers are
// stored as JSON, which holds only text; a server's stray byte must not fail the store.
std::string asText(std::string bytes) {
  if (isStrictUtf8(bytes)) return bytes;
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

nlohmann::json valueOf(const AnswerHeaders::Entry& entry) {
  if (entry.values.size() == 1) return asText(entry.values.front());
  std::vector<std::string> values;
  values.reserve(entry.values.size());
  for (const auto& value : entry.values) values.push_back(asText(value));
  return nlohmann::json(values);
}

// "#name: value" or "//name: value" as (lower-case name, value); none for any other line.
std::optional<std::pair<std::string, std::string>> commentHeader(std::string_view line) {
  if (!line.starts_with('#') && !line.starts_with("//")) return std::nullopt;
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string name(line.substr(0, colon));
  // The first match of "^#|//": a leading "#", else the first "//".
  if (name.starts_with('#'))
    name.erase(0, 1);
  else
    name.erase(name.find("//"), 2);
  return std::pair{foundation::lowerAscii(trimmedCopy(name)), trimmedCopy(line.substr(colon + 1))};
}

}  // namespace

HeaderMap readBodyHeaders(std::string_view content) {
  const auto decoded = decodeBase64Utf8(content);
  std::string_view text = decoded ? std::string_view(*decoded) : content;
  HeaderMap found;
  for (int line = 0; line < kBodyHeaderLines; ++line) {
    const auto end = text.find('\n');
    if (auto header = commentHeader(text.substr(0, end)))
      found.set(asText(header->first), asText(header->second));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return found;
}

HeaderMap populateHeaders(std::string_view content, const AnswerHeaders& headers) {
  HeaderMap merged;
  for (const auto& entry : headers.entries()) merged.set(entry.name, valueOf(entry));
  for (const auto& [name, value] : readBodyHeaders(content))
    if (!merged.contains(name)) merged.set(name, value);
  HeaderMap kept;
  for (const auto& [name, value] : merged)
    if (isPopulated(name) && !value.is_null() && !jsonValueText(value).empty())
      kept.set(name, value);
  return kept;
}

std::optional<std::string> singleHeaderText(const std::optional<HeaderMap>& headers,
                                            std::string_view name) {
  if (!headers) return std::nullopt;
  const auto* value = headers->find(std::string(name));
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace vesk::profiles
