#include <optional>

#include <QTimer>

#include "providers/provider_container.h"

namespace vesk::foundation {

void Ref::keepAliveFor(std::chrono::milliseconds duration) {
  // Empty once the time is up.
  auto link = std::make_shared<std::optional<KeepAliveLink>>(keepAlive());
  auto timer = std::make_shared<QTimer>();
  timer->setSingleShot(true);
  timer->setInterval(duration);
  QObject::connect(timer.get(), &QTimer::timeout, [link] { link->reset(); });
  // The time counts from the last listener's departure, whatever happened while it listened.
  onCancel([this, link, timer] {
    if (!link->has_value()) link->emplace(keepAlive());
    timer->start();  // start() restarts a running timer
  });
  onResume([timer] { timer->stop(); });
  onDispose([timer] { timer->stop(); });
  // Built (or rebuilt) while nobody listens: no listener will leave, so the time counts from now.
  if (!element().hasListeners()) timer->start();
}

}  // namespace vesk::foundation
