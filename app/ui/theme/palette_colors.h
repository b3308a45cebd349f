/*
 * Exposes one AppPalette to QML as separate bindable colours. All getters read the same stored
 * value, so replacing it and emitting one signal moves every role together, and no binding sees a
 * mix of two calls to set(). The theme calls set() on each step of a fade, so it can run many
 * times in a row. A new role needs a property and a getter here besides its place in AppPalette.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>

#include "ui/theme/app_palette.h"

namespace vesk::ui {

// The palette in force, as QML reads it: one property per role, all changing together.
class PaletteColors : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QColor background READ background NOTIFY changed)
  Q_PROPERTY(QColor barBackground READ barBackground NOTIFY changed)
  Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
  Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY changed)
  Q_PROPERTY(QColor textPrimary READ textPrimary NOTIFY changed)
  Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
  Q_PROPERTY(QColor textMuted READ textMuted NOTIFY changed)
  Q_PROPERTY(QColor border READ border NOTIFY changed)
  Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
  Q_PROPERTY(QColor success READ success NOTIFY changed)
  Q_PROPERTY(QColor warning READ warning NOTIFY changed)
  Q_PROPERTY(QColor danger READ danger NOTIFY changed)
  Q_PROPERTY(QColor orbDisconnected READ orbDisconnected NOTIFY changed)
  Q_PROPERTY(QColor orbConnecting READ orbConnecting NOTIFY changed)
  Q_PROPERTY(QColor orbConnected READ orbConnected NOTIFY changed)
  Q_PROPERTY(QColor orbError READ orbError NOTIFY changed)
  Q_PROPERTY(QColor accent READ accent NOTIFY changed)
  Q_PROPERTY(QColor accentForeground READ accentForeground NOTIFY changed)
  Q_PROPERTY(QColor brand READ brand NOTIFY changed)
  Q_PROPERTY(QColor orbFace READ orbFace NOTIFY changed)
  Q_PROPERTY(QColor highlight READ highlight NOTIFY changed)

 public:
  using QObject::QObject;

  // Refers to the live value, which the next set() overwrites. Copy it to keep a fixed starting
  // point, as the theme does for its fade.
  const AppPalette& value() const { return value_; }
  void set(const AppPalette& palette) {
    // Compares every role. Without this, a fade step whose rounding changes no channel would still
    // make all the QML bindings evaluate again.
    if (palette == value_) return;
    // Stored before the signal, because bindings call the getters while it is being emitted.
    value_ = palette;
    emit changed();
  }

  // The getters pick their field by name, so unlike the array functions of AppPalette they do not
  // depend on the order of the roles.
  QColor background() const { return value_.background; }
  QColor barBackground() const { return value_.barBackground; }
  QColor pageBackground() const { return value_.pageBackground; }
  QColor cardBackground() const { return value_.cardBackground; }
  QColor textPrimary() const { return value_.textPrimary; }
  QColor textSecondary() const { return value_.textSecondary; }
  QColor textMuted() const { return value_.textMuted; }
  QColor border() const { return value_.border; }
  QColor shadow() const { return value_.shadow; }
  QColor success() const { return value_.success; }
  QColor warning() const { return value_.warning; }
  QColor danger() const { return value_.danger; }
  QColor orbDisconnected() const { return value_.orbDisconnected; }
  QColor orbConnecting() const { return value_.orbConnecting; }
  QColor orbConnected() const { return value_.orbConnected; }
  QColor orbError() const { return value_.orbError; }
  QColor accent() const { return value_.accent; }
  QColor accentForeground() const { return value_.accentForeground; }
  QColor brand() const { return value_.brand; }
  QColor orbFace() const { return value_.orbFace; }
  QColor highlight() const { return value_.highlight; }

 signals:
  // Carries no argument: a listener cannot tell which role differs and has to read the ones it
  // uses.
  void changed();

 private:
  // Dark until the first differing set(); setting the dark palette on a new object emits nothing.
  AppPalette value_ = darkPalette();
};

}  // namespace vesk::ui
