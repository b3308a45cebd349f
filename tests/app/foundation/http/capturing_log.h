/*
 * Swaps the logger's printer for one that stores records in memory, so that a test can search what
 * was logged. Construction installs the printer and destruction puts a console printer in its
 * place, which makes the object's scope the span that is recorded.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "logging/logger.h"

namespace vesk::testing {

// Collects every log record while it lives; the console printer comes back afterwards.
class CapturingLog {
 public:
  // The printer is shared with the logging code, and the pointer kept here lets the tests read its
  // records.
  CapturingLog() : printer_(std::make_shared<Printer>()) { foundation::initLogging(printer_); }
  // Installs a new console printer, not the one that was there before, so an outer instance would
  // stop collecting once an inner one ends.
  ~CapturingLog() { foundation::initLogging(std::make_shared<foundation::ConsoleLogPrinter>()); }

  const std::vector<foundation::LogRecord>& records() const { return printer_->records; }
  bool has(const std::string& logger, const std::string& message) const {
    for (const auto& record : records())
      if (record.loggerName == logger && record.message == message) return true;
    return false;
  }
  int count(const std::string& logger) const {
    int n = 0;
    for (const auto& record : records()) n += record.loggerName == logger ? 1 : 0;
    return n;
  }
  // Everything printed, message, error and stack, as one text.
  std::string allText() const {
    std::string text;
    for (const auto& record : records())
      text += record.loggerName + " " + record.message + " " + record.error.value_or("") + " " +
              record.stackTrace.value_or("") + "\n";
    return text;
  }

 private:
  struct Printer : foundation::LogPrinter {
    void print(const foundation::LogRecord& record) override { records.push_back(record); }
    std::vector<foundation::LogRecord> records;
  };
  std::shared_ptr<Printer> printer_;
};

}  // namespace vesk::testing
