#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "profiles/links/cryptolink.h"

namespace vesk::profiles {

// The parts of a URI reference as written (nothing decoded); none when the text is not one.
struct UriParts {
  std::string scheme;
  std::optional<std::string> authority;
  std::string path;
};
std::optional<UriParts> splitUri(std::string_view text);
// The host of an authority ("user@host:port" gives "host"), as written.
std::string authorityHost(std::string_view authority);

// Decodes an import link `vesk://import/<cryptolink>`: surrounding blanks are ignored, scheme and
// host compare without letter case, and the payload is the path after one "/" exactly as
// written. Never throws for bad input.
VeskLinkDecodeResult parseImportLink(std::string_view text,
                                     const CryptolinkKeySource& key = appCryptolinkKey());

// The host of an address text, or "?" when it has none; for log lines, which never show more.
std::string hostOrUnknown(std::string_view url);

}  // namespace vesk::profiles
