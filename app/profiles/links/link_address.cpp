/*
 * Reads the import links an answer carries and decodes them into LinkAddress pairs. The public
 * functions differ in the field they name and the wording of the log line; all end in decodeLink,
 * which calls parseImportLink and sorts its result. A missing or blank value gives none silently,
 * while a link that does not decode gives none with a log line that holds the field name and the
 * cause, not the link.
 */
#include "profiles/links/link_address.h"

#include "logging/logger.h"
#include "profiles/links/import_link.h"

namespace vesk::profiles {
namespace {

// Decodes a link field `name`; `rejectedPrefix` begins the Warning line of a refused link.
std::optional<LinkAddress> decodeLink(const std::optional<std::string>& value,
                                      std::string_view name, const std::string& rejectedPrefix,
                                      const CryptolinkKeySource& key) {
  if (!value) return std::nullopt;
  const auto link = trimmedCopy(*value);
  if (link.empty()) return std::nullopt;
  const auto logger = foundation::namedLogger("profile_parser");
  const auto decoded = parseImportLink(link, key);
  // Kept apart from the refusals and logged as an error, since the payload may be sound but needs
  // a newer app.
  if (const auto* unsupported = std::get_if<VeskLinkUnsupportedVersion>(&decoded)) {
    logger.error("`" + std::string(name) + "` uses cryptolink version 0x" +
                 versionHex(unsupported->version) + " — app update required");
    return std::nullopt;
  }
  if (const auto* rejected = std::get_if<VeskLinkRejected>(&decoded)) {
    // Closes the parenthesis that rejectedPrefix opened, so every prefix has to end with "(".
    logger.warning(rejectedPrefix + foundation::enumText(rejected->reason) + ")");
    return std::nullopt;
  }
  // Both other alternatives have returned by now, so std::get cannot throw.
  return LinkAddress{link, std::get<VeskLinkDecoded>(decoded).url};
}

std::optional<std::string> headerValue(const AnswerHeaders& headers, std::string_view name) {
  const auto& values = headers.values(name);
  if (values.empty()) return std::nullopt;
  // When a header is repeated, its first value counts and the others are ignored.
  return values.front();
}

}  // namespace

std::optional<LinkAddress> decodeLinkHeader(const std::optional<std::string>& value,
                                            std::string_view name, const CryptolinkKeySource& key) {
  return decodeLink(value, name, "rotation `" + std::string(name) + "` rejected (", key);
}

std::optional<LinkAddress> readNewUrlHeader(const AnswerHeaders& headers,
                                            const CryptolinkKeySource& key) {
  return decodeLinkHeader(headerValue(headers, "new-url"), "new-url", key);
}

std::optional<LinkAddress> readFallbackUrlHeader(const AnswerHeaders& headers,
                                                 const CryptolinkKeySource& key) {
  return decodeLink(headerValue(headers, "fallback-url"), "fallback-url",
                    "fallback header `fallback-url` rejected (", key);
}

}  // namespace vesk::profiles
