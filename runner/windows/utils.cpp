/*
 * Gives the Windows host a console for its output and turns the system's UTF-16 text into UTF-8,
 * which is also how the command line reaches the engine's arguments.
 */
#include "utils.h"

// Before the other system headers, which rely on it.
#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "vesk/engine/vesk_engine.h"

namespace vesk::runner {

void createAndAttachConsole() {
  if (!AllocConsole()) return;
  if (!freopen("CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
  if (!freopen("CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
  VeskDesktopResyncOutputStreams();
}

std::vector<std::string> getCommandLineArguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return {};
  // An argument that cannot be converted stays in the list as an empty string, so the others keep
  // their positions.
  std::vector<std::string> result;
  // The first is the program's own path.
  for (int i = 1; i < count; ++i) result.push_back(utf8FromUtf16(arguments[i]));
  // The array and its strings are one block, so a single call frees them.
  LocalFree(arguments);
  return result;
}

std::string utf8FromUtf16(const wchar_t* text) {
  if (!text) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  // The size includes the ending null: "abc" gives 4 and so a length of 3. A failed conversion
  // gives 0 and so -1, refused below together with empty text.
  const int length = size - 1;
  std::string result;
  if (length <= 0 || static_cast<size_t>(length) > result.max_size()) return {};
  result.resize(length);
  const int converted =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(wcslen(text)),
                          result.data(), length, nullptr, nullptr);
  if (converted == 0) return {};
  return result;
}

}  // namespace vesk::runner
