#pragma once

#include <functional>

#include <QObject>

namespace vesk::ui {

// Calls back when the system's light or dark setting changes: on the style hints' colour-scheme
// change where the toolkit has one, else on the new application palette the platform sets then.
class SystemSchemeWatcher : public QObject {
 public:
  explicit SystemSchemeWatcher(std::function<void()> onChange);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> onChange_;
};

}  // namespace vesk::ui
