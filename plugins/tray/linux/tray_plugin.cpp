#include <memory>

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "vesk/plugins/tray.h"
#include "vesk_tray_plugin.h"

namespace vesk::plugins {
namespace {

class QtTray : public Tray {
 public:
  bool setIcon(const QString& path) override {
    QIcon icon(path);
    if (icon.isNull()) return false;
    ensureIcon();
    icon_->setIcon(icon);
    icon_->show();
    return true;
  }
  void setToolTip(const QString& text) override {
    ensureIcon();
    icon_->setToolTip(text);
  }
  // One menu for the icon's life: a new item list replaces the entries, so an open menu stays
  // open and shows the new ones.
  void setContextMenu(const QList<TrayMenuItem>& items) override {
    ensureIcon();
    if (!menu_) {
      menu_ = std::make_unique<QMenu>();
      menu_->setLayoutDirection(direction_);
      icon_->setContextMenu(menu_.get());
    }
    menu_->clear();
    for (const auto& item : items) {
      if (item.separator) {
        menu_->addSeparator();
        continue;
      }
      auto* action = menu_->addAction(item.label);
      action->setObjectName(item.key);
      action->setEnabled(item.enabled);
      action->setCheckable(item.checkable);
      action->setChecked(item.checked);
      // Handed on after the menu has finished with the click: a handler may remove the menu.
      connect(
          action, &QAction::triggered, this, [this, key = item.key] { emit menuItemClicked(key); },
          Qt::QueuedConnection);
    }
  }
  void setMenuLayoutDirection(Qt::LayoutDirection direction) override {
    direction_ = direction;
    if (menu_) menu_->setLayoutDirection(direction);
  }
  // The XEmbed tray opens the menu itself on a right press; a second pop-up would only move it.
  void popUpContextMenu() override {
    if (menu_ && !menu_->isVisible()) menu_->popup(QCursor::pos());
  }
  // Called from the menu's own click too: the icon and the menu go once that has returned.
  void destroy() override {
    if (icon_) icon_->hide();
    if (menu_) menu_->hide();
    if (icon_) icon_.release()->deleteLater();
    if (menu_) menu_.release()->deleteLater();
  }
  // Shown only while a tray host takes the icon: without one, nothing could bring a hidden window
  // back.
  bool isInstalled() const override {
    return icon_ && icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
  }
  QRect iconGeometry() const override { return icon_ ? icon_->geometry() : QRect(); }

 private:
  void ensureIcon() {
    if (icon_) return;
    icon_ = std::make_unique<QSystemTrayIcon>(this);
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](auto reason) {
      if (reason == QSystemTrayIcon::Trigger) emit iconClicked();
      if (reason == QSystemTrayIcon::Context) emit iconRightClicked();
    });
  }

  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<QMenu> menu_;
  Qt::LayoutDirection direction_ = Qt::LeftToRight;
};

}  // namespace
}  // namespace vesk::plugins

extern "C" void VeskTrayPluginRegisterWithRegistrar(VeskPluginRegistrarRef registrar) {
  VeskPluginRegistrarPublish(registrar, new vesk::plugins::QtTray,
                             [](void* s) { delete static_cast<vesk::plugins::QtTray*>(s); });
}
