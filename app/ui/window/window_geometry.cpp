/*
 * Converts window points and sizes to and from text. windowPairText writes the "a,b" form that the
 * two parse functions read back, while toText writes a readable form for output such as log lines,
 * which the parsers would reject because "Offset(1" is not a number.
 */
#include "ui/window/window_geometry.h"

#include <stdexcept>

#include <QString>
#include <QStringList>

#include "records/record.h"

namespace vesk::ui {
namespace {

std::pair<double, double> parsePair(const std::string& text) {
  const auto parts = QString::fromStdString(text).split(',');
  // Parts after the second are ignored: "10,20,30" gives 10 and 20, while "10" throws.
  if (parts.size() < 2) throw std::invalid_argument("expected two numbers in [" + text + "]");
  bool okA = false, okB = false;
  const double a = parts[0].trimmed().toDouble(&okA);
  const double b = parts[1].trimmed().toDouble(&okB);
  if (!okA || !okB) throw std::invalid_argument("not a number in [" + text + "]");
  return {a, b};
}

std::string number(double value) { return foundation::detail::doubleText(value); }

}  // namespace

std::string WindowPoint::toText() const { return "Offset(" + number(x) + ", " + number(y) + ")"; }
std::string WindowSize::toText() const {
  return "Size(" + number(width) + ", " + number(height) + ")";
}

WindowPoint parseWindowPoint(const std::string& text) {
  auto [x, y] = parsePair(text);
  return {x, y};
}

WindowSize parseWindowSize(const std::string& text) {
  auto [w, h] = parsePair(text);
  return {w, h};
}

std::string windowPairText(double a, double b) { return number(a) + "," + number(b); }

}  // namespace vesk::ui
