/*
 * Rounds byte counts for the update texts.
 */
#include "ui/update/update_texts.h"

#include <algorithm>

namespace vesk::ui {

std::int64_t megabytesForDisplay(std::int64_t bytes) {
  constexpr std::int64_t kMegabyte = 1048576;
  // Adding half before dividing rounds: 1572864 bytes give 2, 1572863 give 1.
  const std::int64_t magnitude = (std::max(bytes, -bytes) + kMegabyte / 2) / kMegabyte;
  return std::max<std::int64_t>(1, bytes < 0 ? -magnitude : magnitude);
}

}  // namespace vesk::ui
