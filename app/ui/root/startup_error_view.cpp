/*
 * Presents a failed start-up step as a QML page and prepares the error text for display.
 */
#include "ui/root/startup_error_view.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QRegularExpression>

#include "records/masking.h"
#include "ui/root/app_root.h"
#include "vesk/engine/view_host.h"

namespace vesk::ui {

StartupErrorView::StartupErrorView(QString stepName, QString errorText)
    : stepName_(std::move(stepName)), errorText_(std::move(errorText)) {
  // C++ keeps ownership, so the QML engine does not garbage-collect this object.
  QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

void StartupErrorView::quit() { QCoreApplication::exit(1); }

bool StartupErrorView::attach(engine::ViewHost& view) {
  // A returned value is an error text, so the first frame is released only when the view stands.
  if (attachQmlView(view, QStringLiteral("StartupError"), {{"model", QVariant::fromValue(this)}}))
    return false;
  view.allowFirstFrame();
  return true;
}

QString presentableStartupError(const std::string& text) {
  static const QRegularExpression kAddress(
      QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s\"'<>]+"));
  static const QRegularExpression kTokenLike(QStringLiteral("[A-Za-z0-9_\\-+/=]{32,}"));
  auto shown = QString::fromStdString(text);
  QString masked;
  // Marks the end of the last address handled; the text between two addresses is copied unchanged.
  qsizetype from = 0;
  for (auto match = kAddress.globalMatch(shown); match.hasNext();) {
    const auto found = match.next();
    masked += shown.mid(from, found.capturedStart() - from);
    masked += QString::fromStdString(foundation::maskedAddress(found.captured().toStdString()));
    from = found.capturedEnd();
  }
  masked += shown.mid(from);
  // Masking comes before the cut below: cutting first could leave the head of a long run with
  // fewer than 32 characters, which this pattern would not match.
  masked.replace(kTokenLike, QStringLiteral("***"));
  constexpr qsizetype kLongest = 600;
  if (masked.size() > kLongest) masked = masked.left(kLongest) + QStringLiteral("…");
  return masked;
}

}  // namespace vesk::ui
