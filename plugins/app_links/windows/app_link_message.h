#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::plugins::app_links {

// Marks a WM_COPYDATA that carries one of our links.
inline constexpr ULONG_PTR kAppLinkCopyDataTag = 0x564B4C4E;
// Marks a WM_COPYDATA that says a later start's link was over the limit: its size only, as 8
// bytes.
inline constexpr ULONG_PTR kAppLinkDroppedTag = 0x564B4C44;
// Far beyond any real link; a bound on what another process can make us take.
inline constexpr size_t kMaxAppLinkBytes = 32 * 1024;

// The link among a process's arguments (without its path): the first that is not empty and not a
// "--" flag.
std::optional<std::string> findAppLink(const std::vector<std::string>& arguments);

// This process's arguments without its path, as UTF-8.
std::vector<std::string> processArguments();

// Sends `link` to `window` as WM_COPYDATA; true when the window accepted it. A link over the
// limit is not sent: the window is told its size instead, and false is the answer.
bool sendAppLink(HWND window, std::string_view link);

// The link a WM_COPYDATA carries when it is ours and well-formed: tagged, not empty, within the
// bound, valid UTF-8 without NUL.
std::optional<std::string> readAppLink(const COPYDATASTRUCT* data);

// The size of a link dropped over the limit that a WM_COPYDATA tells of: a link of ours too long
// to take, or a later start's notice of one.
std::optional<size_t> readDroppedLinkSize(const COPYDATASTRUCT* data);

}  // namespace vesk::plugins::app_links
