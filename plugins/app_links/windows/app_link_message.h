#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::plugins::app_links {

// Marks a WM_COPYDATA that carries one of our links.
inline constexpr ULONG_PTR kAppLinkCopyDataTag = 0x564B4C4E;
// Far beyond any real link; a bound on what another process can make us take.
inline constexpr size_t kMaxAppLinkBytes = 32 * 1024;

// The link among a process's arguments (without its path): the first that is not empty and not a
// "--" flag.
std::optional<std::string> findAppLink(const std::vector<std::string>& arguments);

// This process's arguments without its path, as UTF-8.
std::vector<std::string> processArguments();

// Sends `link` to `window` as WM_COPYDATA; true when the window accepted it.
bool sendAppLink(HWND window, std::string_view link);

// The link a WM_COPYDATA carries when it is ours and well-formed: tagged, not empty, within the
// bound, valid UTF-8 without NUL.
std::optional<std::string> readAppLink(const COPYDATASTRUCT* data);

}  // namespace vesk::plugins::app_links
