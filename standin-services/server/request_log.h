#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QFile>
#include <QString>
#include <nlohmann/json.hpp>

#include "server/standin_request.h"

namespace vesk::standin {

// One recorded request: when, what, and every header as it came.
struct LoggedRequest {
  std::int64_t index = 0;
  std::int64_t timeMs = 0;
  std::string method;
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;

  std::optional<std::string> header(std::string_view name) const;
  nlohmann::ordered_json toJson() const;
  static LoggedRequest fromJson(const nlohmann::ordered_json& json);
};

// Every request the roles were asked (the control endpoints excepted), in memory and, when a
// file is named, one JSON object per line, flushed at once so a test can read it while the
// server runs.
class RequestLog {
 public:
  // Throws std::runtime_error when the file cannot be opened.
  explicit RequestLog(const QString& file = {});

  void record(const StandinRequest& request);
  const std::vector<LoggedRequest>& entries() const { return entries_; }
  void clear();
  nlohmann::ordered_json toJson() const;

 private:
  std::vector<LoggedRequest> entries_;
  std::int64_t next_ = 1;
  std::unique_ptr<QFile> file_;
};

}  // namespace vesk::standin
