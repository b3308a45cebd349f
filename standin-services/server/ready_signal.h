#pragma once

#include <map>
#include <string>

#include <QString>
#include <nlohmann/json.hpp>

namespace vesk::standin {

// What the program tells whoever waits for it once it serves: its port and address, the import
// links asked for, and the ports of its listeners. Printed as one line, "ready <json>", and
// written to a file when one is named (through a temporary name, so a reader never sees half).
struct ReadySignal {
  int port = 0;
  std::string origin;
  std::map<std::string, std::string> links;
  std::map<std::string, int> listeners;

  nlohmann::ordered_json toJson() const;
  static ReadySignal fromJson(const nlohmann::ordered_json& json);
  // Throws std::runtime_error when the file cannot be written.
  void writeTo(const QString& file) const;
};

}  // namespace vesk::standin
