/*
 * Writes a breakpoint as text, with the shortest digits that read back as the same width.
 */
#include "ui/theme/breakpoint.h"

#include <charconv>
#include <cmath>

namespace vesk::ui {

std::string textOf(const Breakpoint& breakpoint) {
  char buffer[64];
  // The shortest form of a double fits easily in 64 characters, so the error code is not needed.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, breakpoint.width);
  std::string width(buffer, written.ptr);
  // 1280 becomes "1280.0"; 1024.5, 1e+30, inf and nan stay as they are.
  if (std::isfinite(breakpoint.width) && width.find_first_of(".e") == std::string::npos)
    width += ".0";
  return "Breakpoint{name: " + std::string(foundation::enumName(breakpoint.name)) +
         ", width: " + width + "}";
}

}  // namespace vesk::ui
