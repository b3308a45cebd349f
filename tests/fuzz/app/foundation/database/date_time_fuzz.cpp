// A date-time column as a damaged or hostile database file holds it. A text either reads as a
// date-time, which is written back to a text that reads as the same one (instant, microseconds
// and UTC flag), or is refused.
#include <cstdint>
#include <string_view>

#include "database/sql_value.h"

using namespace vesk::foundation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = dateTimeFromSql(text);
  if (!read) return 0;
  static_cast<void>(read->toText());
  static_cast<void>(read->hash());
  const auto again = dateTimeFromSql(dateTimeToSql(*read));
  if (!again || !(*again == *read)) __builtin_trap();
  return 0;
}
