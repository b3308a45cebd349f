/*
 * Turns each warning the QML engine emits into a report for the toolkit's error hook, with the
 * source position in place of a stack trace.
 */
#include "module/toolkit_error_hook.h"

#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlError>

#include "startup/error_hooks.h"

namespace vesk::app {
namespace {

void reportQmlErrors(const QList<QQmlError>& errors) {
  for (const QQmlError& error : errors) {
    QString where;
    if (error.url().isValid()) {
      where = error.url().toString();
      if (error.line() > 0) where += ":" + QString::number(error.line());
      if (error.line() > 0 && error.column() > 0) where += ":" + QString::number(error.column());
    }
    foundation::onToolkitError(foundation::ToolkitErrorReport{
        .exception = error.toString().toStdString(),
        .stackTrace = where.toStdString(),
        // Below a warning, QML only informs.
        .silent = error.messageType() == QtDebugMsg || error.messageType() == QtInfoMsg,
    });
  }
}

}  // namespace

void installToolkitErrorHook(QQmlEngine& engine) {
  // The weak pointer clears itself when the engine dies, so a new engine at the same address is
  // still connected.
  static QPointer<QQmlEngine> installedOn;
  if (installedOn == &engine) return;
  installedOn = &engine;
  // Otherwise each error would also reach the logger "qt" as a warning.
  engine.setOutputWarningsToStandardError(false);
  QObject::connect(&engine, &QQmlEngine::warnings, &engine, &reportQmlErrors);
}

}  // namespace vesk::app
