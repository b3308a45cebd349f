/*
 * Guesses a text's reading direction by letting each word vote with its first strongly directed
 * character.
 */
#include "ui/components/text_direction.h"

#include <QRegularExpression>

namespace vesk::ui {
namespace {

bool isRightToLeft(QChar::Direction direction) {
  return direction == QChar::DirR || direction == QChar::DirAL;
}

}  // namespace

std::optional<Qt::LayoutDirection> estimateDirection(const QString& text) {
  static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
  int rightToLeft = 0;
  int strong = 0;
  for (const auto& word : text.split(kBlanks, Qt::SkipEmptyParts)) {
    for (const auto character : word) {
      const auto direction = character.direction();
      if (direction == QChar::DirL || isRightToLeft(direction)) {
        ++strong;
        if (isRightToLeft(direction)) ++rightToLeft;
        // Words without such a character, such as plain numbers, cast no vote.
        break;
      }
    }
  }
  if (strong == 0) return std::nullopt;
  // Right-to-left needs more than 40 % of the votes: 4 of 10 stay left-to-right, 5 of 10 do not.
  return rightToLeft * 10 > strong * 4 ? Qt::RightToLeft : Qt::LeftToRight;
}

}  // namespace vesk::ui
