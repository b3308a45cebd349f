/*
 * Puts a printer that stores records in memory in place of the current one, so that a test can ask
 * what was logged. The query methods walk the stored records in the order they came. Since the
 * destructor installs a new console printer whatever was in place before, captures do not nest:
 * the end of an inner one also ends the outer one's collecting.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "logging/logger.h"

namespace vesk::testing {

// Collects every log record while alive (level All), then puts the console printer back.
class CapturedLog {
 public:
  CapturedLog() : printer_(std::make_shared<Printer>()) { foundation::initLogging(printer_); }
  ~CapturedLog() { foundation::initLogging(std::make_shared<foundation::ConsoleLogPrinter>()); }

  // Refers to the live list: a later log line can move the records and clear() removes them, so
  // copy what must last.
  const std::vector<foundation::LogRecord>& records() const { return printer_->records; }
  // "<logger>: <message>" of every record at `level`.
  std::vector<std::string> lines(foundation::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& r : printer_->records)
      if (r.level == level) out.push_back(r.loggerName + ": " + r.message);
    return out;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : printer_->records) out.push_back(r.message);
    return out;
  }
  // The whole message has to be equal; a part of it does not count.
  bool contains(const std::string& message) const {
    return std::ranges::any_of(printer_->records,
                               [&](const auto& r) { return r.message == message; });
  }
  bool has(const std::string& logger, const std::string& message) const {
    return std::ranges::any_of(printer_->records, [&](const auto& r) {
      return r.loggerName == logger && r.message == message;
    });
  }
  int count(const std::string& logger) const {
    return static_cast<int>(std::ranges::count_if(
        printer_->records, [&](const auto& r) { return r.loggerName == logger; }));
  }
  // Everything printed, message, error and stack, as one text.
  std::string allText() const {
    std::string text;
    // An absent error or stack adds nothing, but the spaces stay: logger "net" with message "down"
    // gives "net down" and two spaces before the line break.
    for (const auto& r : printer_->records)
      text += r.loggerName + " " + r.message + " " + r.error.value_or("") + " " +
              r.stackTrace.value_or("") + "\n";
    return text;
  }
  // Capturing goes on afterwards, so a test can drop the records of its set-up first.
  void clear() { printer_->records.clear(); }

 private:
  struct Printer : foundation::LogPrinter {
    void print(const foundation::LogRecord& record) override { records.push_back(record); }
    std::vector<foundation::LogRecord> records;
  };
  std::shared_ptr<Printer> printer_;
};

}  // namespace vesk::testing
