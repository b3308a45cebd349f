#include "ui/root/qml_prewarm.h"

#include <QQmlEngine>

#include "ui/qml_modules.h"

namespace vesk::ui {
namespace {

// The root view, both kinds of page it holds, and the two screens a start lands on: the welcome
// screen without a profile, the home screen with one.
constexpr const char* kFirstFrameFiles[] = {
    "RootView", "PageHost", "ShellView", "RoutePage", "pages/WelcomeScreen", "pages/HomeScreen"};

}  // namespace

QmlPrewarm::QmlPrewarm(engine::ViewHost& view) {
  // The style is chosen before any file that imports the controls is compiled.
  registerQmlModules();
  auto* engine = view.qmlEngine();
  engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  for (const char* file : kFirstFrameFiles) {
    components_.push_back(std::make_unique<QQmlComponent>(
        engine, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Ui/qml/%1.qml").arg(QLatin1String(file))),
        QQmlComponent::Asynchronous));
  }
}

QmlPrewarm::~QmlPrewarm() = default;

}  // namespace vesk::ui
