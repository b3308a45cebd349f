/*
 * Packs a list of texts into one text separated by ';' and unpacks it again, for preferences whose
 * value is a list.
 */
#include "preferences/preference_entry.h"

namespace vesk::foundation::detail {

std::vector<std::string> splitList(const std::string& joined) {
  std::vector<std::string> items;
  std::string current;
  for (char c : joined) {
    if (c == ';') {
      items.push_back(std::exchange(current, {}));
    } else {
      current.push_back(c);
    }
  }
  // The text after the last separator is an item too, so "a;b" gives two items and "a;" gives "a"
  // and an empty one.
  items.push_back(current);
  return items;
}

std::string joinList(const std::vector<std::string>& items) {
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) joined += ';';
    joined += items[i];
  }
  return joined;
}

}  // namespace vesk::foundation::detail
