#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

namespace vesk::ui {

// Moves the keyboard focus between the shell's navigation and the current page with the arrow
// keys that point from one to the other (left and right beside a sidebar, up and down above a
// bottom bar), when the focus is at the edge: the key went down and came up (or repeated)
// without the page's own focus handling moving the focus. It only observes: every key event
// still reaches the page.
class ShellKeyFocus : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool mobile READ mobile WRITE setMobile NOTIFY changed)
  Q_PROPERTY(QQuickItem* navigation READ navigation WRITE setNavigation NOTIFY changed)
  // The focus scope of the current branch's page.
  Q_PROPERTY(QQuickItem* page READ page WRITE setPage NOTIFY changed)

 public:
  explicit ShellKeyFocus(QQuickItem* parent = nullptr);
  ~ShellKeyFocus() override;

  bool mobile() const { return mobile_; }
  void setMobile(bool mobile);
  QQuickItem* navigation() const { return navigation_; }
  void setNavigation(QQuickItem* item);
  QQuickItem* page() const { return page_; }
  void setPage(QQuickItem* item);

  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  void changed();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& data) override;

 private:
  void watch(QQuickWindow* window);

  bool mobile_ = false;
  QPointer<QQuickItem> navigation_;
  QPointer<QQuickItem> page_;
  QPointer<QQuickWindow> window_;
  // The item that had the focus when the key went down.
  QPointer<QQuickItem> remembered_;
  bool pressed_ = false;
};

}  // namespace vesk::ui
