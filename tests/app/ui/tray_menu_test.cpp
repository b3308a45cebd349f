// The tray's picture, tooltip and menu for each connection status, latency and profile answer.
#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "event_loop.h"
#include "i18n/translations.h"
#include "qt_printers.h"
#include "ui/tray/tray_menu.h"

namespace vesk::ui {
namespace {

using S = ShellConnectionStatus;

std::shared_ptr<const i18n::AppTexts> english() {
  static const auto texts = testing::await(i18n::loadAppTexts(i18n::AppLocale::en));
  return texts;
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
