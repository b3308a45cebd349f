/*
 * Records requests in order of arrival and gives them back as JSON. record numbers and times a
 * request, writes it to the file if there is one, and then keeps it in memory, where entries and
 * toJson find it. LoggedRequest converts both ways, so the lines of the file can be read back with
 * fromJson.
 */
#include "server/request_log.h"

#include <stdexcept>

#include <QDateTime>

namespace vesk::standin {

std::optional<std::string> LoggedRequest::header(std::string_view name) const {
  // Only the wanted name is lowered: the stored names are expected in lower case already, as
  // StandinRequest has them. The first match wins.
  const auto wanted = lowerAscii(name);
  for (const auto& [key, value] : headers)
    if (key == wanted) return value;
  return std::nullopt;
}

nlohmann::ordered_json LoggedRequest::toJson() const {
  nlohmann::ordered_json headerList = nlohmann::ordered_json::array();
  // Pairs in an array rather than an object keep the order and any repeated names.
  for (const auto& [name, value] : headers) headerList.push_back({name, value});
  return {{"index", index}, {"timeMs", timeMs}, {"method", method},
          {"path", path},   {"query", query},   {"headers", headerList}};
}

LoggedRequest LoggedRequest::fromJson(const nlohmann::ordered_json& json) {
  LoggedRequest request;
  request.index = json.value("index", std::int64_t{0});
  request.timeMs = json.value("timeMs", std::int64_t{0});
  request.method = json.value("method", std::string());
  request.path = json.value("path", std::string());
  request.query = json.value("query", std::string());
  // Missing fields get defaults, but a header entry with fewer than two elements throws.
  for (const auto& pair : json.value("headers", nlohmann::ordered_json::array()))
    request.headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
  return request;
}

RequestLog::RequestLog(const QString& file) {
  // Without a file name file_ stays null, and the log lives in memory only.
  if (file.isEmpty()) return;
  file_ = std::make_unique<QFile>(file);
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    throw std::runtime_error("cannot write the request log " + file.toStdString() + ": " +
                             file_->errorString().toStdString());
}

void RequestLog::record(const StandinRequest& request) {
  LoggedRequest entry{.index = next_++,
                      .timeMs = QDateTime::currentMSecsSinceEpoch(),
                      .method = request.method,
                      .path = request.path,
                      .query = request.query,
                      .headers = request.headers};
  // Written before the entry is moved into the list, as it is empty afterwards.
  if (file_) {
    file_->write(QByteArray::fromStdString(entry.toJson().dump()) + "\n");
    file_->flush();
  }
  entries_.push_back(std::move(entry));
}

// Neither the file nor the numbering starts over: after three requests and a clear, the next one
// is number 4.
void RequestLog::clear() { entries_.clear(); }

nlohmann::ordered_json RequestLog::toJson() const {
  auto list = nlohmann::ordered_json::array();
  for (const auto& entry : entries_) list.push_back(entry.toJson());
  return list;
}

}  // namespace vesk::standin
