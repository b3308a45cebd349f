/*
 * Pictures the tray from the live QSystemTrayIcon and QMenu inside the Tray object, so it shows
 * the icon, tooltip and menu as set at the moment of the call. trayMenuPalette colours both the
 * real menu and the tooltip box, which is painted by hand. The menu keeps the palette after the
 * call. A QApplication must exist, since its style and font are used.
 */
#include "tray_picture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QSystemTrayIcon>

#include "vesk/plugins/tray.h"

namespace vesk::tools {
namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTipPadding = 6;

}  // namespace

QPalette trayMenuPalette(bool dark) {
  if (!dark) return QApplication::style()->standardPalette();
  QPalette palette;
  const QColor window(0x2b, 0x2b, 0x2b);
  const QColor text(0xf0, 0xf0, 0xf0);
  const QColor disabled(0x80, 0x80, 0x80);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, window);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Highlight, QColor(0x3d, 0x6f, 0xb4));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3a));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::Light, QColor(0x45, 0x45, 0x45));
  palette.setColor(QPalette::Mid, QColor(0x3a, 0x3a, 0x3a));
  palette.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
  // setColor without a group writes the role for all colour groups, so this has to follow the
  // calls above or they would overwrite the grey.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, disabled);
  return palette;
}

QImage trayPicture(plugins::Tray& tray, bool dark) {
  auto* icon = tray.findChild<QSystemTrayIcon*>();
  QMenu* menu = icon ? icon->contextMenu() : nullptr;
  if (!icon || !menu) return {};
  const auto palette = trayMenuPalette(dark);
  menu->setPalette(palette);
  // grab() renders the menu at its current size, so the size is first fitted to the entries.
  menu->adjustSize();
  const QPixmap menuPicture = menu->grab();

  const QFontMetrics metrics(QApplication::font());
  const QString tip = icon->toolTip();
  const QSize tipSize(metrics.horizontalAdvance(tip) + 2 * kTipPadding,
                      metrics.height() + 2 * kTipPadding);
  // With a tooltip box 112 wide and a menu 200 wide: max(32 + 12 + 112, 200) + 24 = 224.
  const int width =
      std::max(kIconSize + kMargin + tipSize.width(), menuPicture.width()) + 2 * kMargin;
  const int height =
      kMargin + std::max(kIconSize, tipSize.height()) + kMargin + menuPicture.height() + kMargin;
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  // The desktop the tray sits on.
  picture.fill(dark ? QColor(0x12, 0x12, 0x12) : QColor(0xdc, 0xdc, 0xdc));
  QPainter painter(&picture);
  icon->icon().paint(&painter, QRect(kMargin, kMargin, kIconSize, kIconSize));
  // Centred on the icon's height: a box 28 high starts at 12 + (32 - 28) / 2 = 14.
  const QRect tipBox(QPoint(2 * kMargin + kIconSize, kMargin + (kIconSize - tipSize.height()) / 2),
                     tipSize);
  painter.fillRect(tipBox, palette.color(QPalette::ToolTipBase));
  painter.setPen(palette.color(QPalette::Mid));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the -1.
  painter.drawRect(tipBox.adjusted(0, 0, -1, -1));
  painter.setPen(palette.color(QPalette::ToolTipText));
  painter.setFont(QApplication::font());
  painter.drawText(tipBox, Qt::AlignCenter, tip);
  painter.drawPixmap(kMargin, 2 * kMargin + std::max(kIconSize, tipSize.height()), menuPicture);
  return picture;
}

}  // namespace vesk::tools
