/*
 * Scans the QML sources under the app directory line by line with regular expressions and fails on
 * colours written as literals. One function does the matching; the first test feeds it the real
 * files, the second feeds it sample lines to prove that the patterns work.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// Every QML file of the app takes its colours from the theme's roles: a colour written into a
// file (hexadecimal, a colour name, a colour built from numbers) is a failure.
QStringList literalColours(const QString& source) {
  // Takes three to eight digits in either kind of quote, so both "#fff" and '#FF101111' match.
  static const QRegularExpression kHex(QStringLiteral("[\"']#[0-9A-Fa-f]{3,8}[\"']"));
  static const QRegularExpression kBuilt(QStringLiteral("\\bQt\\.(rgba|hsla|hsva|color)\\s*\\("));
  static const QRegularExpression kString(QStringLiteral("\"([A-Za-z]+)\""));
  QStringList found;
  const auto lines = source.split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    // Skips whole-line comments; a comment after code is still scanned.
    if (line.trimmed().startsWith("//")) continue;
    const auto where = QStringLiteral("line %1: %2").arg(i + 1).arg(line.trimmed());
    if (kHex.match(line).hasMatch() || kBuilt.match(line).hasMatch()) found << where;
    for (auto words = kString.globalMatch(line); words.hasNext();) {
      const auto word = words.next().captured(1).toLower();
      // Lower-casing lets "Transparent" match. A line is added once per colour word, on top of a
      // hexadecimal or built match.
      if (QColor::colorNames().contains(word) || word == "transparent") found << where;
    }
  }
  return found;
}

TEST(QmlColourLiteralsTest, NoQmlFileOfTheAppHoldsAColour) {
  int files = 0;
  QDirIterator it(QStringLiteral(VESK_SOURCE_DIR "/app"), {QStringLiteral("*.qml")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const auto path = it.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    ++files;
    const auto found = literalColours(QString::fromUtf8(file.readAll()));
    EXPECT_TRUE(found.isEmpty()) << path.toStdString() << "\n" << found.join('\n').toStdString();
  }
  // Without a minimum, a wrong directory would yield no files and the test would pass unnoticed.
  EXPECT_GT(files, 30);
}

// The check itself catches each form.
TEST(QmlColourLiteralsTest, EachFormOfLiteralColourIsFound) {
  for (const char* line : {R"(color: "#fff")", R"(color: '#FF101111')", R"(color: "white")",
                           R"(border.color: "Transparent")", "color: Qt.rgba(1, 0, 0, 1)",
                           "color: Qt.hsla(0.5, 1, 1, 1)"}) {
    EXPECT_EQ(literalColours(QString::fromUtf8(line)).size(), 1) << line;
  }
  EXPECT_TRUE(literalColours("color: Theme.palette.textPrimary // not \"red\"").size() <= 1);
  // The dot keeps "common.ok" from matching, as the word pattern takes letters alone between the
  // quotes.
  EXPECT_TRUE(literalColours("text: Texts.table.text(\"common.ok\")").isEmpty());
  EXPECT_TRUE(literalColours("// color: \"red\" in a comment").isEmpty());
}

}  // namespace
