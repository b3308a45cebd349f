#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QTcpServer;

namespace vesk::standin {

// Plain TCP listeners on 127.0.0.1 that stand for a subscription's servers: they take each
// connection and close it, which is all a latency test needs. Read from the scenario's
// "listeners" section: {"<name>": <port>} with 0 for a free port.
class TcpListeners {
 public:
  TcpListeners();
  ~TcpListeners();
  TcpListeners(const TcpListeners&) = delete;
  TcpListeners& operator=(const TcpListeners&) = delete;

  // Opens the listeners of `section` (none when absent). Throws ScenarioError for a section of
  // the wrong form or a port that cannot be had.
  void open(const nlohmann::ordered_json* section);
  std::optional<int> port(const std::string& name) const;
  std::map<std::string, int> ports() const;

 private:
  void openInto(const nlohmann::ordered_json* section,
                std::map<std::string, std::unique_ptr<QTcpServer>>& opened,
                std::vector<std::string>& keptNames);

  std::map<std::string, std::unique_ptr<QTcpServer>> servers_;
};

}  // namespace vesk::standin
