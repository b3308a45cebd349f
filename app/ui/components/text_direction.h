#pragma once

#include <optional>

#include <QString>

namespace vesk::ui {

// The writing direction a text suggests by the word-count rule: right to left when more than
// 40 % of the words that carry a strong direction start with a right-to-left letter. None for a
// text without such words.
std::optional<Qt::LayoutDirection> estimateDirection(const QString& text);

}  // namespace vesk::ui
