// The tray's picture, tooltip and menu for each connection status, latency and profile answer.
#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include "event_loop.h"
#include "i18n/translations.h"
#include "qt_printers.h"
#include "ui/theme/theme.h"
#include "ui/tray/system_scheme_watcher.h"
#include "ui/tray/tray_menu.h"

namespace vesk::ui {
namespace {

using S = ShellConnectionStatus;

std::shared_ptr<const i18n::AppTexts> english() {
  static const auto texts = testing::await(i18n::loadAppTexts(i18n::AppLocale::en));
  return texts;
}

std::shared_ptr<const i18n::AppTexts> textsOf(i18n::AppLocale locale) {
  return testing::await(i18n::loadAppTexts(locale));
}

struct Row {
  S status;
  int latency;
  bool systemDark;
  bool hasProfile;
  const char* icon;
  const char* tooltip;
  const char* item;
  bool itemEnabled;
  friend void PrintTo(const Row& row, std::ostream* out) { *out << row.tooltip; }
};

// Connected shows as connecting until the latency is measured (1 to 64,999 ms), but its menu item
// disconnects all the same.
const Row kTable[] = {
    {S::disconnected, 0, true, true, "assets/images/tray_icon.ico", "Vesk VPN - Tap to connect",
     "Connect", true},
    {S::disconnected, 0, false, true, "assets/images/tray_icon_dark.ico",
     "Vesk VPN - Tap to connect", "Connect", true},
    {S::disconnected, 0, true, false, "assets/images/tray_icon.ico", "Vesk VPN - Tap to connect",
     "Connect", false},
    {S::connecting, 0, true, true, "assets/images/tray_icon_disconnected.ico",
     "Vesk VPN - Connecting…", "Connecting…", false},
    {S::connected, 0, true, true, "assets/images/tray_icon_disconnected.ico",
     "Vesk VPN - Connecting…", "Disconnect", true},
    {S::connected, 84, true, true, "assets/images/tray_icon_connected.ico",
     "Vesk VPN - Connected : 84ms", "Disconnect", true},
    {S::connected, 1, false, true, "assets/images/tray_icon_connected.ico",
     "Vesk VPN - Connected : 1ms", "Disconnect", true},
    {S::connected, 64999, true, true, "assets/images/tray_icon_connected.ico",
     "Vesk VPN - Connected : 64999ms", "Disconnect", true},
    {S::connected, 65000, true, true, "assets/images/tray_icon_disconnected.ico",
     "Vesk VPN - Connecting…", "Disconnect", true},
    {S::connected, -1, true, true, "assets/images/tray_icon_disconnected.ico",
     "Vesk VPN - Connecting…", "Disconnect", true},
    {S::connected, 0, true, false, "assets/images/tray_icon_disconnected.ico",
     "Vesk VPN - Connecting…", "Disconnect", false},
    {S::disconnecting, 84, true, true, "assets/images/tray_icon_disconnected.ico",
     "Vesk VPN - Disconnecting…", "Disconnecting…", false},
    {S::connected, 84, true, false, "assets/images/tray_icon_connected.ico",
     "Vesk VPN - Connected : 84ms", "Disconnect", false},
};

class TrayTableTest : public ::testing::TestWithParam<Row> {};

TEST_P(TrayTableTest, IconTooltipAndMenuFollowTheStatus) {
  const auto& row = GetParam();
  const auto shown = shownTrayStatus(row.status, row.latency);
  EXPECT_EQ(trayIconPath(shown, row.systemDark), QString::fromUtf8(row.icon));
  EXPECT_EQ(trayTooltip(shown, row.latency, *english()), QString::fromUtf8(row.tooltip));
  const auto menu = buildTrayMenu(row.status, *english(), row.hasProfile);
  ASSERT_EQ(menu.size(), 3);
  EXPECT_EQ(menu[0].key, "connection");
  EXPECT_EQ(menu[0].label, QString::fromUtf8(row.item));
  EXPECT_EQ(menu[0].enabled, row.itemEnabled);
  EXPECT_TRUE(menu[1].separator);
  EXPECT_EQ(menu[2].key, "quit");
  EXPECT_EQ(menu[2].label, "Quit");
  EXPECT_TRUE(menu[2].enabled);
}

INSTANTIATE_TEST_SUITE_P(Rows, TrayTableTest, ::testing::ValuesIn(kTable));

// In a right-to-left language the latency with its unit is a left-to-right isolate after the
// status, so it reads "<status> : 84ms" and not "84 : <status>ms"; the menu runs right to left.
TEST(TrayDirectionTest, RightToLeftLanguagesIsolateTheLatencyAndMirrorTheMenu) {
  using i18n::AppLocale;
  const struct {
    AppLocale locale;
    Qt::LayoutDirection direction;
  } rows[] = {{AppLocale::en, Qt::LeftToRight},
              {AppLocale::fa, Qt::RightToLeft},
              {AppLocale::ar, Qt::RightToLeft},
              {AppLocale::zhCn, Qt::LeftToRight}};
  for (const auto& row : rows) {
    const auto texts = textsOf(row.locale);
    SCOPED_TRACE(i18n::localeTag(row.locale).toStdString());
    EXPECT_EQ(trayMenuDirection(*texts), row.direction);
    const auto figure = row.direction == Qt::RightToLeft ? QStringLiteral("\u206684ms\u2069")
                                                         : QStringLiteral("84ms");
    EXPECT_EQ(trayTooltip(S::connected, 84, *texts),
              "Vesk VPN - " + texts->connection().connected() + " : " + figure);
    // The other statuses carry no figure and stay as they were.
    EXPECT_EQ(trayTooltip(S::disconnected, 84, *texts),
              "Vesk VPN - " + texts->connection().tapToConnect());
  }
  // The Persian status is right-to-left text, so the isolate is what keeps the figure in place.
  EXPECT_EQ(textsOf(AppLocale::fa)->connection().connected().front().direction(), QChar::DirAL);
}

// The offscreen platform changes its light or dark setting through the application palette (the
// whole tray round trip is in the desktop shell test).
TEST(TraySchemeTest, AChangeOfTheSystemSchemeIsReportedWithTheNewSetting) {
  if (!qEnvironmentVariableIsEmpty("VESK_SYSTEM_THEME")) GTEST_SKIP() << "system theme forced";
  const auto before = QGuiApplication::palette();
  QList<bool> seen;
  SystemSchemeWatcher watcher([&seen] { seen << Theme::platformPrefersDark(); });
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  QGuiApplication::setPalette(dark);
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_TRUE(seen.last());
  QPalette light;
  light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
  QGuiApplication::setPalette(light);
  EXPECT_FALSE(seen.last());
  // The disconnected icon taken for each setting.
  EXPECT_EQ(trayIconPath(S::disconnected, Theme::platformPrefersDark()),
            "assets/images/tray_icon_dark.ico");
  QGuiApplication::setPalette(before);
}

TEST(TrayIconsTest, EachStateHasItsOwnPictureAtTheTraySizes) {
  QList<QImage> pictures;
  for (const char* name :
       {"tray_icon", "tray_icon_dark", "tray_icon_connected", "tray_icon_disconnected"}) {
    const QIcon icon(QStringLiteral(":/assets/images/%1.ico").arg(QLatin1String(name)));
    ASSERT_FALSE(icon.isNull()) << name;
    const auto sizes = icon.availableSizes();
    for (const int side : {16, 24, 32, 48})
      EXPECT_TRUE(sizes.contains(QSize(side, side))) << name << " " << side;
    pictures << icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
  }
  for (int a = 0; a < pictures.size(); ++a)
    for (int b = a + 1; b < pictures.size(); ++b) EXPECT_NE(pictures[a], pictures[b]);
  // The light mark for a dark system, the dark one for a light system; the corners stay clear.
  const auto mark = [](const QImage& image) { return QColor(image.pixel(16, 20)); };
  EXPECT_GT(mark(pictures[0]).lightness(), 200);
  EXPECT_LT(mark(pictures[1]).lightness(), 80);
  EXPECT_EQ(qAlpha(pictures[0].pixel(0, 31)), 0);
  // Connected carries a green badge; switching an amber one.
  const QColor connectedBadge(pictures[2].pixel(25, 25));
  EXPECT_GT(connectedBadge.green(), connectedBadge.red());
  const QColor switchingBadge(pictures[3].pixel(25, 25));
  EXPECT_GT(switchingBadge.red(), switchingBadge.blue());
}

}  // namespace
}  // namespace vesk::ui
