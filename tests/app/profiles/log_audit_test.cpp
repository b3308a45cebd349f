#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

// Runs after every test of the secure store and profile programs (a CTest fixture clean-up) and
// reads what they logged: the records they captured and the log files they wrote, against the
// keys and tokens they handled. A finding names the file and the form, never the secret.

namespace vesk::profiles {
namespace {

struct Finding {
  QString file;
  std::string form;
};

// The forms a secret can take in a log line.
std::vector<std::pair<std::string, QByteArray>> formsOf(const QByteArray& secret) {
  std::vector<std::pair<std::string, QByteArray>> forms{
      {"as is", secret},
      {"base64", secret.toBase64()},
      {"base64url",
       secret.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)},
      {"hex", secret.toHex()},
      {"upper-case hex", secret.toHex().toUpper()},
      {"percent-encoded", secret.toPercentEncoding()},
  };
  return forms;
}

std::vector<QByteArray> secretsIn(const QString& dir) {
  std::vector<QByteArray> secrets;
  QDirIterator files(dir, {"*.secrets"}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const auto& line : file.readAll().split('\n')) {
      const auto secret = QByteArray::fromHex(line.trimmed());
      // Shorter values would turn up in ordinary text by chance.
      if (secret.size() >= 8) secrets.push_back(secret);
    }
  }
  return secrets;
}

std::vector<QString> logsIn(const QString& dir) {
  std::vector<QString> logs;
  QDirIterator files(dir, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    if (!path.endsWith(".secrets")) logs.push_back(path);
  }
  return logs;
}

std::vector<Finding> findLeaks(const std::vector<QString>& logs,
                               const std::vector<QByteArray>& secrets) {
  std::vector<Finding> findings;
  for (const auto& path : logs) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      findings.push_back({path, "unreadable log"});
      continue;
    }
    const QByteArray text = file.readAll();
    for (const auto& secret : secrets)
      for (const auto& [form, bytes] : formsOf(secret))
        if (text.contains(bytes)) findings.push_back({path, form});
  }
  return findings;
}

TEST(LogAuditTest, FindsASecretInEachOfItsForms) {
  QTemporaryDir dir;
  const QByteArray secret = "\x01\x02key-bytes\xff\xfe";
  int index = 0;
  for (const auto& [form, bytes] : formsOf(secret)) {
    QFile file(QDir(dir.path()).filePath(QString("log-%1.records").arg(index++)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Info] x: before " + bytes + " after\n");
  }
  QFile clean(QDir(dir.path()).filePath("clean.records"));
  ASSERT_TRUE(clean.open(QIODevice::WriteOnly));
  clean.write("[Info] x: nothing here\n");
  clean.close();
  EXPECT_EQ(findLeaks(logsIn(dir.path()), {secret}).size(), formsOf(secret).size());
}

TEST(LogAuditTest, NoLogOfTheSuiteHoldsAKeyOrAToken) {
  const QString dir = QString::fromUtf8(VESK_LOG_AUDIT_DIR);
  const auto logs = logsIn(dir);
  const auto secrets = secretsIn(dir);
  // An empty folder would pass without having looked at anything.
  ASSERT_FALSE(logs.empty()) << "no logs of the secure store and profile tests in "
                             << dir.toStdString();
  ASSERT_FALSE(secrets.empty()) << "no secrets were handed to the audit";
  const auto findings = findLeaks(logs, secrets);
  for (const auto& finding : findings)
    ADD_FAILURE() << "a secret (" << finding.form << ") in " << finding.file.toStdString();
  std::cout << "audited " << logs.size() << " logs against " << secrets.size() << " secrets\n";
}

}  // namespace
}  // namespace vesk::profiles
