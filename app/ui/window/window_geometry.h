#pragma once

#include <optional>
#include <string>

namespace vesk::ui {

// A point or size of the window in logical pixels, stored as "a,b".
struct WindowPoint {
  double x = 0;
  double y = 0;
  bool operator==(const WindowPoint&) const = default;
  std::string toText() const;
};

struct WindowSize {
  double width = 0;
  double height = 0;
  bool operator==(const WindowSize&) const = default;
  std::string toText() const;
};

// "x,y" as decimal numbers; throws on fewer than two parts or a part that is not a number.
WindowPoint parseWindowPoint(const std::string& text);
WindowSize parseWindowSize(const std::string& text);
std::string windowPairText(double a, double b);

}  // namespace vesk::ui
