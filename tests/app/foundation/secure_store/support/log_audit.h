#pragma once

// Every log record a test of the secure store or the profiles captures is also kept on disk, with
// the secrets the test handled, so that one test at the end of the run can check that no log of
// the suite holds a key or a token. The folder VESK_LOG_AUDIT_DIR is given by the build.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include "captured_log.h"
#include "logging/log_level.h"

namespace vesk::testing {

inline QString logAuditDir() {
#ifdef VESK_LOG_AUDIT_DIR
  return QString::fromUtf8(VESK_LOG_AUDIT_DIR);
#else
  return {};
#endif
}

// "<suite>.<test>-<pid>" of the running test, for file names.
inline QString auditStem() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QString name = info ? QString("%1.%2").arg(info->test_suite_name(), info->name())
                      : QStringLiteral("outside-tests");
  name.replace('/', '_');
  return name + "-" + QString::number(QCoreApplication::applicationPid());
}

inline void appendToAudit(const QString& fileName, const QByteArray& bytes) {
  const QString dir = logAuditDir();
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  QFile file(QDir(dir).filePath(fileName));
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(bytes);
}

// A secret the test handled (a key's bytes, a token, a subscription address).
inline void rememberSecret(std::string_view secret) {
  if (secret.empty()) return;
  appendToAudit(auditStem() + ".secrets",
                QByteArray(secret.data(), static_cast<qsizetype>(secret.size())).toHex() + "\n");
}

// Where a test writes log files of its own, so that the audit reads them too.
inline QString auditLogFile(const QString& name) {
  const QString dir = logAuditDir();
  const QString base = dir.isEmpty() ? QDir::tempPath() : QDir(dir).filePath("files");
  QDir().mkpath(base);
  return QDir(base).filePath(auditStem() + "-" + name);
}

// CapturedLog whose records also go to the audit folder, when it ends or is cleared.
class AuditedLog : public CapturedLog {
 public:
  ~AuditedLog() { keep(); }
  void clear() {
    keep();
    CapturedLog::clear();
  }

 private:
  void keep() const {
    QByteArray text;
    for (const auto& record : records()) {
      text += "[" + QByteArray::fromStdString(foundation::logLevelName(record.level)) + "] " +
              QByteArray::fromStdString(record.loggerName) + ": " +
              QByteArray::fromStdString(record.message) + "\n";
      if (record.error) text += "  error: " + QByteArray::fromStdString(*record.error) + "\n";
      if (record.stackTrace)
        text += "  stack: " + QByteArray::fromStdString(*record.stackTrace) + "\n";
    }
    appendToAudit(auditStem() + ".records", text);
  }
};

}  // namespace vesk::testing
