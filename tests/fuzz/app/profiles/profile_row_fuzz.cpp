// A row of profile_entries as a damaged or hostile database file holds it: the populated headers
// and the user's overrides are stored JSON texts (the input, split at its first NUL). A row
// either maps to a profile, which writes back to the same texts' meaning, or fails with
// ProfileMappingError, as the app then logs and skips it.
#include <cstdint>
#include <string>
#include <string_view>

#include "profiles/model/profile_mapping.h"
#include "records/record.h"

using namespace vesk;
using namespace vesk::profiles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  foundation::ProfileEntry row{.id = "p",
                               .type = foundation::ProfileType::remote,
                               .active = true,
                               .name = "P",
                               .url = std::string("https://sub.example/s"),
                               .lastUpdate = QDateTime::fromSecsSinceEpoch(0)};
  row.populatedHeaders = std::string(input.substr(0, split));
  if (split != std::string_view::npos) row.userOverride = std::string(input.substr(split + 1));

  ProfileEntity profile;
  try {
    profile = profileFromEntry(row);
  } catch (const std::exception&) {
    return 0;
  }
  static_cast<void>(foundation::textOf(profile));
  // The companion written for the profile maps back to the same profile.
  const auto companion = profileToCompanion(profile);
  auto written = row;
  written.populatedHeaders = companion.populatedHeaders.value();
  written.userOverride = companion.userOverride.value();
  if (!(profileFromEntry(written) == profile)) __builtin_trap();
  return 0;
}
