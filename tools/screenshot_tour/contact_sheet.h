#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::tools {

// One picture of the tour.
struct Shot {
  QString locale;
  QString theme;
  QString size;
  QString name;
  QString file;  // relative to the output folder
};

// An HTML page showing every shot, grouped by locale, theme and window size.
QString contactSheet(const std::vector<Shot>& shots);

}  // namespace vesk::tools
