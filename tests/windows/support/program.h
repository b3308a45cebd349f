#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::testing {

using namespace std::chrono_literals;

inline constexpr wchar_t kHostWindowTitle[] = L"Vesk VPN";

// The folder of the test programs; it also holds the program under test, its stand-in engine and
// plug-ins, and data\app.so.
std::filesystem::path testFolder();
std::filesystem::path programPath();

// A folder of its own for one test, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Launch {
  std::filesystem::path program = programPath();
  // What follows the quoted program path on the command line, as given.
  std::wstring commandTail;
  // Set on top of this process's environment.
  std::map<std::wstring, std::wstring> environment;
  std::filesystem::path workingFolder;
};

// A started program; one still running when the object goes is terminated.
class Process {
 public:
  explicit Process(const Launch& launch);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return process_ != nullptr; }
  // The exit code, pumping this thread's messages while waiting; none on time-out.
  std::optional<DWORD> waitForExit(std::chrono::milliseconds timeout = 20s);

 private:
  HANDLE process_ = nullptr;
};

// Pumps this thread's messages until `done` holds or the time is up; whether it held.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s);

// The top-level windows of the host's class titled "Vesk VPN".
std::vector<HWND> hostWindows();

// The records a stand-in wrote to `file`, one per line; a line still being written is left out.
std::vector<std::string> readRecords(const std::filesystem::path& file);
// The records that start with `prefix`.
std::vector<std::string> recordsStartingWith(const std::vector<std::string>& records,
                                             std::string_view prefix);
bool hasRecord(const std::vector<std::string>& records, std::string_view record);

// Hexadecimal of the bytes, as the stand-ins write texts.
std::string hex(std::string_view text);
std::string utf8(const std::wstring& text);

}  // namespace vesk::testing
