#pragma once

#include <string>

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace vesk::engine {
class ViewHost;
}

namespace vesk::ui {

// What a failed mandatory start-up step leaves on screen instead of a black window: the step's
// name, the error's text without addresses or tokens, and a Quit button.
class StartupErrorView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by start-up")
  Q_PROPERTY(QString stepName READ stepName CONSTANT)
  Q_PROPERTY(QString errorText READ errorText CONSTANT)

 public:
  StartupErrorView(QString stepName, QString errorText);

  QString stepName() const { return stepName_; }
  QString errorText() const { return errorText_; }
  // Ends the app (exit status 1: it never started).
  Q_INVOKABLE void quit();

  // Shows the view in `view`, releasing the held-back first frame; false when it cannot be built.
  bool attach(engine::ViewHost& view);

 private:
  QString stepName_;
  QString errorText_;
};

// An error's text as the error view shows it: every web address cut to its scheme and host, long
// runs of letters and digits (tokens, keys) masked, at most 600 characters.
QString presentableStartupError(const std::string& text);

}  // namespace vesk::ui
