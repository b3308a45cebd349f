/*
 * Binds the registry write function at run time and uses it to make a URL scheme open a program
 * for the current user. registerUrlScheme() first makes sure the function can be had, then sends
 * three values through setRegistryString(), the last being the command line that commandLineFor()
 * joins from quoted parts. The bound pointer is shared by these calls.
 */
#include "url_scheme_win32.h"

#include <cwctype>

namespace vesk::ui::links {
namespace {

using RegSetKeyValueFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPCVOID, DWORD);

RegSetKeyValueFn boundRegSetKeyValue() {
  // The static is set once, on the first call, and a null result is kept as well, so a failed bind
  // is not tried again.
  static const RegSetKeyValueFn bound = [] {
    HMODULE library = LoadLibraryW(L"advapi32.dll");
    if (!library) return RegSetKeyValueFn(nullptr);
    return reinterpret_cast<RegSetKeyValueFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "RegSetKeyValueW")));
  }();
  return bound;
}

std::wstring quotedArgument(std::wstring text) {
  std::wstring result = L"\"";
  // Both markers are two characters long, so the search goes on right behind the replaced one.
  // With the escaping below, --url="%s" becomes "--url=\"%1\"".
  for (std::size_t at = 0; (at = text.find(L"%s", at)) != std::wstring::npos; at += 2)
    text.replace(at, 2, L"%1");
  for (const wchar_t c : text) {
    if (c == L'"') result += L'\\';
    result += c;
  }
  return result + L"\"";
}

}  // namespace

std::wstring commandLineFor(const std::wstring& program,
                            const std::vector<std::wstring>& templates) {
  std::wstring command = L"\"" + program + L"\"";
  for (const auto& argument : templates) command += L" " + quotedArgument(argument);
  return command;
}

LONG setRegistryString(HKEY root, const std::wstring& subkey, const std::wstring& valueName,
                       const std::wstring& data) {
  const auto function = boundRegSetKeyValue();
  if (!function) return ERROR_PROC_NOT_FOUND;
  // The size in bytes includes the terminator.
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  return function(root, subkey.c_str(), valueName.c_str(), REG_SZ, data.c_str(), bytes);
}

bool registerUrlScheme(const std::wstring& scheme, const std::wstring& program) {
  if (!boundRegSetKeyValue()) return false;
  std::wstring display = scheme;
  // The capital is for the display text alone: vesk gives URL:Vesk, while the key keeps the scheme
  // as passed.
  if (!display.empty()) display[0] = static_cast<wchar_t>(std::towupper(display[0]));
  const std::wstring key = L"SOFTWARE\\Classes\\" + scheme;
  setRegistryString(HKEY_CURRENT_USER, key, L"", L"URL:" + display);
  setRegistryString(HKEY_CURRENT_USER, key, L"URL Protocol", L"");
  setRegistryString(HKEY_CURRENT_USER, key + L"\\shell\\open\\command", L"",
                    commandLineFor(program, {L"%s"}));
  return true;
}

}  // namespace vesk::ui::links
