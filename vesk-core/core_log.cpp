/*
 * Takes the time once per line, then sends the line two ways: to the file, if one is open and the
 * level reaches its threshold, and to the channel at any level. The mutex guards the file handle
 * and the threshold; publishing happens after it is released.
 */
#include "core_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

namespace vesk::standin_core {

CoreLog::~CoreLog() {
  channel_.close();
  if (file_ != nullptr) std::fclose(file_);
}

std::expected<void, std::string> CoreLog::open(const std::filesystem::path& dataDir,
                                               ncore::CoreLogLevel fileLevel) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  const auto path = dataDir / "box.log";
  // Appending, so the app may empty the file while the core holds it open.
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr)
    return std::unexpected("cannot open " + path.string() + ": " + std::strerror(errno));
  std::lock_guard lock(mutex_);
  // The old file is closed only once the new one is open, so a failed call leaves logging as it
  // was.
  if (file_ != nullptr) std::fclose(file_);
  file_ = file;
  fileLevel_ = fileLevel;
  return {};
}

void CoreLog::write(ncore::CoreLogLevel level, const std::string& text) {
  const auto now = std::chrono::system_clock::now();
  const auto since = now.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  ncore::LogMessage message;
  message.set_level(level);
  message.set_type(ncore::CORE);
  message.set_message(text);
  message.mutable_time()->set_seconds(seconds.count());
  // The part below a whole second: 12.345 s gives seconds 12 and nanos 345000000, and .345 in the
  // file.
  message.mutable_time()->set_nanos(static_cast<int>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()));
  {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr && level >= fileLevel_) {
      const std::time_t clock = seconds.count();
      std::tm utc{};
      gmtime_r(&clock, &utc);
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
      const auto millis =
          std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count();
      std::fprintf(file_, "%s.%03dZ %s %s\n", stamp, static_cast<int>(millis),
                   ncore::CoreLogLevel_Name(level).c_str(), text.c_str());
      // Flushed per line, so a line is not lost in the buffer if the process dies.
      std::fflush(file_);
    }
  }
  channel_.publish(message);
}

}  // namespace vesk::standin_core
