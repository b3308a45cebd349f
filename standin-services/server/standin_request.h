#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>

namespace vesk::standin {

// A request as a role sees it: the method, the path and query as sent, the headers in order with
// lower-case names (a repeated header appears once per value) and the body.
struct StandinRequest {
  std::string method;
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  QByteArray body;

  // The first value of a header, by name in any letter case.
  std::optional<std::string> header(std::string_view name) const;
};

std::string lowerAscii(std::string_view text);

}  // namespace vesk::standin
