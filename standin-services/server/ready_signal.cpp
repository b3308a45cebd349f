/*
 * Converts the ready signal to and from JSON and writes it to a file as a single line; toJson and
 * fromJson must agree on the key names.
 */
#include "server/ready_signal.h"

#include <stdexcept>

#include <QSaveFile>

namespace vesk::standin {

nlohmann::ordered_json ReadySignal::toJson() const {
  return {{"port", port}, {"origin", origin}, {"links", links}, {"listeners", listeners}};
}

ReadySignal ReadySignal::fromJson(const nlohmann::ordered_json& json) {
  ReadySignal signal;
  // A missing key gives the default, but a value of the wrong type throws.
  signal.port = json.value("port", 0);
  signal.origin = json.value("origin", std::string());
  signal.links = json.value("links", std::map<std::string, std::string>());
  signal.listeners = json.value("listeners", std::map<std::string, int>());
  return signal;
}

void ReadySignal::writeTo(const QString& file) const {
  QSaveFile out(file);
  // The target is replaced only by commit(); a failure before it leaves an earlier file as it was.
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(QByteArray::fromStdString(toJson().dump() + "\n")) < 0 || !out.commit())
    throw std::runtime_error("cannot write the ready file " + file.toStdString());
}

}  // namespace vesk::standin
