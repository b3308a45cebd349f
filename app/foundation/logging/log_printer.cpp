#include "logging/log_printer.h"

#include <cctype>
#include <ctime>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vesk::foundation {

std::string logTimeText(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since = time.time_since_epoch();
  const auto micros = duration_cast<microseconds>(since).count() % 1'000'000;
  const std::time_t seconds =
      system_clock::to_time_t(time_point_cast<system_clock::duration>(system_clock::time_point(
          duration_cast<system_clock::duration>(since - microseconds(micros)))));
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[32];
  if (micros % 1000 == 0) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03lld", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<long long>(micros / 1000));
  } else {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%06lld", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<long long>(micros));
  }
  return buffer;
}

std::string ConsoleLogPrinter::formatLine(const LogRecord& record) {
  std::string tag = "[" + logLevelName(record.level) + "]";
  for (auto& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (tag.size() < 10) tag.append(10 - tag.size(), ' ');
  return logTimeText(record.time) + " " + tag + " [" + record.loggerName + "] " + record.message;
}

void ConsoleLogPrinter::print(const LogRecord& record) {
  // A console that went away (a closed pipe, a closed terminal) costs the record its console
  // line and nothing else: the error is cleared so that it does not stick to the stream.
  const auto line = formatLine(record) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  if (record.stackTrace) {
    const auto trace = *record.stackTrace + "\n";
    std::fwrite(trace.data(), 1, trace.size(), out_);
  }
  std::fflush(out_);
  if (std::ferror(out_)) std::clearerr(out_);
}

std::string FileLogPrinter::formatLine(const LogRecord& record) {
  return logTimeText(record.time) + " - [" + logLevelName(record.level).substr(0, 1) + "] " +
         record.loggerName + ": " + record.message;
}

namespace {

// Emptied, then written at its end whatever its offset: a second writer that empties the file
// again leaves no hole of zero bytes before the next line. Readable by the user only.
std::FILE* openEmptiedForAppending(const std::string& path) {
#ifdef _WIN32
  std::FILE* emptied = std::fopen(path.c_str(), "w");
  if (!emptied) return nullptr;
  std::fclose(emptied);
  return std::fopen(path.c_str(), "a");
#else
  const int descriptor =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (descriptor < 0) return nullptr;
  std::FILE* file = ::fdopen(descriptor, "a");
  if (!file) ::close(descriptor);
  return file;
#endif
}

}  // namespace

FileLogPrinter::~FileLogPrinter() {
  if (file_) std::fclose(file_);
}

void FileLogPrinter::print(const LogRecord& record) {
  if (!file_ && !openFailed_) {
    file_ = openEmptiedForAppending(path_);
    if (!file_) {
      // Logging never fails its caller: say it once on the console and go on without the file.
      openFailed_ = true;
      std::fprintf(stderr, "cannot write the log file [%s]\n", path_.c_str());
    }
  }
  if (!file_) return;
  std::string text = formatLine(record) + "\n";
  if (record.error) text += *record.error + "\n";
  if (record.stackTrace) text += *record.stackTrace + "\n";
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
}

void MultiLogPrinter::print(const LogRecord& record) {
  if (console_) console_->print(record);
  for (auto& [key, printer] : files_) printer->print(record);
}

}  // namespace vesk::foundation
