/*
 * Turns one scripted answer into a complete response when the scenario is loaded, so that mistakes
 * in it surface before the first request. Keys are checked first, then at most one body form is
 * rendered and settles the default content type, and headers, behaviour and delay follow. Values
 * beginning with "/" in links and lines are completed with the program's own origin, which lets a
 * scenario refer to its own paths without knowing where it is served.
 */
#include "roles/subscription/subscription_answer_spec.h"

#include <array>
#include <chrono>

#include "roles/subscription/generated_config.h"
#include "server/scenario_error.h"

namespace vesk::standin {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::array kKeys{"status", "headers", "config", "outbounds",   "locations", "text",
                           "base64", "error",   "lines",  "contentType", "behaviour", "delayMs"};
// These keys must also stand in kKeys, and each needs its branch in subscriptionAnswerOf. A body
// key missing here would escape the check for a single body form.
constexpr std::array kBodyKeys{"config", "outbounds", "locations", "text",
                               "base64", "error",     "lines"};

void check(bool condition, const std::string& where, const std::string& what) {
  if (!condition) throw ScenarioError(where + ": " + what);
}

// A target such as "/sub" gets the origin put before it; other texts, full addresses included,
// pass unchanged.
std::string absolute(const std::string& target, const RoleContext& context) {
  return target.starts_with("/") ? context.origin + target : target;
}

// A header value: a text, or an object that makes one.
std::string headerText(const Json& value, const RoleContext& context, const std::string& where) {
  if (value.is_string()) return value.get<std::string>();
  check(value.is_object(), where, "a text or an object is expected");
  // With both keys present "cryptolink" wins. It yields a whole import link, while "payload"
  // yields only the encrypted part.
  if (value.contains("cryptolink") || value.contains("payload")) {
    const bool whole = value.contains("cryptolink");
    const auto& target = value.at(whole ? "cryptolink" : "payload");
    check(target.is_string(), where, "the link's target is a text");
    check(context.links && context.links->hasKey(), where,
          "links need the link key (--cryptolink-key)");
    const auto version = value.value("version", 2);
    // The range is checked before the cast to eight bits, where 256 would otherwise wrap to 0.
    check(version >= 0 && version <= 255, where, "a version from 0 to 255 is expected");
    const auto url = absolute(target.get<std::string>(), context);
    const auto v = static_cast<std::uint8_t>(version);
    return whole ? context.links->importLink(url, v) : context.links->payload(url, v);
  }
  if (value.contains("base64")) {
    check(value.at("base64").is_string(), where, "base64 takes a text");
    const auto encoded =
        QByteArray::fromStdString(value.at("base64").get<std::string>()).toBase64();
    // The prefix stays unencoded: {"base64": "Hi", "prefix": "base64:"} gives "base64:SGk=".
    return value.value("prefix", std::string()) + encoded.toStdString();
  }
  throw ScenarioError(where + ": a header object has \"cryptolink\", \"payload\" or \"base64\"");
}

void addHeaders(Answer& answer, const Json& headers, const RoleContext& context,
                const std::string& where) {
  check(headers.is_object(), where, "an object of header names is expected");
  for (const auto& [name, value] : headers.items()) {
    const auto at = where + "." + name;
    // A list repeats the header under the same name, once per item and in the given order; an
    // empty list adds none.
    if (value.is_array()) {
      for (std::size_t i = 0; i < value.size(); ++i)
        answer.headers.emplace_back(
            name, headerText(value[i], context, at + "[" + std::to_string(i) + "]"));
    } else {
      answer.headers.emplace_back(name, headerText(value, context, at));
    }
  }
}

QByteArray linesBody(const Json& lines, const RoleContext& context, const std::string& where) {
  check(lines.is_array(), where, "a list of lines is expected");
  QByteArray body;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    // The line break goes between lines, not after the last: "a" and "b" give "a\nb", and an empty
    // list gives an empty body.
    if (i > 0) body += '\n';
    if (line.is_string()) {
      body += QByteArray::fromStdString(line.get<std::string>());
    } else {
      check(line.is_object() && line.contains("path") && line.at("path").is_string(),
            where + "[" + std::to_string(i) + "]", "a text or {\"path\": ...} is expected");
      body += QByteArray::fromStdString(absolute(line.at("path").get<std::string>(), context));
    }
  }
  return body;
}

}  // namespace

Answer subscriptionAnswerOf(const Json& spec, const RoleContext& context,
                            const std::string& where) {
  check(spec.is_object(), where, "an answer is an object");
  int bodies = 0;
  for (const auto& [key, value] : spec.items()) {
    check(std::ranges::find(kKeys, key) != kKeys.end(), where, "unknown key [" + key + "]");
    if (std::ranges::find(kBodyKeys, key) != kBodyKeys.end()) ++bodies;
  }
  // The branches below take the first form they find, so a second one would be dropped without
  // notice if it were let through. No form at all is allowed and leaves the body empty.
  check(bodies <= 1, where, "one body form at most");

  Answer answer;
  answer.status = spec.value("status", 200);
  // This type stays for text, base64, lines and an absent body; the JSON forms replace it.
  std::string contentType = "text/plain; charset=utf-8";
  if (spec.contains("config")) {
    answer.body = QByteArray::fromStdString(spec.at("config").dump());
    contentType = "application/json";
  } else if (spec.contains("outbounds")) {
    answer.body = QByteArray::fromStdString(
        generatedConfig(countedLocations(spec.at("outbounds"), where + ".outbounds")).dump());
    contentType = "application/json";
  } else if (spec.contains("locations")) {
    answer.body = QByteArray::fromStdString(
        generatedConfig(listedLocations(spec.at("locations"), context, where + ".locations"))
            .dump());
    contentType = "application/json";
  } else if (spec.contains("error")) {
    // The error form sets only the body. The status is still 200 unless the spec gives another.
    answer.body = QByteArray::fromStdString(spec.at("error").dump());
    contentType = "application/json";
  } else if (spec.contains("text")) {
    check(spec.at("text").is_string(), where + ".text", "a text is expected");
    answer.body = QByteArray::fromStdString(spec.at("text").get<std::string>());
  } else if (spec.contains("base64")) {
    const auto& source = spec.at("base64");
    // A text is encoded as it stands, while other JSON is first written out as text, so a whole
    // configuration can be given inline and served in base64.
    const auto text = source.is_string() ? source.get<std::string>() : source.dump();
    answer.body = QByteArray::fromStdString(text).toBase64();
  } else if (spec.contains("lines")) {
    answer.body = linesBody(spec.at("lines"), context, where + ".lines");
  }
  // An explicit contentType wins over the one chosen by the body form. A "Content-Type" under
  // "headers" is appended after this one and does not replace it.
  answer.headers.emplace_back("Content-Type", spec.value("contentType", contentType));
  if (spec.contains("headers")) addHeaders(answer, spec.at("headers"), context, where + ".headers");
  if (spec.contains("behaviour"))
    answer.behaviour = answerBehaviourOf(spec.at("behaviour"), where + ".behaviour");
  if (spec.contains("delayMs")) {
    // Zero is accepted and means no added delay; a negative or fractional number is refused.
    check(spec.at("delayMs").is_number_integer() && spec.at("delayMs").get<int>() >= 0,
          where + ".delayMs", "a number of milliseconds is expected");
    answer.delay = std::chrono::milliseconds(spec.at("delayMs").get<int>());
  }
  return answer;
}

}  // namespace vesk::standin
