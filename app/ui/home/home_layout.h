#pragma once

#include <optional>

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

namespace vesk::ui {

// The sizes the connect panel lays out: the padded box and its three slots.
struct HomeSlotSizes {
  double width = 0;
  double height = 0;
  double topInset = 0;
  double orbSize = 148;
  double banner = 0;  // 0 when the banner slot shows nothing
  double orb = 0;     // the orb slot: the button and its label
  double card = 0;
};

struct HomeSlotPlacement {
  double bannerY = 0;
  double orbY = 0;
  double cardY = 0;
  // What the slots need from the top of the box; the panel scrolls when it exceeds the viewport.
  double contentHeight = 0;
  bool operator==(const HomeSlotPlacement&) const = default;
};

// Keeps the orb's button centred in the box while the banner and the card grow: the orb moves up
// when what is under it does not fit, but never above the top inset (or the banner plus 16 px).
HomeSlotPlacement placeHomeSlots(const HomeSlotSizes& sizes);

// The content height the panel was last told, taking a new one at most once a frame and never
// for less than half a pixel of change.
class MeasuredHeight {
 public:
  // A reported height; true when a rebuild is to be scheduled for after this frame.
  bool report(double height);
  // The scheduled callback ran: the pending height becomes the measured one; true when it did.
  bool apply();
  std::optional<double> measured() const { return measured_; }

 private:
  std::optional<double> measured_;
  std::optional<double> pending_;
  bool scheduled_ = false;
};

// The three-slot layout of the home screen's connect panel, as an item: it places `banner`,
// `orb` and `card` (its children) and publishes the content height the scrolling panel needs
// (the fallback until the first layout).
class HomeSlotLayout : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY inputsChanged)
  Q_PROPERTY(double orbSize READ orbSize WRITE setOrbSize NOTIFY inputsChanged)
  Q_PROPERTY(double fallbackHeight READ fallbackHeight WRITE setFallbackHeight NOTIFY inputsChanged)
  Q_PROPERTY(QQuickItem* banner READ banner WRITE setBanner NOTIFY inputsChanged)
  Q_PROPERTY(QQuickItem* orb READ orb WRITE setOrb NOTIFY inputsChanged)
  Q_PROPERTY(QQuickItem* card READ card WRITE setCard NOTIFY inputsChanged)
  Q_PROPERTY(double contentHeight READ contentHeight NOTIFY contentHeightChanged)

 public:
  explicit HomeSlotLayout(QQuickItem* parent = nullptr);

  double topInset() const { return topInset_; }
  void setTopInset(double value);
  double orbSize() const { return orbSize_; }
  void setOrbSize(double value);
  double fallbackHeight() const { return fallbackHeight_; }
  void setFallbackHeight(double value);
  QQuickItem* banner() const { return banner_; }
  void setBanner(QQuickItem* item);
  QQuickItem* orb() const { return orb_; }
  void setOrb(QQuickItem* item);
  QQuickItem* card() const { return card_; }
  void setCard(QQuickItem* item);
  // The measured height once known, else topInset + fallbackHeight.
  double contentHeight() const;

 signals:
  void inputsChanged();
  void contentHeightChanged();

 protected:
  void updatePolish() override;
  void geometryChange(const QRectF& next, const QRectF& previous) override;

 private:
  void watch(QQuickItem* item);
  void relayout() { polish(); }

  double topInset_ = 0;
  double orbSize_ = 148;
  double fallbackHeight_ = 340;
  QPointer<QQuickItem> banner_;
  QPointer<QQuickItem> orb_;
  QPointer<QQuickItem> card_;
  MeasuredHeight height_;
};

}  // namespace vesk::ui
