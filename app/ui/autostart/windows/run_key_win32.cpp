/*
 * Reads, writes and deletes two per-user registry values that share one name: the Run command and
 * its approval flag. An entry counts as enabled only if the command matches exactly and the flag
 * doesn't mark it off. Writing and deleting both handle the Run value first and stop at the first
 * error.
 */
#include "run_key_win32.h"

namespace vesk::ui::autostart {
namespace {

// What the system's start-up settings write for an approved entry: 0x02, then eleven zero bytes
// (the odd 0x03 and 0x07 mean switched off, with the time it was switched off after them).
constexpr BYTE kApproved[12] = {0x02};

// Inner quotes get a backslash: a"b becomes "a\"b".
std::wstring quoted(const std::wstring& text) {
  std::wstring result = L"\"";
  for (const wchar_t c : text) {
    if (c == L'"') result += L'\\';
    result += c;
  }
  return result + L"\"";
}

// A value or key already gone counts as deleted, so disabling twice succeeds.
LONG deleteValue(const wchar_t* key, const std::wstring& name) {
  const LONG status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name.c_str());
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

std::wstring runCommandFor(const std::wstring& program,
                           const std::vector<std::wstring>& arguments) {
  std::wstring command = quoted(program);
  for (const auto& argument : arguments) command += L" " + quoted(argument);
  return command;
}

bool isRunEntryEnabled(const std::wstring& name, const std::wstring& command, LONG* status) {
  *status = ERROR_SUCCESS;
  DWORD type = 0;
  DWORD bytes = 0;
  // The first call passes no buffer and only asks for the size. RRF_NOEXPAND keeps variables such
  // as %PATH% unexpanded, so the stored text itself is compared.
  LONG read =
      RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, nullptr, &bytes);
  if (read == ERROR_FILE_NOT_FOUND || read == ERROR_PATH_NOT_FOUND) return false;
  // A value of another type is not ours.
  if (read == ERROR_UNSUPPORTED_TYPE) return false;
  if (read != ERROR_SUCCESS) {
    *status = read;
    return false;
  }
  // One spare character: 20 bytes give 11 characters, a 22-byte buffer. The terminators are
  // stripped before the comparison.
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  read = RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(),
                      RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, value.data(),
                      &bytes);
  if (read != ERROR_SUCCESS) {
    *status = read;
    return false;
  }
  value.resize(bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  // An entry for another path or other arguments counts as off.
  if (value != command) return false;

  BYTE approved[64] = {};
  DWORD approvedBytes = sizeof approved;
  read = RegGetValueW(HKEY_CURRENT_USER, kStartupApprovedKey, name.c_str(), RRF_RT_REG_BINARY,
                      nullptr, approved, &approvedBytes);
  if (read == ERROR_FILE_NOT_FOUND || read == ERROR_PATH_NOT_FOUND) return true;
  if (read != ERROR_SUCCESS) {
    *status = read;
    return false;
  }
  // The lowest bit decides: 0x02 & 1 is 0, so on; 0x03 & 1 is 1, so off.
  return approvedBytes == 0 || (approved[0] & 1) == 0;
}

LONG enableRunEntry(const std::wstring& name, const std::wstring& command) {
  // The size includes the terminator: 10 characters make 22 bytes.
  const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
  LONG status =
      RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, command.c_str(), bytes);
  if (status != ERROR_SUCCESS) return status;
  // Overwrites an earlier switched-off mark, which would otherwise keep the new entry disabled.
  return RegSetKeyValueW(HKEY_CURRENT_USER, kStartupApprovedKey, name.c_str(), REG_BINARY,
                         kApproved, sizeof kApproved);
}

LONG disableRunEntry(const std::wstring& name) {
  const LONG status = deleteValue(kRunKey, name);
  if (status != ERROR_SUCCESS) return status;
  return deleteValue(kStartupApprovedKey, name);
}

}  // namespace vesk::ui::autostart
