#pragma once

#include <memory>
#include <vector>

#include <QQmlComponent>

#include "vesk/engine/view_host.h"

namespace vesk::ui {

// Compiles the root view and the screens a first frame shows on the QML loader thread, imports
// and style plug-ins included, while start-up goes on on this one; creating the root view later
// finds them compiled. Holding it keeps the compiled files cached; let it go once the root view
// stands.
class QmlPrewarm {
 public:
  explicit QmlPrewarm(engine::ViewHost& view);
  ~QmlPrewarm();
  QmlPrewarm(const QmlPrewarm&) = delete;
  QmlPrewarm& operator=(const QmlPrewarm&) = delete;

 private:
  std::vector<std::unique_ptr<QQmlComponent>> components_;
};

}  // namespace vesk::ui
