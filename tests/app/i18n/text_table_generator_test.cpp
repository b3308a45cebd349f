/*
 * Runs the text table generator as a separate process and judges it by its exit code, its error
 * output and the files it leaves. The fixture reads the real English table for each test; a French
 * table is usually a copy of it with one entry changed, so a failure can be traced to that change.
 * generate writes both tables into a temporary folder and starts the process, and generated reads
 * back what came out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace vesk::i18n {
namespace {

using Table = std::vector<std::pair<QString, QString>>;

// Writes a table as the data files hold it, with the characters in `escaped` as \u escapes.
QByteArray tableFile(const Table& table, const QString& escaped = {}) {
  // The JSON is put together by hand because QJsonObject can hold neither a key twice nor a choice
  // of which characters are escaped, and the cases below need both.
  QString out = "{\n";
  for (std::size_t i = 0; i < table.size(); ++i) {
    auto quote = [&](const QString& text) {
      QString quoted = "\"";
      for (QChar c : text) {
        if (c == u'"' || c == u'\\') {
          quoted += u'\\' + QString(c);
        } else if (c == u'\n') {
          // JSON allows no raw line break inside a string. Other control characters have no branch
          // here and would have to be listed in `escaped`.
          quoted += "\\n";
        } else if (escaped.contains(c)) {
          quoted += QString("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        } else {
          quoted += c;
        }
      }
      return quoted + "\"";
    };
    out += "  " + quote(table[i].first) + ": " + quote(table[i].second);
    // JSON allows no comma after the last entry.
    out += i + 1 < table.size() ? ",\n" : "\n";
  }
  return (out + "}\n").toUtf8();
}

class TextTableGeneratorTest : public ::testing::Test {
 protected:
  TextTableGeneratorTest() {
    QFile file(QString(VESK_I18N_TABLES_DIR) + "/en.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // QJsonObject iterates in key order, so `english` is sorted by key whatever the order in the
    // file.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
      english.emplace_back(it.key(), it.value().toString());
  }

  struct Outcome {
    int exitCode = -1;
    QString errors;
  };
  // Runs the generator on the English table and `french` as fr.json, with the build's settings.
  Outcome generate(const QByteArray& french, bool withSettings = true,
                   const QString& supportAddress = "help@example.org") {
    const QString tables = QDir(dir.path()).filePath("tables");
    QDir().mkpath(tables);
    QFile en(tables + "/en.json");
    EXPECT_TRUE(en.open(QIODevice::WriteOnly));
    en.write(tableFile(english));
    // Closing flushes the buffered bytes; the generator must find the whole file when it starts.
    en.close();
    QFile fr(tables + "/fr.json");
    EXPECT_TRUE(fr.open(QIODevice::WriteOnly));
    fr.write(french);
    fr.close();
    QStringList arguments{VESK_I18N_GENERATOR, "--out", out()};
    // Without the settings the generator has no value for the marker that the English table holds.
    if (withSettings) {
      // QProcess passes each list entry as one argument without a shell, so the spaces in the
      // setting names need no quoting.
      arguments << "--setting=support address=" + supportAddress
                << "--setting=company name=Example";
    }
    arguments << tables + "/en.json" << tables + "/fr.json";
    QProcess process;
    process.start(VESK_I18N_PYTHON, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
  }
  QString out() const { return QDir(dir.path()).filePath("out"); }
  QByteArray generated(const QString& name) const {
    QFile file(QDir(out()).filePath(name));
    // A missing file and an empty one both give an empty array, so a test can check that nothing
    // was generated.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  Table frenchWith(const std::function<void(Table&)>& change) const {
    // The change is made on a copy: `english` is also what generate writes as en.json and has to
    // stay complete.
    Table french = english;
    change(french);
    return french;
  }
  static void set(Table& table, const QString& key, const QString& text) {
    // A key that is not in the table changes nothing and reports nothing, so a misspelt key would
    // leave the French table equal to the English one.
    for (auto& entry : table)
      if (entry.first == key) entry.second = text;
  }

  // One folder serves all runs of a test: each run overwrites the two input tables, while
  // generated files stay from run to run.
  QTemporaryDir dir;
  Table english;
};

TEST_F(TextTableGeneratorTest, ACompleteTableGeneratesItsLocaleAndTheTree) {
  // The zero-width non-joiner goes in as an escape because the generator refuses it as a raw
  // character; the curly apostrophe is written as it is.
  const auto outcome = generate(tableFile(
      frenchWith([](Table& t) { set(t, "common.ok", QString::fromUtf8("D\u2019accord\u200c")); }),
      QString(QChar(0x200c))));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
  const QByteArray table = generated("table_fr.cpp");
  EXPECT_TRUE(table.contains("AppLocale::fr"));
  EXPECT_TRUE(table.contains(R"({"common.ok", u"D\u2019accord\u200c"})")) << table.toStdString();
  EXPECT_TRUE(generated("built_in_tables.cpp").contains("{AppLocale::fr, &makeTableFr}"));
  EXPECT_TRUE(generated("table_en.cpp").contains("Please contact help@example.org."));
  EXPECT_TRUE(
      generated("i18n/app_texts.h").contains("const AuthRegisterTexts& kRegister() const;"));
}

TEST_F(TextTableGeneratorTest, ABrokenTableStopsTheBuildWithWhatIsWrong) {
  struct Case {
    std::string name;
    QByteArray french;
    QString error;
  };
  // Each error is matched as a part of the output, so an entry needs to give only the words that
  // tell its fault from the others.
  const std::vector<Case> cases{
      {"missing key", tableFile(frenchWith([](Table& t) {
         std::erase_if(t, [](auto& e) { return e.first == "common.ok"; });
       })),
       "fr.json: missing key [common.ok]"},
      {"unknown key", tableFile(frenchWith([](Table& t) { t.emplace_back("common.okay", "OK"); })),
       "fr.json: unknown key [common.okay]"},
      {"other placeholder", tableFile(frenchWith([](Table& t) {
         set(t, "pages.about.update.available", "Mise \u00e0 jour {versoin}");
       })),
       "fr.json: [pages.about.update.available] has placeholders ['versoin'], English has "
       "['version']"},
      {"placeholder in a plain text",
       tableFile(frenchWith([](Table& t) { set(t, "common.ok", "{version}"); })),
       "fr.json: [common.ok] has placeholders ['version'], English has []"},
      {"stray brace", tableFile(frenchWith([](Table& t) { set(t, "common.ok", "O}K"); })),
       "fr.json: [common.ok] has a brace that is not part of a placeholder"},
      {"invisible character written as it is",
       tableFile(frenchWith([](Table& t) { set(t, "common.ok", QString::fromUtf8("O\u200cK")); })),
       "invisible character U+200C must be written as \\u200c"},
      {"no-break space written as it is",
       tableFile(frenchWith([](Table& t) { set(t, "common.ok", QString::fromUtf8("O\u00a0K")); })),
       "invisible character U+00A0 must be written as \\u00a0"},
      {"key twice", tableFile(frenchWith([](Table& t) { t.emplace_back("common.ok", "OK"); })),
       "fr.json: key [common.ok] appears twice"},
      {"not a text", QByteArray("{\"common.ok\": 3}"),
       "fr.json: the value of [common.ok] is not a text"},
      {"not JSON", QByteArray("{\"common.ok\": \"OK\""), "fr.json: not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = generate(c.french);
    // A Python script that dies of an uncaught exception also exits with 1, so the message has to
    // be checked as well.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.contains(c.error)) << outcome.errors.toStdString();
  }
}

TEST_F(TextTableGeneratorTest, AMarkerWithoutItsSettingStopsTheBuild) {
  const auto outcome = generate(tableFile(english), false);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.errors.contains(
      "en.json: [auth.deleteAccount.errorAccountLocked] holds a marker the build gave no value "
      "for"))
      << outcome.errors.toStdString();
}

// The app reads its texts with the settings in; a setting that breaks a text stops the build.
TEST_F(TextTableGeneratorTest, ASettingWithABraceStopsTheBuild) {
  // The first address turns the text into one with a placeholder named "at"; the second leaves a
  // closing brace with no opening one. Both faults exist only after the setting is put in.
  const struct {
    QString address;
    QString error;
  } cases[] = {
      {"help{at}example.org",
       "en.json: [auth.deleteAccount.errorAccountLocked] has placeholders ['at'], English has [], "
       "once the build's settings ['support address'] are put in"},
      {"help}@example.org",
       "en.json: [auth.deleteAccount.errorAccountLocked] has a brace that is not part of a "
       "placeholder, once the build's settings ['support address'] are put in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    const auto outcome = generate(tableFile(english), true, c.address);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.contains(c.error)) << outcome.errors.toStdString();
    // No run in this test succeeds, so a table file found here would have been written in spite of
    // the error.
    EXPECT_TRUE(generated("table_en.cpp").isEmpty());
  }
}

}  // namespace
}  // namespace vesk::i18n
