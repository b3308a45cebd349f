#include <QTimer>

#include "providers/provider_container.h"

namespace vesk::foundation {

void Ref::keepAliveFor(std::chrono::milliseconds duration) {
  auto link = std::make_shared<KeepAliveLink>(keepAlive());
  auto timer = std::make_shared<QTimer>();
  timer->setSingleShot(true);
  timer->setInterval(duration);
  QObject::connect(timer.get(), &QTimer::timeout, [link] { link->close(); });
  onCancel([timer] { timer->start(); });  // start() restarts a running timer
  onResume([timer] { timer->stop(); });
  onDispose([timer] { timer->stop(); });
}

}  // namespace vesk::foundation
