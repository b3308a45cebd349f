#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "records/enum_names.h"

namespace vesk::foundation {

// How a request wants its answer's body: the raw bytes, a stream of chunks, text or decoded JSON.
VESK_ENUM(ResponseType, bytes, stream, text, json)

// Request headers in the order they are sent.
using HeaderList = std::vector<std::pair<std::string, std::string>>;
using RequestExtra = std::variant<std::string, std::int64_t, bool, ResponseType>;

// The extra under which a request names its response type; the client applies it to every
// attempt of the request.
inline constexpr std::string_view kResponseTypeExtra = "vesk_response_type";

struct RequestOptions {
  std::optional<ResponseType> responseType;
  std::map<std::string, RequestExtra, std::less<>> extra;
  HeaderList headers;
  // The cap on the answer's body and the time one attempt may take, in place of the client's.
  std::optional<std::int64_t> maxBodyBytes;
  std::optional<std::chrono::milliseconds> deadline;

  bool operator==(const RequestOptions&) const = default;

  // Sets a header, replacing one of the same name (names compare without case) in its place.
  void setHeader(std::string name, std::string value);
  std::optional<std::string> header(std::string_view name) const;
  // The response type the request asks for: the extra when it holds one, else `responseType`.
  std::optional<ResponseType> requestedResponseType() const;
};

// The options of a download: the response type (also as the extra), the user agent when given,
// Basic authorisation from the URL's user information when it has any, then `extraHeaders`, each
// replacing a header of the same name.
RequestOptions downloadRequestOptions(std::string_view url, ResponseType responseType,
                                      std::optional<std::string> userAgent = std::nullopt,
                                      const HeaderList& extraHeaders = {});

// The user-information part of a URL text exactly as written (percent-escapes kept), empty when
// the URL has none.
std::string rawUserInfo(std::string_view url);

}  // namespace vesk::foundation
