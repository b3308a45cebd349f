/*
 * Links two static QML plug-ins into the program and sets the controls style once, however often
 * registration is called.
 */
#include "ui/qml_modules.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQuickStyle>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_StylePlugin)

namespace vesk::ui {

void registerQmlModules() {
  static const bool styled = [] {
    QQuickStyle::setStyle(QStringLiteral("Vesk.Style"));
    return true;
  }();
  static_cast<void>(styled);
}

}  // namespace vesk::ui
