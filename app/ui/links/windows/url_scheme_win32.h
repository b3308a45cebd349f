#pragma once

// The per-user registration of a URL scheme on Windows, in plain Win32 so that the app module
// and the Windows tests build the same code.

#include <string>
#include <vector>

#include <windows.h>

namespace vesk::ui::links {

// The command that opens a link: the program path in double quotes, a blank, then each template
// with "%s" replaced by "%1", its double quotes escaped with a backslash, in double quotes.
std::wstring commandLineFor(const std::wstring& program,
                            const std::vector<std::wstring>& templates);

// Writes one REG_SZ value through RegSetKeyValueW (bound from advapi32.dll on first use),
// creating missing keys. Returns the function's status, or ERROR_PROC_NOT_FOUND when it cannot
// be bound.
LONG setRegistryString(HKEY root, const std::wstring& subkey, const std::wstring& valueName,
                       const std::wstring& data);

// Writes HKCU\SOFTWARE\Classes\<scheme> ("URL:<Scheme>"), its "URL Protocol" value and its
// shell\open\command. Statuses of the writes are not looked at; false only when the registry
// function cannot be bound.
bool registerUrlScheme(const std::wstring& scheme, const std::wstring& program);

}  // namespace vesk::ui::links
