/*
 * Loads a JSON script that says how numbered calls of known methods are answered, and hands out
 * the step for each call. The table in methods() gives a method's kind and message type, which
 * decide the keys toStep() accepts and what its JSON is converted to. Errors travel up as text and
 * gain the method and call number, then the path of the file. A scenario is returned only when the
 * whole script was valid; from then on next() changes just the call counters, under the mutex.
 */
#include "scenario.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>

#include "hello.pb.h"
#include "json_depth.h"
#include "ncommon.pb.h"
#include "ncore.pb.h"

namespace vesk::standin_core {
namespace {

using nlohmann::json;

// Selects the form of a step: unary methods take one "answer", streams a list of "messages", and
// text methods a string or null in place of a protobuf message.
enum class Kind { unary, stream, text };

// `answer` is null for text methods; toStep() returns for those before it would dereference it.
struct MethodShape {
  Kind kind;
  const google::protobuf::Message* answer;  // prototype of what the method answers
};

// Built once, on first use. The generated default instances last as long as the process, so plain
// pointers to them are enough.
const std::map<std::string, MethodShape, std::less<>>& methods() {
  static const std::map<std::string, MethodShape, std::less<>> shapes = {
      {"Start", {Kind::unary, &ncore::CoreInfoResponse::default_instance()}},
      {"Stop", {Kind::unary, &ncore::CoreInfoResponse::default_instance()}},
      {"Restart", {Kind::unary, &ncore::CoreInfoResponse::default_instance()}},
      {"ChangeNimbrelSettings", {Kind::unary, &ncore::CoreInfoResponse::default_instance()}},
      {"UrlTest", {Kind::unary, &ncommon::Response::default_instance()}},
      {"SelectOutbound", {Kind::unary, &ncommon::Response::default_instance()}},
      {"Parse", {Kind::unary, &ncore::ParseResponse::default_instance()}},
      {"SayHello", {Kind::unary, &hello::HelloResponse::default_instance()}},
      {"CoreInfoListener", {Kind::stream, &ncore::CoreInfoResponse::default_instance()}},
      {"LogListener", {Kind::stream, &ncore::LogMessage::default_instance()}},
      {"OutboundsInfo", {Kind::stream, &ncore::OutboundGroupList::default_instance()}},
      {"MainOutboundsInfo", {Kind::stream, &ncore::OutboundGroupList::default_instance()}},
      {"GetSystemInfoStream", {Kind::stream, &ncore::SystemInfo::default_instance()}},
      {"veskEgressRouting", {Kind::text, nullptr}},
  };
  return shapes;
}

using Failure = std::unexpected<std::string>;

std::expected<std::shared_ptr<const google::protobuf::Message>, std::string> toMessage(
    const json& value, const google::protobuf::Message& prototype) {
  if (!value.is_object()) return Failure("a message must be a JSON object");
  // New() makes an empty message of the prototype's own type and passes ownership to the caller,
  // here the shared_ptr. The JSON goes back to text because protobuf parses text; with its default
  // options, a field the type does not have is an error.
  std::shared_ptr<google::protobuf::Message> message(prototype.New());
  const auto status = google::protobuf::util::JsonStringToMessage(value.dump(), message.get());
  if (!status.ok())
    return Failure("not a " + prototype.GetTypeName() + ": " + std::string(status.message()));
  return message;
}

// A whole number from `lowest` to `highest`, or none.
std::optional<long long> wholeNumber(const json& value, long long lowest, long long highest) {
  // Unsigned values are compared before the cast, because one above the signed range would turn
  // negative. `highest` must therefore not be negative.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(highest)) return std::nullopt;
    // A negative `lowest` is raised to 0 first; cast to unsigned it would be huge and refuse
    // everything.
    return number >= static_cast<std::uint64_t>(std::max(lowest, 0LL))
               ? std::optional<long long>(static_cast<long long>(number))
               : std::nullopt;
  }
  // Refuses fractions and also 5.0, which JSON parsing stores as a floating-point number.
  if (!value.is_number_integer()) return std::nullopt;
  const auto number = value.get<long long>();
  if (number < lowest || number > highest) return std::nullopt;
  return number;
}

// A missing key counts as false, but null or 0 is an error.
std::expected<bool, std::string> toFlag(const json& step, const char* key) {
  const auto found = step.find(key);
  if (found == step.end()) return false;
  if (!found->is_boolean()) return Failure("\"" + std::string(key) + "\" is true or false");
  return found->get<bool>();
}

// The message is optional and stays empty when missing. Unlike in a step, other keys are not
// refused here.
std::expected<ScriptedStatus, std::string> toStatus(const json& value) {
  if (!value.is_object() || !value.contains("code"))
    return Failure("a status is an object with a \"code\"");
  const auto code = wholeNumber(value["code"], 1, 16);
  if (!code) return Failure("a status code is from 1 to 16");
  ScriptedStatus status{static_cast<int>(*code), {}};
  if (const auto message = value.find("message"); message != value.end()) {
    if (!message->is_string()) return Failure("a status message is a text");
    status.message = message->get<std::string>();
  }
  return status;
}

std::expected<std::chrono::milliseconds, std::string> toMillis(const json& value) {
  // A day at most, which keeps every deadline made from it representable.
  const auto millis = wholeNumber(value, 0, 24LL * 60 * 60 * 1000);
  if (!millis) return Failure("a time is a whole number of milliseconds");
  return std::chrono::milliseconds(*millis);
}

std::expected<ScenarioStep, std::string> toStep(const json& value, const MethodShape& shape) {
  if (!value.is_object()) return Failure("a step is an object or null");
  static const std::map<Kind, std::set<std::string>> allowed = {
      {Kind::unary, {"delayMs", "shutdown", "status", "answer"}},
      {Kind::stream, {"delayMs", "shutdown", "status", "messages", "intervalMs", "pass", "end"}},
      {Kind::text, {"answer", "text", "null"}},
  };
  // Checked before anything is read, so that a misspelled key is reported instead of ignored. It
  // also means the later blocks need not ask whether their key suits the kind of method.
  for (const auto& [key, item] : value.items()) {
    if (!allowed.at(shape.kind).contains(key)) return Failure("unknown key \"" + key + "\"");
  }
  ScenarioStep step;
  if (value.contains("delayMs")) {
    auto delay = toMillis(value["delayMs"]);
    if (!delay) return Failure(delay.error());
    step.delay = *delay;
  }
  auto shutdown = toFlag(value, "shutdown");
  if (!shutdown) return Failure(shutdown.error());
  step.shutdown = *shutdown;
  if (value.contains("status")) {
    auto status = toStatus(value["status"]);
    if (!status) return Failure(status.error());
    step.status = *status;
  }
  if (shape.kind == Kind::text) {
    auto null = toFlag(value, "null");
    if (!null) return Failure(null.error());
    // The order sets the precedence: "text" replaces "answer", and a true "null" clears both.
    // "answer" may be any JSON value and is kept in its serialized form.
    if (value.contains("answer")) step.text = value["answer"].dump();
    if (value.contains("text")) {
      if (!value["text"].is_string()) return Failure("\"text\" must be a text");
      step.text = value["text"].get<std::string>();
    }
    if (*null) step.text.reset();
    // "null": false alone does not count as giving an answer.
    if (!value.contains("answer") && !value.contains("text") && !*null)
      return Failure("give \"answer\", \"text\" or \"null\"");
    return step;
  }
  if (value.contains("answer")) {
    auto answer = toMessage(value["answer"], *shape.answer);
    if (!answer) return Failure(answer.error());
    step.answer = *answer;
  }
  if (value.contains("messages")) {
    if (!value["messages"].is_array()) return Failure("\"messages\" must be an array");
    // Messages keep their order in the array, and the first bad one fails the whole step.
    for (const auto& item : value["messages"]) {
      auto message = toMessage(item, *shape.answer);
      if (!message) return Failure(message.error());
      step.messages.push_back(*message);
    }
  }
  if (value.contains("intervalMs")) {
    auto interval = toMillis(value["intervalMs"]);
    if (!interval) return Failure(interval.error());
    step.interval = *interval;
  }
  if (value.contains("end")) {
    const json& end = value["end"];
    // Set first and changed by the branches below. Since the last branch refuses everything
    // unknown, it remains only for "ok".
    step.end = ScenarioStep::End::ok;
    if (end == "live") {
      step.end = ScenarioStep::End::live;
    } else if (end == "hold") {
      step.end = ScenarioStep::End::hold;
    } else if (end.is_object()) {
      auto status = toStatus(end);
      if (!status) return Failure(status.error());
      step.end = ScenarioStep::End::fail;
      step.endStatus = *status;
    } else if (end != "ok") {
      return Failure("\"end\" is \"live\", \"ok\", \"hold\" or a status");
    }
  }
  // Read after "end", because the check needs the final value of step.end; an explicit "live" is
  // refused as well.
  if (value.contains("pass")) {
    const auto pass = wholeNumber(value["pass"], 0, std::numeric_limits<int>::max());
    if (!pass) return Failure("\"pass\" is a count");
    if (step.end == ScenarioStep::End::live) return Failure("\"pass\" needs an \"end\"");
    step.pass = static_cast<int>(*pass);
  }
  return step;
}

}  // namespace

std::expected<std::shared_ptr<Scenario>, std::string> Scenario::fromEnvironment() {
  const char* path = std::getenv(kScenarioVariable);
  // With the variable unset or empty the scenario has no scripts, and next() returns nothing for
  // every call.
  if (path == nullptr || *path == '\0') return std::make_shared<Scenario>();
  std::ifstream file(path);
  if (!file) return Failure(std::string("scenario ") + path + ": cannot be read");
  std::stringstream text;
  text << file.rdbuf();
  auto scenario = parse(text.str());
  if (!scenario) return Failure(std::string("scenario ") + path + ": " + scenario.error());
  return scenario;
}

std::expected<std::shared_ptr<Scenario>, std::string> Scenario::parse(std::string_view text) {
  // Depth is tested on the raw text before a tree is built from it; later steps such as dump()
  // recurse once per level.
  if (!withinJsonDepth(text))
    return Failure("nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
  // The last argument turns exceptions off, so malformed text comes back as a discarded value.
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) return Failure("not a JSON object");
  auto scenario = std::make_shared<Scenario>();
  for (const auto& [key, item] : root.items()) {
    if (key != "calls") return Failure("unknown key \"" + key + "\"");
  }
  // A script without "calls" is valid and yields an empty scenario.
  const json calls = root.value("calls", json::object());
  if (!calls.is_object()) return Failure("\"calls\" must be an object");
  for (const auto& [method, byCall] : calls.items()) {
    const auto shape = methods().find(method);
    if (shape == methods().end()) return Failure("unknown method \"" + method + "\"");
    if (!byCall.is_object()) return Failure(method + ": must map call numbers to steps");
    Script script;
    for (const auto& [call, value] : byCall.items()) {
      // Stays empty for a JSON null, which is still recorded below: with "1": null beside a "*"
      // step, call 1 gets no step and the others get the one under "*".
      std::optional<ScenarioStep> step;
      if (!value.is_null()) {
        auto read = toStep(value, shape->second);
        if (!read) return Failure(method + " call " + call + ": " + read.error());
        step = std::move(*read);
      }
      if (call == "*") {
        script.otherwise = std::move(step);
        script.hasOtherwise = true;
        continue;
      }
      int number = 0;
      auto [end, ec] = std::from_chars(call.data(), call.data() + call.size(), number);
      // The whole key must be a number of at least 1: "2x" leaves a rest, "" has no digits, and
      // "0" is too small.
      if (ec != std::errc() || end != call.data() + call.size() || number < 1)
        return Failure(method + ": \"" + call + "\" is not a call number or \"*\"");
      script.byCall[number] = std::move(step);
    }
    scenario->scripts_[method] = std::move(script);
  }
  return scenario;
}

// Calls are counted from 1 for each method, also for methods without a script. Counting and lookup
// share one lock, so concurrent calls get distinct numbers.
std::optional<ScenarioStep> Scenario::next(std::string_view method) {
  std::lock_guard lock(mutex_);
  auto counter = calls_.find(method);
  if (counter == calls_.end()) counter = calls_.emplace(std::string(method), 0).first;
  const int call = ++counter->second;
  const auto script = scripts_.find(method);
  if (script == scripts_.end()) return std::nullopt;
  // An exact number goes before "*", even when its step is empty. With "2" and "*" scripted, calls
  // 1 and 3 get the "*" step and call 2 its own.
  if (const auto step = script->second.byCall.find(call); step != script->second.byCall.end())
    return step->second;
  return script->second.hasOtherwise ? script->second.otherwise : std::nullopt;
}

}  // namespace vesk::standin_core
