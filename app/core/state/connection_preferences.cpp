/*
 * Gives the connection's stored values their typed form: the started-by-user flag as a preference
 * that defaults to false, and times as text. localTimeText and readLocalTime are a pair, so a
 * change to the written format has to stay readable by the parser.
 */
#include "core/state/connection_preferences.h"

namespace vesk::core {

using foundation::PreferenceNotifier;

const foundation::NotifierProvider<PreferenceNotifier<bool>>& startedByUserPreference() {
  return foundation::preferenceProvider<bool>(kStartedByUserKey, false);
}

std::string localTimeText(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

std::optional<QDateTime> readLocalTime(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = QString::fromStdString(*text).trimmed();
  QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  // Second try, for a text that does not parse in the form with milliseconds.
  if (!time.isValid()) time = QDateTime::fromString(trimmed, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  return time;
}

}  // namespace vesk::core
