/*
 * Splits address texts without decoding or normalising them, and uses the parts to recognise
 * import links. splitUri peels scheme, authority and path off the front in that order, and
 * authorityHost narrows an authority to its host. parseImportLink relies on both before it hands
 * the payload to decodeCryptolink, and hostOrUnknown uses them for log text.
 */
#include "profiles/links/import_link.h"

#include "http/http_headers.h"
#include "profiles/parse/text_rules.h"

namespace vesk::profiles {
namespace {

bool isSchemeChar(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters no URI holds unescaped: blanks, controls, and a "%" that starts no escape.
bool hasForbiddenCharacters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Without the cast, bytes above 0x7F could be negative where char is signed and be refused as
    // controls; as it is, non-ASCII text passes.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
        c == '`' || c == '{' || c == '|' || c == '}')
      return true;
    // The length test comes first so that "%4" at the end is refused without reading past the
    // text.
    if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])))
      return true;
  }
  return false;
}

}  // namespace

std::optional<UriParts> splitUri(std::string_view text) {
  if (text.empty() || hasForbiddenCharacters(text)) return std::nullopt;
  UriParts parts;
  // scheme ":" when the text starts with one
  const auto colon = text.find(':');
  // A colon ends a scheme only before the first of these: "a/b:c" has no scheme and is all path,
  // while ":b" is refused for its empty scheme.
  const auto firstDelimiter = text.find_first_of("/?#");
  if (colon != std::string_view::npos &&
      (firstDelimiter == std::string_view::npos || colon < firstDelimiter)) {
    const auto scheme = text.substr(0, colon);
    if (scheme.empty()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (!isSchemeChar(scheme[i], i == 0)) return std::nullopt;
    parts.scheme = std::string(scheme);
    text.remove_prefix(colon + 1);
  }
  // After "//" the authority is set even when it is empty, which callers can tell from none.
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const auto end = text.find_first_of("/?#");
    parts.authority = std::string(text.substr(0, end));
    // substr would throw for npos, so a text that ends with its authority is handled apart and
    // leaves an empty path.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
  }
  // Query and fragment went through the character check but are not kept.
  parts.path = std::string(text.substr(0, text.find_first_of("?#")));
  return parts;
}

std::string authorityHost(std::string_view authority) {
  // The last "@" counts, so a user part that itself holds one is dropped whole.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  // Colons inside brackets are part of the host: "[::1]:443" gives "[::1]", brackets included.
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    return std::string(
        authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1));
  }
  return std::string(authority.substr(0, authority.find(':')));
}

VeskLinkDecodeResult parseImportLink(std::string_view text, const CryptolinkKeySource& key) {
  const auto link = trimmedCopy(text);
  const auto parts = splitUri(link);
  if (!parts || parts->scheme.empty() || !parts->authority ||
      foundation::lowerAscii(parts->scheme) != "vesk" ||
      foundation::lowerAscii(authorityHost(*parts->authority)) != "import")
    return VeskLinkRejected{VeskLinkRejection::notAVeskLink};
  // This view points into `parts`, which must stay alive until the decode returns.
  std::string_view payload = parts->path;
  if (payload.starts_with('/')) payload.remove_prefix(1);
  // Checked before the key: a link without a payload is empty whatever the key.
  if (trimmedCopy(payload).empty()) return VeskLinkRejected{VeskLinkRejection::empty};
  return decodeCryptolink(payload, key);
}

std::string hostOrUnknown(std::string_view url) {
  const auto parts = splitUri(url);
  if (!parts || !parts->authority) return "?";
  const auto host = authorityHost(*parts->authority);
  return host.empty() ? "?" : foundation::lowerAscii(host);
}

}  // namespace vesk::profiles
