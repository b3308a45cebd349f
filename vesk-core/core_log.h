#pragma once

#include <cstdio>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>

#include "channel.h"
#include "ncore.pb.h"

namespace vesk::standin_core {

// The core's own log: every line goes to "box.log" in the data folder and to the subscribers of
// LogListener.
class CoreLog {
 public:
  using Channel = standin_core::Channel<ncore::LogMessage>;

  CoreLog() = default;
  ~CoreLog();
  CoreLog(const CoreLog&) = delete;
  CoreLog& operator=(const CoreLog&) = delete;

  // Opens "box.log" in `dataDir` for appending; lines below `fileLevel` stay out of the file.
  std::expected<void, std::string> open(const std::filesystem::path& dataDir,
                                        ncore::CoreLogLevel fileLevel);

  void write(ncore::CoreLogLevel level, const std::string& text);
  void debug(const std::string& text) { write(ncore::DEBUG, text); }
  void info(const std::string& text) { write(ncore::INFO, text); }
  void warning(const std::string& text) { write(ncore::WARNING, text); }
  void error(const std::string& text) { write(ncore::ERROR, text); }

  Channel& channel() { return channel_; }
  void close() { channel_.close(); }

 private:
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  ncore::CoreLogLevel fileLevel_ = ncore::INFO;
  // A reader that stays behind loses the oldest lines first.
  Channel channel_{1024};
};

}  // namespace vesk::standin_core
