#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariantAnimation>

#include "ui/theme/app_palette.h"
#include "ui/theme/palette_colors.h"

class QQmlEngine;
class QJSEngine;

namespace vesk::ui {

// The app's theme as QML sees it: the palette in force (animated over 200 ms when the mode
// changes, at once when the platform asks for reduced motion), the font family of the locale and
// the text roles. One per process; the root view drives it.
class Theme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(vesk::ui::PaletteColors* palette READ palette CONSTANT)
  Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
  Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY fontFamilyChanged)
  Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY reducedMotionChanged)
  Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
  // No colour at all: the surface behind shows through.
  Q_PROPERTY(QColor clear READ clear CONSTANT)
  Q_PROPERTY(double relaxedLineHeight READ relaxedLineHeight CONSTANT)
  Q_PROPERTY(QFont displayLarge READ displayLarge NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont displayMedium READ displayMedium NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont displaySmall READ displaySmall NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont headlineLarge READ headlineLarge NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont headlineMedium READ headlineMedium NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont headlineSmall READ headlineSmall NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont labelMedium READ labelMedium NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont labelSmall READ labelSmall NOTIFY fontFamilyChanged)
  Q_PROPERTY(QFont buttonLabel READ buttonLabel NOTIFY fontFamilyChanged)

 public:
  // The mode the root view asks for; system follows the platform's light or dark setting.
  enum class Mode { system, light, dark };
  Q_ENUM(Mode)

  static constexpr int kThemeChangeMs = 200;

  static Theme& instance();
  static Theme* create(QQmlEngine*, QJSEngine*);

  PaletteColors* palette() { return &palette_; }
  bool dark() const { return dark_; }
  QString fontFamily() const { return fontFamily_; }
  bool reducedMotion() const { return reducedMotion_; }
  QColor onAccent() const { return onAccentColor(); }
  QColor clear() const { return QColor(Qt::transparent); }
  // `color` with its opacity multiplied by `alpha` (a role at 50 %, the selection at 30 %).
  Q_INVOKABLE QColor withAlpha(const QColor& color, double alpha) const;
  // The locale's family at a size and weight no text role has (16 semibold on a card).
  Q_INVOKABLE QFont sized(int pixelSize, int weight) const { return font(pixelSize, weight); }
  // The system's fixed-width family at a size: commands to type or copy.
  Q_INVOKABLE QFont monospace(int pixelSize) const;
  double relaxedLineHeight() const { return 1.4; }
  QFont displayLarge() const { return font(32, 700); }
  QFont displayMedium() const { return font(32, 700); }
  QFont displaySmall() const { return font(32, 700); }
  QFont headlineLarge() const { return font(32, 700); }
  QFont headlineMedium() const { return font(32, 700); }
  QFont headlineSmall() const { return font(22, 600); }
  QFont titleLarge() const { return font(22, 600); }
  QFont titleMedium() const { return font(16, 500); }
  QFont titleSmall() const { return font(14, 600); }
  QFont bodyLarge() const { return font(16, 400); }
  QFont bodyMedium() const { return font(14, 400); }
  QFont bodySmall() const { return font(12, 400); }
  QFont labelLarge() const { return font(14, 500); }
  QFont labelMedium() const { return font(13, 500); }
  QFont labelSmall() const { return font(12, 500); }
  QFont buttonLabel() const { return font(16, 600); }

  // Switches the variant; animated unless motion is reduced or `animate` is false.
  void setMode(Mode mode, bool animate = true);
  Mode mode() const { return mode_; }
  void setFontFamily(const QString& family);
  void setReducedMotion(bool reduced);
  // Reads the platform's light or dark setting again (system mode only changes with it).
  void refreshSystemScheme();

  // Whether the platform asks for a dark interface, and for reduced motion.
  static bool platformPrefersDark();
  static bool platformPrefersReducedMotion();

 signals:
  void darkChanged();
  void fontFamilyChanged();
  void reducedMotionChanged();

 private:
  Theme();
  QFont font(int pixelSize, int weight) const;
  void applyDark(bool dark, bool animate);

  PaletteColors palette_;
  QVariantAnimation animation_;
  AppPalette from_ = darkPalette();
  AppPalette to_ = darkPalette();
  Mode mode_ = Mode::system;
  bool dark_ = true;
  bool reducedMotion_ = false;
  QString fontFamily_ = QStringLiteral("Geist");
};

}  // namespace vesk::ui
