/*
 * Runs programs under test and observes them from outside. A Process starts a program with an
 * adjusted copy of this process's environment and ends it if it is still running when the object
 * goes. Waiting is done through pumpUntil, which keeps this thread's windows responsive while a
 * condition is polled. The remaining helpers find host windows, read the record file back as
 * complete lines and convert text into the form the records use.
 */
#include "program.h"

#include <fstream>
#include <sstream>

namespace vesk::testing {

std::filesystem::path testFolder() {
  wchar_t path[MAX_PATH * 2];
  const DWORD length = GetModuleFileNameW(nullptr, path, std::size(path));
  return std::filesystem::path(std::wstring(path, length)).parent_path();
}

std::filesystem::path programPath() { return testFolder() / L"VeskVPN.exe"; }

// Process id and counter keep folders apart, both between test programs and within one: process
// 1234 gets "1234-1", then "1234-2". Leftovers from an earlier process with the same id are
// removed first.
ScratchFolder::ScratchFolder() {
  static int counter = 0;
  path_ = testFolder() / L"scratch" /
          (std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  // The error code overload does not throw on file system errors, so a file still held open cannot
  // end the test program from this destructor.
  std::filesystem::remove_all(path_, error);
}

namespace {

// Builds the block CreateProcessW expects: each "name=value" ends in a null and one more null
// closes the list, so A=1 and B=2 give "A=1\0B=2\0\0". Overrides are applied last and replace
// inherited values of the same name.
std::wstring environmentBlock(const std::map<std::wstring, std::wstring>& overrides) {
  std::map<std::wstring, std::wstring> variables;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
    std::wstring_view text(entry);
    // Entries such as "=C:=C:\\" start with the separator.
    const size_t separator = text.find(L'=', 1);
    if (separator == std::wstring_view::npos) continue;
    variables[std::wstring(text.substr(0, separator))] = std::wstring(text.substr(separator + 1));
  }
  FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : overrides) variables[name] = value;
  std::wstring block;
  for (const auto& [name, value] : variables) block += name + L"=" + value + L'\0';
  block += L'\0';
  return block;
}

}  // namespace

Process::Process(const Launch& launch) {
  // The quotes keep a program path with spaces together as the first argument.
  std::wstring commandLine = L"\"" + launch.program.wstring() + L"\"";
  if (!launch.commandTail.empty()) commandLine += L" " + launch.commandTail;
  std::wstring environment = environmentBlock(launch.environment);
  const std::wstring folder =
      launch.workingFolder.empty() ? testFolder().wstring() : launch.workingFolder.wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer. On
  // failure process_ is not assigned, and the other methods treat a null handle as no process.
  if (!CreateProcessW(launch.program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, environment.data(), folder.c_str(), &startup,
                      &info)) {
    return;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
}

Process::~Process() {
  if (!process_) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    // TerminateProcess only starts the termination. Waiting up to five seconds lets the program go
    // before a test removes the files it had open.
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

// No value means either that the program never started or that it outlived the timeout; in the
// second case it keeps running.
std::optional<DWORD> Process::waitForExit(std::chrono::milliseconds timeout) {
  if (!process_) return std::nullopt;
  const bool exited =
      pumpUntil([this] { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }, timeout);
  if (!exited) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

// Each round dispatches waiting messages, then tests the condition, then the deadline, so `done`
// is asked at least once even with a timeout of zero.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wakes early for a new message, otherwise after 20 ms, so conditions that no message
    // announces, such as a process exit, are still noticed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

std::vector<HWND> hostWindows() {
  std::vector<HWND> windows;
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, L"HOST_RUNNER_WIN32_WINDOW", kHostWindowTitle))) {
    windows.push_back(window);
  }
  return windows;
}

// Allows other handles to write, so the log can be read while a program is still adding to it. A
// file that does not exist yet gives no records.
std::vector<std::string> readRecords(const std::filesystem::path& file) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(handle, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text.append(buffer, read);
  }
  CloseHandle(handle);
  // A line still being written (its end not there yet) is not a record yet.
  text.erase(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
  std::vector<std::string> records;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) records.push_back(line);
  return records;
}

std::vector<std::string> recordsStartingWith(const std::vector<std::string>& records,
                                             std::string_view prefix) {
  std::vector<std::string> result;
  for (const std::string& record : records) {
    if (record.starts_with(prefix)) result.push_back(record);
  }
  return result;
}

bool hasRecord(const std::vector<std::string>& records, std::string_view record) {
  for (const std::string& line : records) {
    if (line == record) return true;
  }
  return false;
}

std::string hex(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string result;
  for (unsigned char c : text) {
    result += kDigits[c >> 4];
    result += kDigits[c & 0xF];
  }
  return result;
}

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string result(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                      nullptr, nullptr);
  return result;
}

}  // namespace vesk::testing
