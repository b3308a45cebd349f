#include "records/record.h"

#include <cmath>
#include <sstream>

namespace vesk::foundation::detail {

std::string doubleText(double value) {
  // Whole numbers keep one decimal ("1.0"), as the log readers know them.
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << value;
    return out.str();
  }
  std::ostringstream out;
  out.precision(17);
  out << value;
  return out.str();
}

std::string dateTimeText(const QDateTime& value) {
  if (!value.isValid()) return "null";
  return value.toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace vesk::foundation::detail
