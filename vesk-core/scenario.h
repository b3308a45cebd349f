#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message.h>

namespace vesk::standin_core {

// Name of the environment variable that points at a scenario file.
inline constexpr const char* kScenarioVariable = "VESK_CORE_SCENARIO";

struct ScriptedStatus {
  int code = 0;
  std::string message;
};

// What one call does instead of (or before) its normal work. See README.md for the file format.
struct ScenarioStep {
  enum class End { live, ok, hold, fail };

  std::chrono::milliseconds delay{0};
  bool shutdown = false;
  std::optional<ScriptedStatus> status;
  // Unary calls: the answer, which replaces the call's normal work.
  std::shared_ptr<const google::protobuf::Message> answer;
  // Streams: messages sent first, then `pass` live messages, then the end.
  std::vector<std::shared_ptr<const google::protobuf::Message>> messages;
  std::chrono::milliseconds interval{0};
  int pass = 0;
  End end = End::live;
  ScriptedStatus endStatus;
  // veskEgressRouting: the text to return, or none for a null pointer.
  std::optional<std::string> text;
};

// Scripted answers and faults per method and call number, read from a JSON file. Without a file
// it scripts nothing.
class Scenario {
 public:
  Scenario() = default;

  // The file named by VESK_CORE_SCENARIO; an empty scenario when the variable is unset or empty.
  static std::expected<std::shared_ptr<Scenario>, std::string> fromEnvironment();
  static std::expected<std::shared_ptr<Scenario>, std::string> parse(std::string_view json);

  // Counts a call of `method` and gives its scripted step, if any.
  std::optional<ScenarioStep> next(std::string_view method);

 private:
  struct Script {
    std::map<int, std::optional<ScenarioStep>> byCall;
    std::optional<ScenarioStep> otherwise;
    bool hasOtherwise = false;
  };

  std::mutex mutex_;
  std::map<std::string, Script, std::less<>> scripts_;
  std::map<std::string, int, std::less<>> calls_;
};

}  // namespace vesk::standin_core
