#include "standin_log.h"

#include <windows.h>

namespace vesk::standin {

std::string environment(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD length = GetEnvironmentVariableW(name, buffer, std::size(buffer));
  // Unset, empty and too long for the buffer all read as an empty string.
  if (length == 0 || length >= std::size(buffer)) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0,
                                       nullptr, nullptr);
  std::string result(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), result.data(), size, nullptr,
                      nullptr);
  return result;
}

void record(std::string_view line) {
  wchar_t path[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableW(L"VESK_STANDIN_LOG", path, std::size(path));
  if (length == 0 || length >= std::size(path)) return;
  // With append access alone each write lands at the file's current end, so writers do not
  // overwrite one another. Line and newline go out in one write.
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text(line);
  text += '\n';
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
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

}  // namespace vesk::standin
