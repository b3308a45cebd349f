/*
 * Sets and looks up request headers without regard to case, resolves the response type a request
 * asks for, and assembles the options of a download.
 */
#include "http/request_options.h"

#include <QByteArray>

#include "http/http_headers.h"

namespace vesk::foundation {

void RequestOptions::setHeader(std::string name, std::string value) {
  for (auto& header : headers) {
    if (equalsIgnoringCase(header.first, name)) {
      // The new spelling of the name replaces the old one too; the position in the sending order
      // stays.
      header = {std::move(name), std::move(value)};
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> RequestOptions::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equalsIgnoringCase(key, name)) return value;
  return std::nullopt;
}

std::optional<ResponseType> RequestOptions::requestedResponseType() const {
  if (auto found = extra.find(kResponseTypeExtra); found != extra.end())
    if (const auto* type = std::get_if<ResponseType>(&found->second)) return *type;
  return responseType;
}

std::string rawUserInfo(std::string_view url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  auto authority = url.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return {};
  return std::string(authority.substr(0, at));
}

RequestOptions downloadRequestOptions(std::string_view url, ResponseType responseType,
                                      std::optional<std::string> userAgent,
                                      const HeaderList& extraHeaders) {
  RequestOptions options;
  options.responseType = responseType;
  options.extra.emplace(std::string(kResponseTypeExtra), responseType);
  if (userAgent) options.setHeader("User-Agent", std::move(*userAgent));
  if (const auto userInfo = rawUserInfo(url); !userInfo.empty()) {
    const auto encoded = QByteArray::fromStdString(userInfo).toBase64();
    options.setHeader("authorization", "Basic " + encoded.toStdString());
  }
  // These come last so that a caller's own authorization or user agent replaces the one set above.
  for (const auto& [name, value] : extraHeaders) options.setHeader(name, value);
  return options;
}

}  // namespace vesk::foundation
