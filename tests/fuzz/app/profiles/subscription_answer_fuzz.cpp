// A subscription answer as its server (or anyone on the path of a plain http:// link) sends it:
// header lines ("name: value") up to the first empty line, then the body. Everything the app
// reads from it runs: the service's verdict, the populated headers and the profile they make,
// the hub's fingerprint and the depth check before the core.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/bounded_json.h"
#include "profiles/config/hub_fingerprint.h"
#include "profiles/fetch/subscription_verdict.h"
#include "profiles/parse/populate_headers.h"
#include "profiles/parse/subscription_response.h"
#include "profiles/parse/subscription_userinfo.h"
#include "profiles/parse/text_rules.h"
#include "records/record.h"

using namespace vesk;
using namespace vesk::profiles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find("\n\n");
  const std::string_view head = input.substr(0, split);
  const std::string_view body = split == std::string_view::npos ? "" : input.substr(split + 2);

  AnswerHeaders headers;
  std::size_t at = 0;
  while (at < head.size()) {
    auto end = head.find('\n', at);
    if (end == std::string_view::npos) end = head.size();
    const auto line = head.substr(at, end - at);
    if (const auto colon = line.find(':'); colon != std::string_view::npos)
      headers.add(line.substr(0, colon), std::string(line.substr(colon + 1)));
    at = end + 1;
  }

  static_cast<void>(classifySubscriptionError(body, headers));
  static_cast<void>(hubFingerprint(body));
  static_cast<void>(foundation::checkJsonDepth(body));
  const HeaderMap populated = populateHeaders(body, headers);
  static_cast<void>(populated.toText());
  // What is stored reads back as what was kept.
  if (HeaderMap::fromJson(foundation::parseOrderedJsonOrThrow(populated.toJsonText())) != populated)
    __builtin_trap();
  try {
    const RemoteProfile profile = parseSubscriptionResponse(
        RemoteProfile{.id = "p", .url = "https://sub.example/s", .populatedHeaders = populated});
    static_cast<void>(foundation::textOf(ProfileEntity(profile)));
  } catch (const SubscriptionHeaderError&) {
    // A header the rules refuse: the fetch fails with it.
  }
  return 0;
}
