#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "profiles/fetch/answer_headers.h"
#include "profiles/links/cryptolink.h"

namespace vesk::profiles {

// A renewed or fallback subscription address an answer carries: the import link as received
// (trimmed), which becomes the profile's source token, and the https address it decodes to.
struct LinkAddress {
  std::string linkText;
  std::string url;
  bool operator==(const LinkAddress&) const = default;
};

// The address of a `new-url` header or a `new_url` body field (`name` says which, for the log).
// A value that does not decode is logged on `profile_parser` and gives none.
std::optional<LinkAddress> decodeLinkHeader(const std::optional<std::string>& value,
                                            std::string_view name,
                                            const CryptolinkKeySource& key = appCryptolinkKey());
std::optional<LinkAddress> readNewUrlHeader(const AnswerHeaders& headers,
                                            const CryptolinkKeySource& key = appCryptolinkKey());
std::optional<LinkAddress> readFallbackUrlHeader(
    const AnswerHeaders& headers, const CryptolinkKeySource& key = appCryptolinkKey());

}  // namespace vesk::profiles
