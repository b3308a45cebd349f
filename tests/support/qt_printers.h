/*
 * Prints Qt strings, byte arrays and string lists as quoted text in GoogleTest messages. The
 * overloads stand in the global namespace, where the lookup by argument type finds them for Qt's
 * types.
 */
#pragma once

#include <ostream>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Readable Qt values in test failure messages.
inline void PrintTo(const QString& value, std::ostream* out) {
  *out << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QByteArray& value, std::ostream* out) {
  *out << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QStringList& value, std::ostream* out) {
  *out << '[';
  // The separator comes before each item but the first, so two items print as ["a", "b"] and an
  // empty list as [].
  for (qsizetype i = 0; i < value.size(); ++i)
    *out << (i ? ", \"" : "\"") << value[i].toStdString() << '"';
  *out << ']';
}
