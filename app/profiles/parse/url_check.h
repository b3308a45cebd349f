#pragma once

#include <string_view>

namespace vesk::profiles {

// Whether a header value reads as a web address: trimmed and lower-cased, an http, https or ftp
// address with a host name of at least two labels (the last of two letters or more) or an IPv4
// address, an optional port and path.
bool isUrl(std::string_view value);

}  // namespace vesk::profiles
