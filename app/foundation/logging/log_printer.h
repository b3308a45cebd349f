#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "logging/log_record.h"

namespace vesk::foundation {

class LogPrinter {
 public:
  virtual ~LogPrinter() = default;
  virtual void print(const LogRecord& record) = 0;
};

// Standard output: time, the level tag padded to 10, the logger in brackets and the message; a
// stack trace as a second write. The error itself stays out of the console. A failed write is
// dropped.
class ConsoleLogPrinter : public LogPrinter {
 public:
  explicit ConsoleLogPrinter(std::FILE* out = stdout) : out_(out) {}
  void print(const LogRecord& record) override;
  static std::string formatLine(const LogRecord& record);

 private:
  std::FILE* out_;
};

// One file, created or emptied at the first record and kept open for the rest of the run; every
// write goes to the file's end.
class FileLogPrinter : public LogPrinter {
 public:
  explicit FileLogPrinter(std::string path) : path_(std::move(path)) {}
  ~FileLogPrinter() override;
  void print(const LogRecord& record) override;
  static std::string formatLine(const LogRecord& record);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool openFailed_ = false;
};

// The console first, then each file printer in key order.
class MultiLogPrinter : public LogPrinter {
 public:
  MultiLogPrinter(std::shared_ptr<LogPrinter> console,
                  std::map<std::string, std::shared_ptr<LogPrinter>> files)
      : console_(std::move(console)), files_(std::move(files)) {}
  void print(const LogRecord& record) override;

 private:
  std::shared_ptr<LogPrinter> console_;
  std::map<std::string, std::shared_ptr<LogPrinter>> files_;
};

}  // namespace vesk::foundation
