/*
 * Places the banner, the orb and the card of the connect panel and publishes the height they need.
 * placeHomeSlots does the arithmetic; HomeSlotLayout feeds it the items' sizes in updatePolish,
 * which runs after an input or size change has asked for a polish. The resulting height passes
 * through MeasuredHeight and is published later, not during the layout, so a panel that resizes in
 * answer does not disturb the pass under way.
 */
#include "ui/home/home_layout.h"

#include <algorithm>
#include <cmath>

#include <QQuickWindow>

namespace vesk::ui {
namespace {

constexpr double kBannerGap = 8;
constexpr double kOrbCardGap = 32;
constexpr double kBottomGap = 16;
constexpr double kBelowBanner = 16;
constexpr double kJitter = 0.5;

}  // namespace

HomeSlotPlacement placeHomeSlots(const HomeSlotSizes& s) {
  HomeSlotPlacement placed;
  placed.bannerY = s.topInset + kBannerGap;
  double orbTop = (s.height - s.orbSize) / 2;
  const double below = s.orb + kOrbCardGap + s.card + kBottomGap;
  // The orb moves up by just the overflow. In a box 600 high with no inset or banner, orbSize 148,
  // orb 200 and card 200, orbTop starts at 226 and below is 448; 674 is 74 too much, so orbTop
  // becomes 152 and the card sits at 384.
  if (orbTop + below > s.height) orbTop -= orbTop + below - s.height;
  const double lowest =
      s.banner > 0 ? s.topInset + kBannerGap + s.banner + kBelowBanner : s.topInset;
  // The floor wins over the fit. With the same slots in a box 400 high orbTop would be -48 but
  // stays at 0, and contentHeight, 448, exceeds the box.
  orbTop = std::max(orbTop, lowest);
  placed.orbY = orbTop;
  placed.cardY = orbTop + s.orb + kOrbCardGap;
  placed.contentHeight = lowest + below;
  return placed;
}

// Later heights only replace the pending one while a callback is scheduled: 400 and then 420 ask
// for one callback, which applies 420. Returning to the measured height before it runs cancels the
// change.
bool MeasuredHeight::report(double height) {
  if (measured_ && std::abs(height - *measured_) < kJitter) {
    pending_.reset();
    return false;
  }
  pending_ = height;
  if (scheduled_) return false;
  scheduled_ = true;
  return true;
}

bool MeasuredHeight::apply() {
  // Cleared even when nothing is pending, or a cancelled change would keep report from asking for
  // a callback again.
  scheduled_ = false;
  if (!pending_) return false;
  measured_ = pending_;
  pending_.reset();
  return true;
}

HomeSlotLayout::HomeSlotLayout(QQuickItem* parent) : QQuickItem(parent) {
  connect(this, &HomeSlotLayout::inputsChanged, this, &HomeSlotLayout::relayout);
}

void HomeSlotLayout::setTopInset(double value) {
  if (value == topInset_) return;
  topInset_ = value;
  emit inputsChanged();
  // Until a height is measured, contentHeight is the inset plus the fallback, so changing either
  // changes it.
  if (!height_.measured()) emit contentHeightChanged();
}

void HomeSlotLayout::setOrbSize(double value) {
  if (value == orbSize_) return;
  orbSize_ = value;
  emit inputsChanged();
}

void HomeSlotLayout::setFallbackHeight(double value) {
  if (value == fallbackHeight_) return;
  fallbackHeight_ = value;
  emit inputsChanged();
  if (!height_.measured()) emit contentHeightChanged();
}

// Hiding a slot or changing its height moves the others, and a new implicit width can shift its
// centre. Several of these before a frame end in one updatePolish.
void HomeSlotLayout::watch(QQuickItem* item) {
  if (!item) return;
  connect(item, &QQuickItem::implicitHeightChanged, this, &HomeSlotLayout::relayout);
  connect(item, &QQuickItem::implicitWidthChanged, this, &HomeSlotLayout::relayout);
  connect(item, &QQuickItem::visibleChanged, this, &HomeSlotLayout::relayout);
  connect(item, &QQuickItem::heightChanged, this, &HomeSlotLayout::relayout);
}

void HomeSlotLayout::setBanner(QQuickItem* item) {
  if (item == banner_) return;
  banner_ = item;
  watch(item);
  emit inputsChanged();
}

void HomeSlotLayout::setOrb(QQuickItem* item) {
  if (item == orb_) return;
  orb_ = item;
  watch(item);
  emit inputsChanged();
}

void HomeSlotLayout::setCard(QQuickItem* item) {
  if (item == card_) return;
  card_ = item;
  watch(item);
  emit inputsChanged();
}

double HomeSlotLayout::contentHeight() const {
  return height_.measured().value_or(topInset_ + fallbackHeight_);
}

void HomeSlotLayout::geometryChange(const QRectF& next, const QRectF& previous) {
  QQuickItem::geometryChange(next, previous);
  // A mere move needs no new layout, since slot positions are relative to this item.
  if (next.size() != previous.size()) polish();
}

void HomeSlotLayout::updatePolish() {
  const double w = width();
  // Slots are laid out loosely: their own height within the box.
  auto heightOf = [](QQuickItem* item) { return item && item->isVisible() ? item->height() : 0.0; };
  const auto placed = placeHomeSlots({.width = w,
                                      .height = height(),
                                      .topInset = topInset_,
                                      .orbSize = orbSize_,
                                      .banner = heightOf(banner_),
                                      .orb = heightOf(orb_),
                                      .card = heightOf(card_)});
  auto centre = [w](QQuickItem* item, double y) {
    if (!item) return;
    item->setPosition(QPointF(std::round((w - item->width()) / 2), y));
  };
  centre(banner_, placed.bannerY);
  centre(orb_, placed.orbY);
  if (card_) {
    // The new width may change the card's height; the heightChanged connection then asks for
    // another polish that places it anew.
    card_->setWidth(w);
    card_->setPosition(QPointF(0, placed.cardY));
  }
  if (height_.report(placed.contentHeight)) {
    // At most one rebuild a frame: the new height is taken after this one.
    auto apply = [this] {
      if (height_.apply()) emit contentHeightChanged();
    };
    // An exposed window draws frames, so the height is taken once the next one has run its
    // animations, and update makes sure that there is one. The signal repeats every frame, hence
    // the handler cuts its own connection. A window that is not exposed may draw nothing, so the
    // event loop runs the callback instead.
    if (auto* win = window(); win && win->isExposed()) {
      auto once = std::make_shared<QMetaObject::Connection>();
      *once = connect(
          win, &QQuickWindow::afterAnimating, this,
          [once, apply] {
            disconnect(*once);
            apply();
          },
          Qt::QueuedConnection);
      win->update();
    } else {
      QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
    }
  }
}

}  // namespace vesk::ui
