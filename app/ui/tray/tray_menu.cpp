/*
 * Turns the connection status, the latency and the texts into what the tray shows, without keeping
 * any state. The status takes two paths: shownTrayStatus() first adjusts it for the icon and the
 * tooltip, while the menu is built from the unadjusted one. The texts' locale also decides the
 * direction, which both the menu layout and the latency figure follow.
 */
#include "ui/tray/tray_menu.h"

#include <QLocale>

#include "i18n/app_locale.h"

namespace vesk::ui {
namespace {

// "<latency>ms"; in a right-to-left language inside a left-to-right isolate, so the figure keeps
// its unit after it and stays after the status text.
QString latencyFigure(int latencyMs, const i18n::AppTexts& texts) {
  const auto figure = QStringLiteral("%1ms").arg(latencyMs);
  if (trayMenuDirection(texts) == Qt::LeftToRight) return figure;
  // U+2066 opens the isolate and U+2069 closes it; without the second, the isolate would run on to
  // the end of the paragraph.
  return QChar(0x2066) + figure + QChar(0x2069);
}

}  // namespace

Qt::LayoutDirection trayMenuDirection(const i18n::AppTexts& texts) {
  return i18n::platformLocale(texts.locale()).textDirection();
}

ShellConnectionStatus shownTrayStatus(ShellConnectionStatus status, int latencyMs) {
  // Connected with 0 or 65000 ms is shown as connecting, with 64999 ms as connected. Other
  // statuses pass through whatever the latency is.
  const bool measured = latencyMs >= 1 && latencyMs <= 64999;
  if (status == ShellConnectionStatus::connected && !measured)
    return ShellConnectionStatus::connecting;
  return status;
}

QString trayIconPath(ShellConnectionStatus shown, bool systemDark) {
  switch (shown) {
    case ShellConnectionStatus::connected:
      return QStringLiteral("assets/images/tray_icon_connected.ico");
    case ShellConnectionStatus::connecting:
    case ShellConnectionStatus::disconnecting:
      return QStringLiteral("assets/images/tray_icon_disconnected.ico");
    case ShellConnectionStatus::disconnected:
      break;
  }
  // The `_dark` picture belongs to a light system, so the two names are not swapped here.
  return systemDark ? QStringLiteral("assets/images/tray_icon.ico")
                    : QStringLiteral("assets/images/tray_icon_dark.ico");
}

QString trayTooltip(ShellConnectionStatus shown, int latencyMs, const i18n::AppTexts& texts) {
  const auto& connection = texts.connection();
  QString status;
  switch (shown) {
    case ShellConnectionStatus::disconnected:
      status = connection.tapToConnect();
      break;
    case ShellConnectionStatus::connecting:
      status = connection.connecting();
      break;
    case ShellConnectionStatus::connected:
      status = connection.connected() + QStringLiteral(" : ") + latencyFigure(latencyMs, texts);
      break;
    case ShellConnectionStatus::disconnecting:
      status = connection.disconnecting();
      break;
  }
  return QStringLiteral("Vesk VPN - ") + status;
}

QList<plugins::TrayMenuItem> buildTrayMenu(ShellConnectionStatus status,
                                           const i18n::AppTexts& texts, bool hasProfile) {
  const auto& connection = texts.connection();
  QString label;
  bool switching = false;
  switch (status) {
    case ShellConnectionStatus::disconnected:
      label = connection.connect();
      break;
    case ShellConnectionStatus::connecting:
      label = connection.connecting();
      switching = true;
      break;
    case ShellConnectionStatus::connected:
      label = connection.disconnect();
      break;
    case ShellConnectionStatus::disconnecting:
      label = connection.disconnecting();
      switching = true;
      break;
  }
  plugins::TrayMenuItem item{kTrayConnectionItem, label};
  // Both conditions are needed: without a profile even a connected status leaves the item
  // disabled, though its label still reads as the disconnect action.
  item.enabled = !switching && hasProfile;
  plugins::TrayMenuItem separator;
  separator.separator = true;
  // The keys come back with a click and are compared in handleTrayMenuClick(), so both sides use
  // the same constants.
  return {item, separator, plugins::TrayMenuItem{kTrayQuitItem, texts.common().quit()}};
}

}  // namespace vesk::ui
