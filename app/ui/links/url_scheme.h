#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace vesk::ui {

// Registers `scheme` for the current user so that its links start this program: on Windows the
// per-user class keys; on Linux a desktop entry with its scheme handler in the user's data
// folder ($XDG_DATA_HOME, which the scripts and the tests point at a private folder). Failures
// are ignored, as the next start registers again. On Linux the files are written shortly after
// the call returns.
void registerUrlScheme(std::string_view scheme);

// The Linux desktop entry for `program` handling `scheme`, and its file name.
QByteArray desktopEntryFor(const QString& program, std::string_view scheme);
inline constexpr char kDesktopEntryName[] = "vesk-vpn.desktop";

// A program path as one argument of a desktop entry's Exec line: quoted, with the characters the
// format reserves escaped.
QString quotedExecArgument(const QString& program);

}  // namespace vesk::ui
