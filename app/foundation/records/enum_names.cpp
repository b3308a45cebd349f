/*
 * Cuts the member text at commas and drops spaces, tabs and newlines, keeping declaration order
 * because a name's index serves as its member's value.
 */
#include "records/enum_names.h"

#include <utility>

namespace vesk::foundation::detail {

std::vector<std::string> splitEnumMembers(std::string_view members) {
  std::vector<std::string> names;
  std::string current;
  for (char c : members) {
    if (c == ',') {
      names.push_back(std::exchange(current, {}));
    } else if (c != ' ' && c != '\n' && c != '\t') {
      current.push_back(c);
    }
  }
  if (!current.empty()) names.push_back(current);
  return names;
}

}  // namespace vesk::foundation::detail
