/*
 * Decides between dark and light and moves the shared palette there. Mode and system changes both
 * end in applyDark(), which takes the colours now shown as the start and the chosen palette as the
 * end, then jumps or lets the animation write the mixes. During a fade dark_ already names the
 * target while palette_ trails behind.
 */
#include "ui/theme/theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QSettings>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vesk::ui {

Theme& Theme::instance() {
  static Theme* theme = new Theme;  // lives for the process: QML singletons may outlive statics
  return *theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
  auto* theme = &instance();
  // Otherwise the engine would own the object and delete it with itself, although C++ code still
  // uses the same instance.
  QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
  return theme;
}

Theme::Theme() {
  reducedMotion_ = platformPrefersReducedMotion();
  dark_ = platformPrefersDark();
  // Set without a fade, so the first frame already has the right colours.
  palette_.set(dark_ ? darkPalette() : lightPalette());
  to_ = palette_.value();
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setEasingCurve(QEasingCurve::Linear);
  QObject::connect(&animation_, &QVariantAnimation::valueChanged, this,
                   [this](const QVariant& t) { palette_.set(from_.lerp(to_, t.toDouble())); });
}

QFont Theme::font(int pixelSize, int weight) const {
  QFont font(fontFamily_);
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

QFont Theme::monospace(int pixelSize) const {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(pixelSize);
  return font;
}

QColor Theme::withAlpha(const QColor& color, double alpha) const {
  auto result = color;
  // Scales the colour's own alpha: 0.5 on a colour with alpha 0.4 gives 0.2.
  result.setAlphaF(static_cast<float>(color.alphaF() * alpha));
  return result;
}

void Theme::setMode(Mode mode, bool animate) {
  mode_ = mode;
  applyDark(mode == Mode::system ? platformPrefersDark() : mode == Mode::dark, animate);
}

void Theme::refreshSystemScheme() {
  if (mode_ == Mode::system) applyDark(platformPrefersDark(), true);
}

void Theme::applyDark(bool dark, bool animate) {
  // Skipped only when settled. In mid-fade a repeated call goes on: it fades anew from the colours
  // now shown or, without animation, ends at the target at once.
  if (dark == dark_ && animation_.state() != QAbstractAnimation::Running &&
      palette_.value() == (dark ? darkPalette() : lightPalette()))
    return;
  const bool changed = dark != dark_;
  dark_ = dark;
  animation_.stop();
  // Taken from what is on screen, so reversing a running fade causes no jump.
  from_ = palette_.value();
  to_ = dark ? darkPalette() : lightPalette();
  if (animate && !reducedMotion_) {
    animation_.setDuration(kThemeChangeMs);
    animation_.start();
  } else {
    palette_.set(to_);
  }
  if (changed) emit darkChanged();
}

void Theme::setFontFamily(const QString& family) {
  if (family == fontFamily_) return;
  fontFamily_ = family;
  emit fontFamilyChanged();
}

void Theme::setReducedMotion(bool reduced) {
  if (reduced == reducedMotion_) return;
  // Read when a change starts; a fade already running goes on.
  reducedMotion_ = reduced;
  emit reducedMotionChanged();
}

bool Theme::platformPrefersDark() {
  const auto forced = qgetenv("VESK_SYSTEM_THEME");
  // Only these exact words count; other values fall through to the platform.
  if (forced == "dark") return true;
  if (forced == "light") return false;
#ifdef Q_OS_WIN
  QSettings personalize(
      "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      QSettings::NativeFormat);
  // A missing value counts as light.
  return personalize.value("AppsUseLightTheme", 1).toInt() == 0;
#else
  // Without a colour-scheme query in this Qt, the platform palette's window tells light from dark.
  if (!qGuiApp) return true;
  // Lightness runs from 0 to 255: a window of #202020 gives 32, so dark.
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
#endif
}

bool Theme::platformPrefersReducedMotion() {
  const auto forced = qgetenv("VESK_REDUCED_MOTION");
  // "0" forces motion on; other non-empty values, even "false", reduce it.
  if (!forced.isEmpty()) return forced != "0";
#ifdef Q_OS_WIN
  // The "show animations in Windows" setting.
  BOOL animations = TRUE;
  // A failed query counts as no wish for reduced motion.
  return SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0) && !animations;
#else
  return false;
#endif
}

}  // namespace vesk::ui
