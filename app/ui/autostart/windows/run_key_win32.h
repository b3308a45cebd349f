#pragma once

// Start at login on Windows in plain Win32, so that the app module and the Windows tests build
// the same code: the per-user Run value, honouring the StartupApproved flag that the system's
// start-up settings keep beside it.

#include <string>
#include <vector>

#include <windows.h>

namespace vesk::ui::autostart {

inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kStartupApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The Run value's text: the program path in double quotes (a path with blanks must stay one
// token), then each argument in double quotes.
std::wstring runCommandFor(const std::wstring& program, const std::vector<std::wstring>& arguments);

// Whether HKCU's Run value `name` holds exactly `command` (REG_SZ or REG_EXPAND_SZ) and its
// StartupApproved value, when there is one, does not mark it off (an odd first byte is off).
// A registry error other than a missing value is a failure (`status` set, false returned).
bool isRunEntryEnabled(const std::wstring& name, const std::wstring& command, LONG* status);

// Writes the Run value and marks it approved; the first failing status, or ERROR_SUCCESS.
LONG enableRunEntry(const std::wstring& name, const std::wstring& command);

// Deletes the Run value and its StartupApproved value; a missing value is no failure.
LONG disableRunEntry(const std::wstring& name);

}  // namespace vesk::ui::autostart
