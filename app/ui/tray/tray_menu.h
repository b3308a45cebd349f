#pragma once

#include <QList>
#include <QString>

#include "i18n/app_texts.h"
#include "ui/shell/shell_connection.h"
#include "vesk/plugins/tray.h"

namespace vesk::ui {

// A connected status whose latency is not between 1 and 64,999 ms (0: not measured) shows as
// connecting.
ShellConnectionStatus shownTrayStatus(ShellConnectionStatus status, int latencyMs);

// The icon's asset path ("assets/images/..."); the disconnected icon follows the system's light
// or dark setting.
QString trayIconPath(ShellConnectionStatus shown, bool systemDark);

// "Vesk VPN - <status>", with " : <latency>ms" when connected; in a right-to-left language the
// figure with its unit is a left-to-right isolate.
QString trayTooltip(ShellConnectionStatus shown, int latencyMs, const i18n::AppTexts& texts);

// The connection item (disabled while switching or without a profile), a separator and Quit.
// It follows the connection status itself, not the shown one: a connection whose latency is not
// measured yet can still be ended from the tray.
QList<plugins::TrayMenuItem> buildTrayMenu(ShellConnectionStatus status,
                                           const i18n::AppTexts& texts, bool hasProfile);

// The menu's layout direction: that of the app's language.
Qt::LayoutDirection trayMenuDirection(const i18n::AppTexts& texts);

inline constexpr char kTrayConnectionItem[] = "connection";
inline constexpr char kTrayQuitItem[] = "quit";

}  // namespace vesk::ui
